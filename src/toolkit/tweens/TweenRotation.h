#pragma once
// Tweens the object's local rotation between two sets of Euler angles (degrees).

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "toolkit/tweens/Tween.h"

namespace Corvane::Utilities::Tweens {

class TweenRotation : public Tween {
    REFLECTED_TYPE(TweenRotation);

public:
    // The local rotation.
    engine::Quaternion Value() const;
    void SetValue(const engine::Quaternion& rotation);
    void SetStartToCurrentValue() override { from = Value().EulerAngles(); }
    void SetEndToCurrentValue() override { to = Value().EulerAngles(); }
    void SetCurrentValueToStart() { SetValue(engine::Quaternion::Euler(from)); }
    void SetCurrentValueToEnd() { SetValue(engine::Quaternion::Euler(to)); }

    // Arms a rotation from the current to `rot`, both as Euler angles; a duration of 0 or less
    // jumps at once. Null when none can be added.
    static TweenRotation* Begin(engine::SceneObject* go, float duration, const engine::Quaternion& rot);

    engine::Vector3 from;
    engine::Vector3 to;
    bool quaternionLerp = false;

protected:
    void OnUpdate(float eased, bool isFinished) override;
};

}  // namespace Corvane::Utilities::Tweens
