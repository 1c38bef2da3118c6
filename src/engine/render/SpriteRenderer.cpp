/*
 * Gives renderers the box of their sprite and registers the sprite, colour and flip fields for
 * reflection. The fields are bound by member pointer, so a renamed member must be changed here
 * too.
 */
#include "engine/render/SpriteRenderer.h"

namespace engine {

Bounds SpriteRenderer::LocalBounds() const {
    const engine::Sprite* sprite = sprite_.Get();
    return sprite != nullptr ? sprite->GetBounds() : Bounds();
}

REGISTER_COMPONENT(SpriteRenderer, "SpriteRenderer") {
    type.Doc("Draws a sprite in the world, tinted by a colour, with its size set by the sprite's pixels per unit.");
    type.Base<Renderer>()
        .Field("sprite", &SpriteRenderer::sprite_)
        .Field("color", &SpriteRenderer::color_)
        .Field("flipX", &SpriteRenderer::flipX_)
        .Field("flipY", &SpriteRenderer::flipY_);
}

}  // namespace engine
