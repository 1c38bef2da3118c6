/*
 * Supplies the scale accessors that the shared value tween works through, with an unclamped
 * overshoot policy.
 */
#pragma once
// Tweens the object's local scale.

#include "engine/math/Vector3.h"
#include "toolkit/tweens/ValueTween.h"

namespace Corvane::Utilities::Tweens {

class TweenScale : public ValueTween<TweenScale, engine::Vector3, Overshoot::Unclamped> {
    REFLECTED_TYPE(TweenScale);

public:
    // With both ends at One, every blend is One, so a tween left unconfigured gives normal size.
    TweenScale() {
        from = engine::Vector3::One;
        to = engine::Vector3::One;
    }
    // The local scale.
    engine::Vector3 Value() override;
    void SetValue(const engine::Vector3& scale) override;
    void SetCurrentValueToStart() { SetValue(from); }
    void SetCurrentValueToEnd() { SetValue(to); }
};

}  // namespace Corvane::Utilities::Tweens
