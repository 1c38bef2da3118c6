/*
 * Reads and writes the object's position in the space chosen by worldSpace. Value and SetValue
 * test the same flag, so changing it during a run makes the stored from and to count in the other
 * space.
 */
#include "toolkit/tweens/TweenPosition.h"

#include "engine/core/Transform.h"
#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::Tweens {

engine::Vector3 TweenPosition::Value() {
    // Under an unrotated, unscaled parent at (10, 0, 0), a local position of (1, 0, 0) reads as
    // (11, 0, 0) in world space.
    return worldSpace ? GetTransform().Position() : GetTransform().LocalPosition();
}

void TweenPosition::SetValue(const engine::Vector3& position) {
    if (worldSpace) {
        GetTransform().SetPosition(position);
    } else {
        GetTransform().SetLocalPosition(position);
    }
}

TweenPosition* TweenPosition::Begin(engine::SceneObject* go, float duration, const engine::Vector3& pos,
                                    bool worldSpace) {
    TweenPosition* tween = Tween::Begin<TweenPosition>(go, duration);
    if (tween != nullptr) tween->worldSpace = worldSpace;
    // A null tween is passed on as well, so Aim has to accept null.
    return Aim(tween, duration, pos);
}

REGISTER_COMPONENT(TweenPosition, "Corvane.Utilities.Tweens.TweenPosition") {
    type.Doc("Tweens the object's local (or world) position.")
        .Base<Tween>()
        .Field("from", &TweenPosition::from)
        .Field("to", &TweenPosition::to)
        .Operation("SetCurrentValueToStart", &TweenPosition::SetCurrentValueToStart)
        .Operation("SetCurrentValueToEnd", &TweenPosition::SetCurrentValueToEnd);
}

}  // namespace Corvane::Utilities::Tweens
