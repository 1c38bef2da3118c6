#pragma once
// Tweens the object's local position, or its world position.

#include "engine/math/Vector3.h"
#include "toolkit/tweens/ValueTween.h"

namespace Corvane::Utilities::Tweens {

class TweenPosition : public ValueTween<TweenPosition, engine::Vector3, Overshoot::Unclamped> {
    REFLECTED_TYPE(TweenPosition);

public:
    // The world position when `worldSpace`, else the local one.
    engine::Vector3 Value() override;
    void SetValue(const engine::Vector3& position) override;
    void SetCurrentValueToStart() { SetValue(from); }
    void SetCurrentValueToEnd() { SetValue(to); }

    using ValueTween::Begin;
    // Begin in the given space: the space is set before the start is read.
    static TweenPosition* Begin(engine::SceneObject* go, float duration, const engine::Vector3& pos, bool worldSpace);

    bool worldSpace = false;
};

}  // namespace Corvane::Utilities::Tweens
