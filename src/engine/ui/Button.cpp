#include "engine/ui/Button.h"

namespace engine {

void Button::Press() {
    if (!IsActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& data) {
    if (data.button != PointerButton::Left) return;
    Press();
}

void Button::OnSubmit(BaseEventData&) {
    Press();
}

REGISTER_COMPONENT(Button, "Button") {
    type.Base<Selectable>().Field("onClick", &Button::onClick);
}

}  // namespace engine
