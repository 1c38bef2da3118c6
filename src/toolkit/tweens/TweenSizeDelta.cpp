/*
 * Reads and writes the size delta of the object's layout rectangle. The rectangle is looked up
 * again on each call and no reference is kept, so there is no cached state to refresh when
 * components change.
 */
#include "toolkit/tweens/TweenSizeDelta.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::Tweens {

engine::Vector2 TweenSizeDelta::Value() {
    engine::RectTransform* rect = GetComponent<engine::RectTransform>();
    // Zero stands for a missing rectangle here, so a caller cannot tell it from a real size delta
    // of zero.
    return rect != nullptr ? rect->SizeDelta() : engine::Vector2::Zero;
}

void TweenSizeDelta::SetValue(const engine::Vector2& size) {
    if (engine::RectTransform* rect = GetComponent<engine::RectTransform>()) rect->SetSizeDelta(size);
}

REGISTER_COMPONENT(TweenSizeDelta, "Corvane.Utilities.Tweens.TweenSizeDelta") {
    type.Doc("Tweens the size delta of the object's layout rectangle.")
        .Base<Tween>()
        .Field("from", &TweenSizeDelta::from)
        .Field("to", &TweenSizeDelta::to)
        .Operation("SetCurrentValueToStart", &TweenSizeDelta::SetCurrentValueToStart)
        .Operation("SetCurrentValueToEnd", &TweenSizeDelta::SetCurrentValueToEnd);
}

}  // namespace Corvane::Utilities::Tweens
