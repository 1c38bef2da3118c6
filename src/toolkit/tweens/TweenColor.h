#pragma once
// Tweens the colour of the object's UI graphic, its renderer's own material and its light.

#include "engine/core/Ref.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/ui/Graphic.h"
#include "toolkit/tweens/ValueTween.h"

namespace Corvane::Utilities::Tweens {

class TweenColor : public ValueTween<TweenColor, engine::Color, Overshoot::Clamped> {
    REFLECTED_TYPE(TweenColor);

public:
    TweenColor() {
        from = engine::Color::White;
        to = engine::Color::White;
    }
    // The first present of graphic, material and light colour; opaque black without any.
    engine::Color Value() override;
    // Writes every present target; a light is switched on exactly when it is not black.
    void SetValue(const engine::Color& color) override;
    void SetCurrentValueToStart() { SetValue(from); }
    void SetCurrentValueToEnd() { SetValue(to); }

private:
    void Cache();

    bool mCached = false;
    engine::Ref<engine::Material> mMat;
    engine::Ref<engine::Light> mLight;
    engine::Ref<engine::Graphic> mGraphic;
};

}  // namespace Corvane::Utilities::Tweens
