#pragma once
// A sprite: an area of a texture with a pivot, shown by images and sprite renderers. A PNG or
// JPEG file in the content loads as a sprite covering the whole image, pivot in the centre,
// 100 pixels per unit; such a sprite owns its own copy of the pixels.

#include <memory>

#include "engine/core/Asset.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"
#include "engine/render/Bounds.h"
#include "engine/render/Rect.h"
#include "engine/render/Texture.h"

namespace engine {

class Sprite final : public Asset {
public:
    // A sprite over `rect` (pixels) of `texture`; `pivot` is relative to the rect (0..1).
    // The rect is limited to the texture; a missing texture gives an empty sprite.
    static std::unique_ptr<Sprite> Create(Texture2D* texture, const Rect& rect, Vector2 pivot = {0.5f, 0.5f},
                                          float pixelsPerUnit = 100.0f);
    // A sprite that owns its texture (the resource store makes these from image files).
    static std::unique_ptr<Sprite> CreateOwning(std::unique_ptr<Texture2D> texture);

    Texture2D* GetTexture() const { return texture_.Get(); }
    // The area of the texture, in pixels.
    const Rect& TextureRect() const { return rect_; }
    // The pivot relative to the rect, 0..1 on each axis.
    Vector2 PivotNormalized() const { return pivot_; }
    // The pivot in pixels from the rect's bottom-left corner.
    Vector2 Pivot() const { return {pivot_.x * rect_.width, pivot_.y * rect_.height}; }
    float PixelsPerUnit() const { return pixelsPerUnit_; }
    // Border sizes for sliced drawing, in pixels: left, bottom, right, top.
    Vector4 Border() const { return border_; }
    void SetBorder(Vector4 border) { border_ = border; }
    // The sprite's box in its own space, in units, around the pivot.
    Bounds GetBounds() const;

private:
    Sprite() = default;
    Ref<Texture2D> texture_;
    std::unique_ptr<Texture2D> ownedTexture_;
    Rect rect_;
    Vector2 pivot_{0.5f, 0.5f};
    float pixelsPerUnit_ = 100.0f;
    Vector4 border_;
};

}  // namespace engine
