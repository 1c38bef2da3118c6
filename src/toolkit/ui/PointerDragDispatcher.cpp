/*
 * Passes each phase of a drag to the delegates as a message named after the handler. When asked
 * to, it also turns off the selectable controls in its hierarchy from the first OnDrag until
 * OnEndDrag.
 */
#include "toolkit/ui/PointerDragDispatcher.h"

#include <any>

#include "engine/reflection/Registration.h"
#include "toolkit/core/SceneObjectUtilities.h"

namespace Corvane::Utilities::UI {

void PointerDragDispatcher::Forward(const char* message, engine::PointerEventData& data) {
    // Holds a PointerEventData pointer; std::any_cast needs exactly that type to read it.
    const std::any argument(&data);
    for (const engine::Ref<engine::SceneObject>& target : delegates) {
        SceneObjectUtilities::SendNamedMessage(target.Get(), message, argument,
                                               engine::SendMessageOptions::DontRequireReceiver);
    }
}

void PointerDragDispatcher::SetSelectablesInteractable(bool interactable) {
    // The hierarchy is searched on first use and the list kept, since OnDrag comes here again on
    // each move. Controls destroyed since then are skipped below.
    if (!selectablesCollected) {
        selectablesCollected = true;
        for (engine::Selectable* selectable :
             GetSceneObject().GetComponentsInChildren<engine::Selectable>(true)) {
            selectables.emplace_back(selectable);
        }
    }
    for (const engine::Ref<engine::Selectable>& selectable : selectables) {
        if (engine::Selectable* control = selectable.Get()) control->SetInteractable(interactable);
    }
}

void PointerDragDispatcher::OnBeginDrag(engine::PointerEventData& data) {
    Forward("OnBeginDrag", data);
}

void PointerDragDispatcher::OnDrag(engine::PointerEventData& data) {
    if (makeSelectablesNonInteractive) SetSelectablesInteractable(false);
    Forward("OnDrag", data);
}

void PointerDragDispatcher::OnEndDrag(engine::PointerEventData& data) {
    // Delegates handle the end of the drag while the controls are still off, and the controls come
    // back afterwards.
    Forward("OnEndDrag", data);
    if (makeSelectablesNonInteractive) SetSelectablesInteractable(true);
}

REGISTER_COMPONENT(PointerDragDispatcher, "Corvane.Utilities.UI.PointerDragDispatcher") {
    type.Doc("Forwards the drags of its UI object as named messages to other objects.")
        .Field("delegates", &PointerDragDispatcher::delegates)
        .Field("makeSelectablesNonInteractive", &PointerDragDispatcher::makeSelectablesNonInteractive);
}

}  // namespace Corvane::Utilities::UI
