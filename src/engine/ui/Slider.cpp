/*
 * Keeps a value within its limits and shows it through the anchors of the fill and handle
 * rectangles. A press or drag is turned into a fraction of the track, then into a value between
 * the limits. Set is where a value is limited, stored, drawn and announced, and it does nothing
 * when the limited value equals the current one. Changes to the limits or to rounding pass the
 * current value through Set again. State tinting is left to Selectable.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/math/MathUtil.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransformUtility.h"

namespace engine {

namespace {

// Picks the axis: 1 for vertical directions, 0 for horizontal ones.
bool IsVertical(SliderDirection d) {
    return d == SliderDirection::BottomToTop || d == SliderDirection::TopToBottom;
}
bool IsReversed(SliderDirection d) {
    return d == SliderDirection::RightToLeft || d == SliderDirection::TopToBottom;
}

}  // namespace

float Slider::Limit(float value) const {
    // The limits may be given in either order, so they are sorted before clamping. Between 0 and
    // 10, 12.4 becomes 10, and with whole numbers 2.5 rounds to 3.
    const float lo = std::min(minValue_, maxValue_);
    const float hi = std::max(minValue_, maxValue_);
    float v = Clamp(value, lo, hi);
    if (wholeNumbers_) v = std::round(v);
    return v;
}

void Slider::Set(float value, bool notify) {
    const float limited = Limit(value);
    if (limited == value_) return;
    // Stored and drawn before the event is invoked, so listeners that read the slider find the new
    // value.
    value_ = limited;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(value_);
}

void Slider::SetMinValue(float value) {
    if (value == minValue_) return;
    minValue_ = value;
    Set(value_, true);
    // Set returns early when the value still fits, yet its place on the track has moved, so the
    // anchors are redrawn regardless.
    UpdateVisuals();
}

void Slider::SetMaxValue(float value) {
    if (value == maxValue_) return;
    maxValue_ = value;
    // A value of 5 stays 5 when the maximum goes from 10 to 20, but its fraction drops from 0.5 to
    // 0.25. Lowering the maximum to 3 changes the value to 3 and notifies.
    Set(value_, true);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool whole) {
    if (whole == wholeNumbers_) return;
    wholeNumbers_ = whole;
    Set(value_, true);
    UpdateVisuals();
}

float Slider::NormalizedValue() const {
    // Equal limits leave no range to divide by, so the slider reads as empty.
    if (minValue_ == maxValue_) return 0;
    return InverseLerp(minValue_, maxValue_, value_);
}

void Slider::SetNormalizedValue(float normalized) {
    // Limits of 10 and 20 turn 0.25 into 12.5. With the limits swapped, the same fraction gives
    // 17.5, in step with NormalizedValue.
    SetValue(LerpUnclamped(minValue_, maxValue_, Clamp01(normalized)));
}

void Slider::SetDirection(SliderDirection direction) {
    direction_ = direction;
    UpdateVisuals();
}

void Slider::SetFillRect(RectTransform* rect) {
    fillRect_ = rect;
    UpdateVisuals();
}

void Slider::SetHandleRect(RectTransform* rect) {
    handleRect_ = rect;
    UpdateVisuals();
}

// Hides the method of the same name in Selectable, which is not virtual: this one places the
// rectangles, that one tints. At 0.25 the fill spans 0 to 0.25 of its parent along the axis, or
// 0.75 to 1 when reversed, and the other axis is filled.
void Slider::UpdateVisuals() {
    const int axis = IsVertical(direction_) ? 1 : 0;
    const float n = NormalizedValue();
    if (RectTransform* fill = fillRect_.Get()) {
        Vector2 lo(0, 0);
        Vector2 hi(1, 1);
        if (IsReversed(direction_)) {
            lo[axis] = 1 - n;
        } else {
            hi[axis] = n;
        }
        fill->SetAnchorMin(lo);
        fill->SetAnchorMax(hi);
    }
    if (RectTransform* handle = handleRect_.Get()) {
        Vector2 lo(0, 0);
        Vector2 hi(1, 1);
        lo[axis] = IsReversed(direction_) ? 1 - n : n;
        // Equal anchors pin the handle to one point along the axis while it still stretches across
        // the other.
        hi[axis] = lo[axis];
        handle->SetAnchorMin(lo);
        handle->SetAnchorMax(hi);
    }
}

void Slider::UpdateDrag(const PointerEventData& data) {
    RectTransform* area = nullptr;
    // The handle's anchors are fractions of its parent, so measuring the pointer in that same
    // rectangle brings the handle to the pointer. The fill's parent and then the slider's own
    // rectangle stand in when there is none.
    if (RectTransform* handle = handleRect_.Get()) area = handle->ParentRectTransform();
    if (area == nullptr) {
        if (RectTransform* fill = fillRect_.Get()) area = fill->ParentRectTransform();
    }
    if (area == nullptr) area = GetComponent<RectTransform>();
    if (area == nullptr) return;
    const Canvas* canvas = Canvas::Of(GetSceneObject());
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(
            *area, data.position, canvas != nullptr ? canvas->EventCamera() : nullptr, local)) {
        return;
    }
    const Rect rect = area->GetRect();
    const int axis = IsVertical(direction_) ? 1 : 0;
    const float size = rect.Size()[axis];
    // A track without length cannot give a fraction, so the value is left alone.
    if (size <= 0) return;
    // On a track starting at -80 with length 160, a pointer at -40 gives 0.25, or 0.75 when
    // reversed. Past either end the fraction stays at 0 or 1.
    float n = Clamp01((local[axis] - rect.Min()[axis]) / size);
    if (IsReversed(direction_)) n = 1 - n;
    SetNormalizedValue(n);
}

void Slider::OnPointerDown(PointerEventData& data) {
    if (data.button != PointerButton::Left) return;
    // The base records the press and selects the control; then the value jumps to the pressed
    // point without waiting for a drag.
    Selectable::OnPointerDown(data);
    if (IsActiveAndEnabled() && IsInteractable()) UpdateDrag(data);
}

void Slider::OnDrag(PointerEventData& data) {
    // Checked on each event, because the slider may be disabled while a drag is under way.
    if (data.button != PointerButton::Left || !IsActiveAndEnabled() || !IsInteractable()) return;
    UpdateDrag(data);
}

void Slider::OnInitializePotentialDrag(PointerEventData& data) {
    data.useDragThreshold = false;
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    value_ = Limit(value_);  // an authored value outside the limits is brought in without a notification
    // The line above bypasses Set, so the rectangles have to be placed here.
    UpdateVisuals();
}

REGISTER_ENUM(SliderDirection, "SliderDirection") {
    type.Value("LeftToRight", SliderDirection::LeftToRight)
        .Value("RightToLeft", SliderDirection::RightToLeft)
        .Value("BottomToTop", SliderDirection::BottomToTop)
        .Value("TopToBottom", SliderDirection::TopToBottom);
}

REGISTER_COMPONENT(Slider, "Slider") {
    type.Doc("A slider: a value between minValue and maxValue (whole numbers only when wholeNumbers is set), shown by a fill rectangle and a handle, changed by code or by pressing and dragging along it.");
    type.Base<Selectable>()
        .Field("fillRect", &Slider::fillRect_)
        .Field("handleRect", &Slider::handleRect_)
        .Field("direction", &Slider::direction_)
        .Field("minValue", &Slider::minValue_)
        .Field("maxValue", &Slider::maxValue_)
        .Field("wholeNumbers", &Slider::wholeNumbers_)
        .Field("value", &Slider::value_)
        .Field("onValueChanged", &Slider::onValueChanged)
        .Operation("SetValue", &Slider::SetValue);
}

}  // namespace engine
