#pragma once
// Tweens the width or the height of the object's layout rectangle, keeping its anchors.

#include "engine/core/Ref.h"
#include "engine/ui/RectTransform.h"
#include "toolkit/tweens/ValueTween.h"

namespace Corvane::Utilities::Tweens {

class TweenAnchoredSize : public ValueTween<TweenAnchoredSize, float, Overshoot::Unclamped> {
    REFLECTED_TYPE(TweenAnchoredSize);

public:
    engine::RectAxis Axis() const { return axis; }
    void SetAxis(engine::RectAxis value) { axis = value; }
    // The rectangle's size along `axis`; 0 (and no write) without a layout rectangle.
    float Value() override;
    void SetValue(const float& size) override;
    void SetCurrentValueToStart() { SetValue(from); }
    void SetCurrentValueToEnd() { SetValue(to); }

private:
    engine::RectTransform* Rect();

    engine::RectAxis axis = engine::RectAxis::Horizontal;
    engine::Ref<engine::RectTransform> mTrans;
};

}  // namespace Corvane::Utilities::Tweens
