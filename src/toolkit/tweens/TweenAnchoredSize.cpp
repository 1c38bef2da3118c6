/*
 * Connects the tween's value to one dimension of the layout rectangle, with axis choosing between
 * width and height for both reading and writing.
 */
#include "toolkit/tweens/TweenAnchoredSize.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::Tweens {

engine::RectTransform* TweenAnchoredSize::Rect() {
    // Looks again while no rectangle is held, so one added later is picked up.
    if (mTrans.IsAbsent()) mTrans = GetComponent<engine::RectTransform>();
    return mTrans.Get();
}

float TweenAnchoredSize::Value() {
    engine::RectTransform* rect = Rect();
    if (rect == nullptr) return 0;
    const engine::Rect r = rect->GetRect();
    // The axis is read on each call, so after SetAxis the very next read or write uses the other
    // dimension, while from and to keep their numbers.
    return axis == engine::RectAxis::Horizontal ? r.width : r.height;
}

void TweenAnchoredSize::SetValue(const float& size) {
    if (engine::RectTransform* rect = Rect()) rect->SetSizeWithCurrentAnchors(axis, size);
}

// The axis is registered as a field beside the ends, since from and to mean a width or a height
// only together with it.
REGISTER_COMPONENT(TweenAnchoredSize, "Corvane.Utilities.Tweens.TweenAnchoredSize") {
    type.Doc("Tweens the width or height of the object's layout rectangle, keeping its anchors.")
        .Base<Tween>()
        .Field("from", &TweenAnchoredSize::from)
        .Field("to", &TweenAnchoredSize::to)
        .Field("axis", &TweenAnchoredSize::axis)
        .Operation("SetCurrentValueToStart", &TweenAnchoredSize::SetCurrentValueToStart)
        .Operation("SetCurrentValueToEnd", &TweenAnchoredSize::SetCurrentValueToEnd);
}

}  // namespace Corvane::Utilities::Tweens
