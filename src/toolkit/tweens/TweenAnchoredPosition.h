#pragma once
// Tweens the anchored position of the object's layout rectangle.

#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/ui/RectTransform.h"
#include "toolkit/tweens/ValueTween.h"

namespace Corvane::Utilities::Tweens {

class TweenAnchoredPosition : public ValueTween<TweenAnchoredPosition, engine::Vector2, Overshoot::Unclamped> {
    REFLECTED_TYPE(TweenAnchoredPosition);

public:
    // The anchored position; zero (and no write) without a layout rectangle.
    engine::Vector2 Value() override;
    void SetValue(const engine::Vector2& position) override;
    void SetCurrentValueToStart() { SetValue(from); }
    void SetCurrentValueToEnd() { SetValue(to); }

private:
    engine::RectTransform* Rect();

    engine::Ref<engine::RectTransform> mTrans;
};

}  // namespace Corvane::Utilities::Tweens
