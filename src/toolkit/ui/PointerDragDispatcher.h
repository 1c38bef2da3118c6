#pragma once
// Forwards the drags of its UI object to other objects as named messages, optionally keeping
// the controls under it from reacting while the drag lasts.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/ui/EventData.h"
#include "engine/ui/EventInterfaces.h"
#include "engine/ui/Selectable.h"

namespace Corvane::Utilities::UI {

class PointerDragDispatcher : public engine::Component,
                              public engine::IBeginDragHandler,
                              public engine::IDragHandler,
                              public engine::IEndDragHandler {
    REFLECTED_TYPE(PointerDragDispatcher);

public:
    void OnBeginDrag(engine::PointerEventData& data) override;
    void OnDrag(engine::PointerEventData& data) override;
    void OnEndDrag(engine::PointerEventData& data) override;

private:
    void Forward(const char* message, engine::PointerEventData& data);
    void SetSelectablesInteractable(bool interactable);

    std::vector<engine::Ref<engine::SceneObject>> delegates;
    bool makeSelectablesNonInteractive = false;
    std::vector<engine::Ref<engine::Selectable>> selectables;
    bool selectablesCollected = false;
};

}  // namespace Corvane::Utilities::UI
