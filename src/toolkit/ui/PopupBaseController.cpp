/*
 * Opens and closes a popup through its panel group's alpha, interactable flag and raycast
 * blocking. Open and Close set the starting state, tell the listeners and then leave the animation
 * to the subclass. To hand over to a child, the popup puts a one-shot watch on the child's Opened
 * or Closed; when that fires, this popup is shown open again. The watches belong to childWatches
 * until they fire or the popup is destroyed.
 */
#include "toolkit/ui/PopupBaseController.h"

#include <algorithm>

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::UI {

engine::PanelGroup* PopupBaseController::ContainerGroup() {
    if (containerGroup.IsAbsent()) containerGroup = GetComponent<engine::PanelGroup>();
    return containerGroup.Get();
}

bool PopupBaseController::IsOpen() {
    engine::PanelGroup* group = ContainerGroup();
    // Without a group the popup counts as closed: Close returns at once, while Open still tells
    // its listeners and animates.
    return group != nullptr && group->Interactable();
}

void PopupBaseController::SetOpen(bool open, bool skipAlpha) {
    engine::PanelGroup* group = ContainerGroup();
    if (group == nullptr) return;
    if (!skipAlpha) group->SetAlpha(open ? 1.0f : 0.0f);
    group->SetInteractable(open);
    group->SetBlocksRaycasts(open);
}

void PopupBaseController::SetOpen(PopupBaseController* popupController, bool open) {
    if (popupController != nullptr) popupController->SetOpen(open, false);
}

void PopupBaseController::Open() {
    if (IsOpen()) return;
    SetOpen(false, false);
    // SetOpen has just turned raycast blocking off. Turning it on again keeps clicks from reaching
    // what lies beneath while the popup animates.
    if (engine::PanelGroup* group = ContainerGroup()) group->SetBlocksRaycasts(true);
    WillOpen();
    PlayOpenAnimation();
}

void PopupBaseController::Close() {
    if (!IsOpen()) return;
    SetOpen(true, false);
    // From here IsOpen is false, so a second Close during the animation does nothing. Raycasts
    // stay blocked.
    if (engine::PanelGroup* group = ContainerGroup()) group->SetInteractable(false);
    WillClose();
    PlayCloseAnimation();
}

void PopupBaseController::OnCloseButtonPressed() {
    ButtonClickedSoundNeeded();
    Close();
}

void PopupBaseController::OpenChildPopup(PopupBaseController* popup) {
    if (popup == nullptr) return;
    // The watch has to be in place before Open, or an Opened raised during that call would be
    // missed.
    ChildPopupWillOpen(popup);
    popup->Open();
}

void PopupBaseController::ChildPopupWillOpen(PopupBaseController* popup) {
    // Keeps the alpha, so this popup stays as visible as it was while it takes no input.
    SetOpen(false, true);
    if (popup != nullptr) WatchChild(popup, true);
}

void PopupBaseController::CloseChildPopup(PopupBaseController* popup) {
    if (popup == nullptr) return;
    // As with opening, the watch comes first, in case Closed is raised within Close.
    ChildPopupWillClose(popup);
    popup->Close();
}

void PopupBaseController::ChildPopupWillClose(PopupBaseController* popup) {
    if (popup != nullptr) WatchChild(popup, false);
}

// Null once the child is gone, in which case there is nothing left to unsubscribe from.
engine::Callback<>* PopupBaseController::ChildWatch::List() const {
    PopupBaseController* popup = child.Get();
    if (popup == nullptr) return nullptr;
    return opening ? &popup->Opened : &popup->Closed;
}

void PopupBaseController::WatchChild(PopupBaseController* popup, bool opening) {
    // Allocated on its own because the callback binds its address, which must stay the same when
    // the vector grows.
    auto watch = std::make_unique<ChildWatch>(ChildWatch{this, popup, opening});
    *watch->List() += engine::Bind<>(watch.get(), &ChildWatch::Fire);
    childWatches.push_back(std::move(watch));
}

void PopupBaseController::ChildWatchFired(ChildWatch* watch) {
    // Unsubscribed before it is freed, so the child's list keeps no dangling pointer and a later
    // Opened or Closed does not fire it again.
    if (engine::Callback<>* list = watch->List()) *list -= engine::Bind<>(watch, &ChildWatch::Fire);
    SetOpen(true, false);
    // The watch is freed last: its Fire is still on the stack, touching nothing after this.
    const auto it = std::find_if(childWatches.begin(), childWatches.end(),
                                 [watch](const auto& owned) { return owned.get() == watch; });
    if (it != childWatches.end()) childWatches.erase(it);
}

void PopupBaseController::OnDestroy() {
    // A child that outlives this popup must not call into it.
    for (const auto& watch : childWatches) {
        if (engine::Callback<>* list = watch->List()) *list -= engine::Bind<>(watch.get(), &ChildWatch::Fire);
    }
    childWatches.clear();
}

REGISTER_COMPONENT(PopupBaseController, "Corvane.Utilities.UI.PopupBaseController") {
    type.Doc("The base of popups: open and closed through the panel group, with open and close animations.")
        .Field("containerGroup", &PopupBaseController::containerGroup)
        .Operation("Open", &PopupBaseController::Open)
        .Operation("Close", &PopupBaseController::Close)
        .Operation("OnCloseButtonPressed", &PopupBaseController::OnCloseButtonPressed)
        .Operation("OnOpened", &PopupBaseController::OnOpened)
        .Operation("OnClosed", &PopupBaseController::OnClosed)
        .Operation("OnConfirmButtonClickedSoundNeeded", &PopupBaseController::OnConfirmButtonClickedSoundNeeded)
        .Operation("OnButtonClickedSoundNeeded", &PopupBaseController::OnButtonClickedSoundNeeded)
        .Operation("OpenChildPopup", &PopupBaseController::OpenChildPopup)
        .Operation("CloseChildPopup", &PopupBaseController::CloseChildPopup);
}

}  // namespace Corvane::Utilities::UI
