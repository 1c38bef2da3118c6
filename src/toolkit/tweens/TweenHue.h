#pragma once
// Tweens the "_Hue" property of the material of the object's UI graphic.

#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "toolkit/tweens/ValueTween.h"

namespace Corvane::Utilities::Tweens {

class TweenHue : public ValueTween<TweenHue, float, Overshoot::Clamped> {
    REFLECTED_TYPE(TweenHue);

public:
    // The material's "_Hue"; 0 (and no write) without a graphic material.
    float Value() override;
    void SetValue(const float& hue) override;
    void SetCurrentValueToStart() { SetValue(from); }
    void SetCurrentValueToEnd() { SetValue(to); }

private:
    bool mCached = false;
    engine::Ref<engine::Material> mMat;
};

}  // namespace Corvane::Utilities::Tweens
