/*
 * Turns the object by blending two sets of Euler angles, either angle by angle or as quaternions.
 * Begin fills both ends from rotations, and OnUpdate converts the blend back to a quaternion for
 * SetValue.
 */
#include "toolkit/tweens/TweenRotation.h"

#include "engine/core/Transform.h"
#include "engine/math/MathUtil.h"
#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::Tweens {

engine::Quaternion TweenRotation::Value() const { return GetTransform().LocalRotation(); }

void TweenRotation::SetValue(const engine::Quaternion& rotation) { GetTransform().SetLocalRotation(rotation); }

void TweenRotation::OnUpdate(float eased, bool /*isFinished*/) {
    // An easing curve that overshoots is held at the end rotation instead of turning past it.
    const float t = engine::Clamp01(eased);
    if (quaternionLerp) {
        SetValue(engine::Quaternion::Slerp(engine::Quaternion::Euler(from), engine::Quaternion::Euler(to), t));
    } else {
        // Angles are blended as plain numbers, so y from 0 to 720 makes two full turns and stands
        // at 360 halfway. As quaternions, whole turns would be lost, since 0 and 720 are the same
        // orientation.
        SetValue(engine::Quaternion::Euler(engine::Vector3::Lerp(from, to, t)));
    }
}

TweenRotation* TweenRotation::Begin(engine::SceneObject* go, float duration, const engine::Quaternion& rot) {
    TweenRotation* tween = Tween::Begin<TweenRotation>(go, duration);
    if (tween == nullptr) return nullptr;
    tween->from = tween->Value().EulerAngles();
    tween->to = rot.EulerAngles();
    // Comes last because an instant jump needs the end angles already set.
    tween->JumpWhenInstant(duration);
    return tween;
}

REGISTER_COMPONENT(TweenRotation, "Corvane.Utilities.Tweens.TweenRotation") {
    type.Doc("Tweens the object's local rotation between two sets of Euler angles.")
        .Base<Tween>()
        .Field("from", &TweenRotation::from)
        .Field("to", &TweenRotation::to)
        .Field("quaternionLerp", &TweenRotation::quaternionLerp)
        .Operation("SetCurrentValueToStart", &TweenRotation::SetCurrentValueToStart)
        .Operation("SetCurrentValueToEnd", &TweenRotation::SetCurrentValueToEnd);
}

}  // namespace Corvane::Utilities::Tweens
