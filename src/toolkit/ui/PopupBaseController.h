#pragma once
// A UI panel that opens and closes with an animation. The popup is open exactly when its
// panel group is interactable; listeners hear when it will open, has opened, will close and
// has closed. A popup can hand interaction over to a child popup.

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/events/Callback.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/ui/PanelGroup.h"

namespace Corvane::Utilities::UI {

class PopupBaseController : public engine::Component {
    REFLECTED_TYPE(PopupBaseController);

public:
    // The authored panel group, else the one on this object (looked up once and kept).
    engine::PanelGroup* ContainerGroup();
    // Open exactly when the panel group is interactable.
    bool IsOpen();

    // Starts opening: transparent, taking no input yet, then the open animation.
    virtual void Open();
    // Starts closing: fully visible, taking no input, then the close animation.
    virtual void Close();
    // Shows the popup open (visible, taking input) or closed; `skipAlpha` keeps the alpha.
    virtual void SetOpen(bool open, bool skipAlpha);
    // SetOpen(open, false) on a present popup.
    static void SetOpen(PopupBaseController* popupController, bool open);

    // The close button: a click sound, then Close.
    void OnCloseButtonPressed();
    void OnOpened() { Opened(); }
    void OnClosed() { Closed(); }
    void OnConfirmButtonClickedSoundNeeded() { ConfirmButtonClickedSoundNeeded(); }
    void OnButtonClickedSoundNeeded() { ButtonClickedSoundNeeded(); }

    // Opens a child popup; this one stops taking input until the child has opened.
    virtual void OpenChildPopup(PopupBaseController* popup);
    virtual void ChildPopupWillOpen(PopupBaseController* popup);
    // Closes a child popup; this one is fully open again once the child has closed.
    virtual void CloseChildPopup(PopupBaseController* popup);
    void ChildPopupWillClose(PopupBaseController* popup);

    engine::Callback<> WillOpen;
    engine::Callback<> WillClose;
    engine::Callback<> Opened;
    engine::Callback<> Closed;
    engine::Callback<> ButtonClickedSoundNeeded;
    engine::Callback<> ConfirmButtonClickedSoundNeeded;

protected:
    virtual void PlayOpenAnimation() = 0;
    virtual void PlayCloseAnimation() = 0;
    void OnDestroy() override;

private:
    // A one-shot listener to a child's Opened or Closed.
    struct ChildWatch {
        PopupBaseController* owner;
        engine::Ref<PopupBaseController> child;
        bool opening;
        void Fire() { owner->ChildWatchFired(this); }
        engine::Callback<>* List() const;
    };
    void WatchChild(PopupBaseController* popup, bool opening);
    void ChildWatchFired(ChildWatch* watch);

    engine::Ref<engine::PanelGroup> containerGroup;
    std::vector<std::unique_ptr<ChildWatch>> childWatches;
};

}  // namespace Corvane::Utilities::UI
