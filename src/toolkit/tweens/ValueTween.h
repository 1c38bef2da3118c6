#pragma once
// What most tween kinds share: `from` and `to` of one value type, the property as a value
// (Value, SetValue), the interpolation between them and the static Begin.

#include "engine/math/MathUtil.h"
#include "toolkit/tweens/Tween.h"

namespace Corvane::Utilities::Tweens {

// Whether OnUpdate lets overshooting easings and curves overshoot the property.
enum class Overshoot { Clamped, Unclamped };

template <class Kind, class V, Overshoot kOvershoot>
class ValueTween : public Tween {
public:
    // The animated property.
    virtual V Value() = 0;
    virtual void SetValue(const V& value) = 0;

    void SetStartToCurrentValue() override { from = Value(); }
    void SetEndToCurrentValue() override { to = Value(); }

    // Arms a tween of this kind on `go` from the current value to `target`; a duration of 0 or
    // less jumps to the target at once, without finished callbacks. Null when none can be added.
    static Kind* Begin(engine::SceneObject* go, float duration, const V& target) {
        return Aim(Tween::Begin<Kind>(go, duration), duration, target);
    }

    V from{};
    V to{};

protected:
    // The second half of Begin, for kinds whose Begin sets something before the start is read.
    static Kind* Aim(Kind* tween, float duration, const V& target) {
        if (tween == nullptr) return nullptr;
        tween->from = tween->Value();
        tween->to = target;
        tween->JumpWhenInstant(duration);
        return tween;
    }

    void OnUpdate(float eased, bool /*isFinished*/) override {
        if constexpr (kOvershoot == Overshoot::Clamped) {
            SetValue(from + (to - from) * engine::Clamp01(eased));
        } else {
            SetValue(from * (1 - eased) + to * eased);
        }
    }
};

}  // namespace Corvane::Utilities::Tweens
