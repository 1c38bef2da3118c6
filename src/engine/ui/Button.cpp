/*
 * Turns a left click or a submit into one run of the onClick hook. Both go through Press, which
 * ignores them while the button is inactive, disabled or not interactable.
 */
#include "engine/ui/Button.h"

namespace engine {

void Button::Press() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& data) {
    // Only pointer clicks are filtered by button; a submit goes straight to Press.
    if (data.button != PointerButton::Left) return;
    Press();
}

void Button::OnSubmit(BaseEventData&) {
    Press();
}

REGISTER_COMPONENT(Button, "Button") {
    type.Doc("A button: a click (a press released over it, or a submit) runs its `onClick` hook — the authored calls, then the listeners added in code — when the button takes input (see Selectable::IsInteractable).");
    type.Base<Selectable>().Field("onClick", &Button::onClick);
}

}  // namespace engine
