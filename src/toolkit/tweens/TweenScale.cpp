/*
 * Passes scale reads and writes straight to the object's transform, with nothing cached. The scale
 * is relative to the parent, so a parent's own scale still applies on top of the tweened value.
 */
#include "toolkit/tweens/TweenScale.h"

#include "engine/core/Transform.h"
#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::Tweens {

engine::Vector3 TweenScale::Value() { return GetTransform().LocalScale(); }

void TweenScale::SetValue(const engine::Vector3& scale) { GetTransform().SetLocalScale(scale); }

REGISTER_COMPONENT(TweenScale, "Corvane.Utilities.Tweens.TweenScale") {
    type.Doc("Tweens the object's local scale.")
        .Base<Tween>()
        .Field("from", &TweenScale::from)
        .Field("to", &TweenScale::to)
        .Operation("SetCurrentValueToStart", &TweenScale::SetCurrentValueToStart)
        .Operation("SetCurrentValueToEnd", &TweenScale::SetCurrentValueToEnd);
}

}  // namespace Corvane::Utilities::Tweens
