/*
 * Derives one state from the pointer, selection and interactable flags and tints the target
 * graphic to match. The event handlers record a flag and call UpdateVisuals, which starts a fade
 * only when the state differs from the one last shown. Clearing shownValid_ forces the next call
 * to apply the tint even in an unchanged state. LateUpdate repeats the check, which costs little
 * while nothing changes.
 */
#include "engine/ui/Selectable.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/PanelGroup.h"

namespace engine {

void Selectable::SetInteractable(bool interactable) {
    // Stored before the selection is given up, so any visual update made during deselection
    // already finds the control disabled.
    interactable_ = interactable;
    if (!interactable && hasSelection_) {
        if (EventSystem* system = EventSystem::Current()) {
            // The selection is cleared only if it is still this object, so another control's
            // selection is left alone. The hasSelection_ flag itself is cleared in OnDeselect or
            // OnDisable.
            if (system->CurrentSelectedGameObject() == &GetSceneObject())
                system->SetSelectedGameObject(nullptr);
        }
    }
    UpdateVisuals();
}

bool Selectable::IsInteractable() const {
    return interactable_ && PanelGroup::EffectiveInteractable(GetSceneObject());
}

void Selectable::SetColors(const ColorBlock& colors) {
    colors_ = colors;
    // The state has not changed, so without this UpdateVisuals would return early and the old
    // colours would stay.
    shownValid_ = false;
    UpdateVisuals();
}

void Selectable::SetTargetGraphic(Graphic* graphic) {
    targetGraphic_ = graphic;
    // The new graphic has not been tinted yet, even if the state was already shown on another one.
    shownValid_ = false;
    UpdateVisuals();
}

// The order of the tests is the priority. A selected control held under the pointer is Pressed; if
// the pointer slides off, it falls back to Selected, and sliding back on makes it Pressed again
// because the press flag lasts until release.
SelectionState Selectable::CurrentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (isPointerDown_ && isPointerInside_) return SelectionState::Pressed;
    if (hasSelection_) return SelectionState::Selected;
    if (isPointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::Select() {
    if (EventSystem* system = EventSystem::Current()) system->SetSelectedGameObject(&GetSceneObject());
}

void Selectable::UpdateVisuals() {
    const SelectionState state = CurrentSelectionState();
    if (shownValid_ && state == shown_) return;
    shown_ = state;
    shownValid_ = true;
    // Without a target set, the control tints the graphic on its own object (added after it, maybe).
    if (!targetGraphic_) targetGraphic_ = GetComponent<Graphic>();
    Graphic* graphic = targetGraphic_.Get();
    if (graphic == nullptr || transition_ != SelectableTransition::ColorTint) return;
    Color tint = colors_.normalColor;
    switch (state) {
        case SelectionState::Normal:
            tint = colors_.normalColor;
            break;
        case SelectionState::Highlighted:
            tint = colors_.highlightedColor;
            break;
        case SelectionState::Pressed:
            tint = colors_.pressedColor;
            break;
        case SelectionState::Selected:
            tint = colors_.selectedColor;
            break;
        case SelectionState::Disabled:
            tint = colors_.disabledColor;
            break;
    }
    // With the default colours, Pressed fades to a grey of 0.78 times a multiplier of 1 over 0.1
    // seconds.
    graphic->CrossFadeColor(tint * colors_.colorMultiplier, colors_.fadeDuration);
}

void Selectable::OnPointerDown(PointerEventData& data) {
    if (data.button != PointerButton::Left) return;
    if (IsInteractable()) Select();
    // Recorded even while the control takes no input, so one that becomes interactable during the
    // press shows as Pressed. Only the selection above depends on being interactable.
    isPointerDown_ = true;
    UpdateVisuals();
}

void Selectable::OnPointerUp(PointerEventData& data) {
    if (data.button != PointerButton::Left) return;
    // Cleared whether or not the control takes input, so disabling it in the middle of a press
    // leaves no press behind.
    isPointerDown_ = false;
    UpdateVisuals();
}

void Selectable::OnPointerEnter(PointerEventData&) {
    isPointerInside_ = true;
    UpdateVisuals();
}

void Selectable::OnPointerExit(PointerEventData&) {
    isPointerInside_ = false;
    UpdateVisuals();
}

void Selectable::OnSelect(BaseEventData&) {
    hasSelection_ = true;
    UpdateVisuals();
}

void Selectable::OnDeselect(BaseEventData&) {
    hasSelection_ = false;
    UpdateVisuals();
}

void Selectable::OnEnable() {
    // OnDisable put the graphic back to white, so the tint must be applied again whatever the
    // state.
    shownValid_ = false;
    UpdateVisuals();
    Canvas::NotifyLayoutChanged();
}

// The flags are dropped so that the control does not come back hovered, pressed or selected from
// before. The graphic goes white at once, with a duration of 0, so no state's tint stays on it.
void Selectable::OnDisable() {
    isPointerInside_ = false;
    isPointerDown_ = false;
    hasSelection_ = false;
    shownValid_ = false;
    if (Graphic* graphic = targetGraphic_.Get()) graphic->CrossFadeColor(Color::White, 0);
}

void Selectable::LateUpdate() {
    UpdateVisuals();
}

REGISTER_RECORD(ColorBlock, "ColorBlock") {
    type.Doc("The tints of a control's states.");
    type.Field("normalColor", &ColorBlock::normalColor)
        .Field("highlightedColor", &ColorBlock::highlightedColor)
        .Field("pressedColor", &ColorBlock::pressedColor)
        .Field("selectedColor", &ColorBlock::selectedColor)
        .Field("disabledColor", &ColorBlock::disabledColor)
        .Field("colorMultiplier", &ColorBlock::colorMultiplier)
        .Field("fadeDuration", &ColorBlock::fadeDuration);
}

REGISTER_ENUM(SelectableTransition, "SelectableTransition") {
    type.Value("None", SelectableTransition::None).Value("ColorTint", SelectableTransition::ColorTint);
}

REGISTER_COMPONENT(Selectable, "Selectable") {
    type.Doc("The base of UI controls the player works (buttons, sliders): the interactable switch and the colours its target graphic is tinted with in each state.");
    type.Field("interactable", &Selectable::interactable_)
        .Field("transition", &Selectable::transition_)
        .Field("colors", &Selectable::colors_)
        .Field("targetGraphic", &Selectable::targetGraphic_)
        .Operation("SetInteractable", &Selectable::SetInteractable);
}

}  // namespace engine
