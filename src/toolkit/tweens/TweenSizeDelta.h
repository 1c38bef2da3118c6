#pragma once
// Tweens the size delta of the object's layout rectangle.

#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/ui/RectTransform.h"
#include "toolkit/tweens/ValueTween.h"

namespace Corvane::Utilities::Tweens {

class TweenSizeDelta : public ValueTween<TweenSizeDelta, engine::Vector2, Overshoot::Unclamped> {
    REFLECTED_TYPE(TweenSizeDelta);

public:
    // The size delta; zero (and no write) without a layout rectangle.
    engine::Vector2 Value() override;
    void SetValue(const engine::Vector2& size) override;
    void SetCurrentValueToStart() { SetValue(from); }
    void SetCurrentValueToEnd() { SetValue(to); }
};

}  // namespace Corvane::Utilities::Tweens
