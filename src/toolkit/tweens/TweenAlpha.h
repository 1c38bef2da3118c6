#pragma once
// Tweens the alpha of every target on its object: the UI graphic, the panel group, the sprite
// renderer and the renderer's own material.

#include "engine/core/Ref.h"
#include "engine/render/Material.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PanelGroup.h"
#include "toolkit/tweens/ValueTween.h"

namespace Corvane::Utilities::Tweens {

class TweenAlpha : public ValueTween<TweenAlpha, float, Overshoot::Clamped> {
    REFLECTED_TYPE(TweenAlpha);

public:
    TweenAlpha() {
        from = 1;
        to = 1;
    }
    // The first present of graphic, panel group, sprite and material alpha; 0 without any.
    float Value() override;
    // Writes every present target.
    void SetValue(const float& alpha) override;

private:
    void Cache();

    bool cached = false;
    engine::Ref<engine::PanelGroup> canvasGroup;
    engine::Ref<engine::Graphic> graphic;
    engine::Ref<engine::SpriteRenderer> spriteRenderer;
    engine::Ref<engine::Material> material;
};

}  // namespace Corvane::Utilities::Tweens
