#pragma once
// The base of UI controls the player works (buttons, sliders): the interactable switch and the
// colours its target graphic is tinted with in each state.
//
// A control takes input when its own `interactable` is set and every panel group above it is
// interactable (IsInteractable). Its state is Disabled when it does not take input, else
// Pressed while a press that began on it is held over it, Selected while it is the event
// system's selected object, Highlighted while the pointer is over it, and Normal otherwise.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/reflection/Registration.h"
#include "engine/ui/EventInterfaces.h"
#include "engine/ui/Graphic.h"

namespace engine {

// The tints of a control's states.
struct ColorBlock {
    REFLECTED_TYPE(ColorBlock);

public:
    Color normalColor = Color::White;
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color selectedColor{0.96f, 0.96f, 0.96f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float colorMultiplier = 1.0f;  // 1..5
    float fadeDuration = 0.1f;     // seconds
};

enum class SelectionState : std::uint8_t { Normal, Highlighted, Pressed, Selected, Disabled };
enum class SelectableTransition : std::uint8_t { None, ColorTint };

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
    REFLECTED_TYPE(Selectable);

public:
    // The control's own switch.
    bool Interactable() const { return interactable_; }
    void SetInteractable(bool interactable);
    // Whether it takes input: its own switch and every panel group above it.
    bool IsInteractable() const;
    const ColorBlock& Colors() const { return colors_; }
    void SetColors(const ColorBlock& colors);
    SelectableTransition Transition() const { return transition_; }
    void SetTransition(SelectableTransition transition) { transition_ = transition; }
    // The graphic tinted by state; when none is set, the graphic on the control's own object.
    Graphic* TargetGraphic() const { return targetGraphic_.Get(); }
    void SetTargetGraphic(Graphic* graphic);
    SelectionState CurrentSelectionState() const;
    // Makes this the event system's selected object.
    void Select();

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnPointerEnter(PointerEventData& data) override;
    void OnPointerExit(PointerEventData& data) override;
    void OnSelect(BaseEventData& data) override;
    void OnDeselect(BaseEventData& data) override;

    void OnEnable() override;
    void OnDisable() override;
    // Panel groups above may have changed; the tint follows.
    void LateUpdate() override;

protected:
    Selectable() = default;
    // Applies the state's tint to the target graphic.
    void UpdateVisuals();

private:
    bool interactable_ = true;
    SelectableTransition transition_ = SelectableTransition::ColorTint;
    ColorBlock colors_;
    Ref<Graphic> targetGraphic_;
    bool isPointerInside_ = false;
    bool isPointerDown_ = false;
    bool hasSelection_ = false;
    SelectionState shown_ = SelectionState::Normal;
    bool shownValid_ = false;
};

}  // namespace engine
