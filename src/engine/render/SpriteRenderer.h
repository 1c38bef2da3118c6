#pragma once
// Draws a sprite in the world, tinted by a colour, with its size set by the sprite's pixels
// per unit.

#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/reflection/Registration.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

namespace engine {

class SpriteRenderer final : public Renderer {
    REFLECTED_TYPE(SpriteRenderer);

public:
    engine::Sprite* Sprite() const { return sprite_.Get(); }
    void SetSprite(engine::Sprite* sprite) { sprite_ = sprite; }
    engine::Color Color() const { return color_; }
    void SetColor(engine::Color color) { color_ = color; }
    bool FlipX() const { return flipX_; }
    void SetFlipX(bool flip) { flipX_ = flip; }
    bool FlipY() const { return flipY_; }
    void SetFlipY(bool flip) { flipY_ = flip; }

    // The sprite's box, or an empty box without a sprite.
    Bounds LocalBounds() const override;

private:
    Ref<engine::Sprite> sprite_;
    engine::Color color_ = engine::Color::White;
    bool flipX_ = false;
    bool flipY_ = false;
};

}  // namespace engine
