#pragma once
// A slider: a value between minValue and maxValue (whole numbers only when wholeNumbers is set),
// shown by a fill rectangle and a handle, changed by code or by pressing and dragging along it.
//
// `onValueChanged` runs, with the new value, each time the value actually changes: setting the
// value it already has (after limiting and rounding) notifies nobody. SetValueWithoutNotify
// changes it silently. Changing the limits or wholeNumbers re-limits the value, and notifies
// when that changes it.

#include <cstdint>

#include "engine/core/Ref.h"
#include "engine/events/EventHook.h"
#include "engine/reflection/Registration.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"

namespace engine {

enum class SliderDirection : std::uint8_t { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider final : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
    REFLECTED_TYPE(Slider);

public:
    // Runs with the new value after each change.
    EventHook<float> onValueChanged;

    float Value() const { return value_; }
    void SetValue(float value) { Set(value, true); }
    void SetValueWithoutNotify(float value) { Set(value, false); }
    float MinValue() const { return minValue_; }
    void SetMinValue(float value);
    float MaxValue() const { return maxValue_; }
    void SetMaxValue(float value);
    bool WholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool whole);
    // Where the value lies between the limits, 0..1.
    float NormalizedValue() const;
    void SetNormalizedValue(float normalized);
    SliderDirection Direction() const { return direction_; }
    void SetDirection(SliderDirection direction);
    RectTransform* FillRect() const { return fillRect_.Get(); }
    void SetFillRect(RectTransform* rect);
    RectTransform* HandleRect() const { return handleRect_.Get(); }
    void SetHandleRect(RectTransform* rect);

    void OnPointerDown(PointerEventData& data) override;
    void OnDrag(PointerEventData& data) override;
    void OnInitializePotentialDrag(PointerEventData& data) override;

    void OnEnable() override;

private:
    void Set(float value, bool notify);
    float Limit(float value) const;
    void UpdateVisuals();
    // Moves the value to where the pointer is along the slider.
    void UpdateDrag(const PointerEventData& data);

    Ref<RectTransform> fillRect_;
    Ref<RectTransform> handleRect_;
    SliderDirection direction_ = SliderDirection::LeftToRight;
    float minValue_ = 0.0f;
    float maxValue_ = 1.0f;
    bool wholeNumbers_ = false;
    float value_ = 0.0f;
};

}  // namespace engine
