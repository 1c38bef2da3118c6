/*
 * Blends the object's position, rotation and scale towards a target transform, starting from
 * another transform or from its own stored placement. Position and rotation are in world space,
 * while scale is local. The start and target are read on every update, so the motion follows them
 * if they move.
 */
#include "toolkit/tweens/TweenTransform.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::Tweens {

void TweenTransform::OnUpdate(float eased, bool isFinished) {
    engine::Transform* target = to.Get();
    if (target == nullptr) return;
    if (mTrans == nullptr) {
        // The own transform lives as long as this component, so it may be kept as a pointer.
        mTrans = &GetTransform();
        // Stored once, so later updates blend from a fixed start. From x 0 to 10, an eased 0.5
        // gives 5; blending from the current 5 again would give 7.5.
        mPos = mTrans->Position();
        mRot = mTrans->Rotation();
        mScale = mTrans->LocalScale();
    }
    if (engine::Transform* start = from.Get()) {
        mTrans->SetPosition(start->Position() * (1 - eased) + target->Position() * eased);
        mTrans->SetLocalScale(start->LocalScale() * (1 - eased) + target->LocalScale() * eased);
        mTrans->SetRotation(engine::Quaternion::Slerp(start->Rotation(), target->Rotation(), eased));
    } else {
        mTrans->SetPosition(mPos * (1 - eased) + target->Position() * eased);
        mTrans->SetLocalScale(mScale * (1 - eased) + target->LocalScale() * eased);
        mTrans->SetRotation(engine::Quaternion::Slerp(mRot, target->Rotation(), eased));
    }
    // Done after the final placement is written, and not reached without a target.
    if (parentWhenFinished && isFinished) mTrans->SetParent(target);
}

TweenTransform* TweenTransform::Begin(engine::SceneObject* go, float duration, engine::Transform* target) {
    // A null start makes OnUpdate use the stored own placement.
    return Begin(go, duration, nullptr, target);
}

TweenTransform* TweenTransform::Begin(engine::SceneObject* go, float duration, engine::Transform* start,
                                      engine::Transform* target) {
    TweenTransform* tween = Tween::Begin<TweenTransform>(go, duration);
    if (tween == nullptr) return nullptr;
    tween->from = start;
    tween->to = target;
    // Both ends must be set before this, since an instant tween applies them here.
    tween->JumpWhenInstant(duration);
    return tween;
}

REGISTER_COMPONENT(TweenTransform, "Corvane.Utilities.Tweens.TweenTransform") {
    type.Doc("Moves, turns and scales the object from one placement to another.")
        .Base<Tween>()
        .Field("from", &TweenTransform::from)
        .Field("to", &TweenTransform::to)
        .Field("parentWhenFinished", &TweenTransform::parentWhenFinished);
}

}  // namespace Corvane::Utilities::Tweens
