/*
 * Connects the tween's value to the anchored position of the layout rectangle, which Rect finds
 * for both reading and writing.
 */
#include "toolkit/tweens/TweenAnchoredPosition.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::Tweens {

engine::RectTransform* TweenAnchoredPosition::Rect() {
    // The search is repeated while the reference is absent, so a rectangle added after the first
    // call is still found; once found, it is reused.
    if (mTrans.IsAbsent()) mTrans = GetComponent<engine::RectTransform>();
    return mTrans.Get();
}

engine::Vector2 TweenAnchoredPosition::Value() {
    engine::RectTransform* rect = Rect();
    return rect != nullptr ? rect->AnchoredPosition() : engine::Vector2::Zero;
}

void TweenAnchoredPosition::SetValue(const engine::Vector2& position) {
    if (engine::RectTransform* rect = Rect()) rect->SetAnchoredPosition(position);
}

// The two extra operations write an end of the tween to the rectangle, the opposite way to
// SetStartToCurrentValue and SetEndToCurrentValue.
REGISTER_COMPONENT(TweenAnchoredPosition, "Corvane.Utilities.Tweens.TweenAnchoredPosition") {
    type.Doc("Tweens the anchored position of the object's layout rectangle.")
        .Base<Tween>()
        .Field("from", &TweenAnchoredPosition::from)
        .Field("to", &TweenAnchoredPosition::to)
        .Operation("SetCurrentValueToStart", &TweenAnchoredPosition::SetCurrentValueToStart)
        .Operation("SetCurrentValueToEnd", &TweenAnchoredPosition::SetCurrentValueToEnd);
}

}  // namespace Corvane::Utilities::Tweens
