/*
 * Builds sprites from textures and tells the resource store how to make them from image files.
 * Create limits the rectangle to the texture, CreateOwning covers a whole texture and keeps it
 * alive, and the registered kind passes decoded pixels through Texture2D::FromPixels into
 * CreateOwning.
 */
#include "engine/render/Sprite.h"

#include <algorithm>

#include "engine/assets/ResourceStore.h"
#include "engine/render/ImageFile.h"

namespace engine {

std::unique_ptr<Sprite> Sprite::Create(Texture2D* texture, const Rect& rect, Vector2 pivot,
                                       float pixelsPerUnit) {
    std::unique_ptr<Sprite> sprite(new Sprite());
    sprite->texture_ = texture;
    sprite->pivot_ = pivot;
    sprite->pixelsPerUnit_ = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
    if (texture != nullptr) {
        const auto w = static_cast<float>(texture->Width());
        const auto h = static_cast<float>(texture->Height());
        // The far edges are clamped between the near edge and the texture size, so the rect cannot
        // have a negative size. On a 64 pixel wide texture, 50..100 becomes 50..64.
        const float xMin = std::clamp(rect.XMin(), 0.0f, w);
        const float yMin = std::clamp(rect.YMin(), 0.0f, h);
        sprite->rect_ =
            Rect::MinMaxRect(xMin, yMin, std::clamp(rect.XMax(), xMin, w), std::clamp(rect.YMax(), yMin, h));
    }
    return sprite;
}

std::unique_ptr<Sprite> Sprite::CreateOwning(std::unique_ptr<Texture2D> texture) {
    const Rect whole(0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height()));
    std::unique_ptr<Sprite> sprite = Create(texture.get(), whole);
    // Create only stored a reference to the texture; ownership moves here, after its size has been
    // read.
    sprite->ownedTexture_ = std::move(texture);
    return sprite;
}

Bounds Sprite::GetBounds() const {
    const Vector2 size = rect_.Size() / pixelsPerUnit_;
    // For 200 pixels at 100 per unit the size is 2; a pivot of 0 puts the centre at 0.5 * 2 = 1.
    const Vector2 centre = (Vector2(0.5f, 0.5f) - pivot_);
    return Bounds(Vector3(centre.x * size.x, centre.y * size.y, 0), Vector3(size.x, size.y, 0));
}

namespace {

const std::size_t kSpriteKind = ResourceStore::RegisterKind(AssetKind{
    "sprite",
    {".png", ".jpg", ".jpeg"},
    [](std::type_index type) { return type == typeid(Sprite); },
    DecodeImageFile,
    [](const AssetPayload& payload, std::string&) -> std::unique_ptr<Asset> {
        auto& image = *std::static_pointer_cast<DecodedImage>(payload);
        return Sprite::CreateOwning(
            Texture2D::FromPixels(image.width, image.height, std::move(image.pixels)));
    },
});

}  // namespace
}  // namespace engine
