#pragma once
// Tweens the fill amount of the object's UI image.

#include "engine/core/Ref.h"
#include "engine/ui/Image.h"
#include "toolkit/tweens/ValueTween.h"

namespace Corvane::Utilities::Tweens {

class TweenFillAmount : public ValueTween<TweenFillAmount, float, Overshoot::Clamped> {
    REFLECTED_TYPE(TweenFillAmount);

public:
    TweenFillAmount() {
        from = 1;
        to = 1;
    }
    // The image's fill amount; 0 (and no write) without an image.
    float Value() override;
    void SetValue(const float& amount) override;

private:
    bool cached = false;
    engine::Ref<engine::Image> image;
};

}  // namespace Corvane::Utilities::Tweens
