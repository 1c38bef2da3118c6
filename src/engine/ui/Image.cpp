/*
 * Limits the fill amount, sizes an image's rectangle to its sprite, and registers the image and
 * its two enums for reflection by name.
 */
#include "engine/ui/Image.h"

#include "engine/math/MathUtil.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void Image::SetFillAmount(float amount) {
    fillAmount_ = Clamp01(amount);
}

// Works through the RectTransform setters, so the rectangle is placed again and its children
// follow. Without a sprite or a RectTransform nothing changes.
void Image::SetNativeSize() {
    RectTransform* rect = GetRectTransform();
    const engine::Sprite* sprite = sprite_.Get();
    if (sprite == nullptr || rect == nullptr) return;
    // Joined anchors span no area, so the size delta set next is the whole size. With anchors 0..1
    // in a 200 wide parent, a 64 wide sprite would otherwise come out 264 wide.
    rect->SetAnchorMax(rect->AnchorMin());
    rect->SetSizeDelta(sprite->TextureRect().Size());
}

REGISTER_ENUM(ImageType, "ImageType") {
    type.Value("Simple", ImageType::Simple)
        .Value("Sliced", ImageType::Sliced)
        .Value("Tiled", ImageType::Tiled)
        .Value("Filled", ImageType::Filled);
}

REGISTER_ENUM(FillMethod, "FillMethod") {
    type.Value("Horizontal", FillMethod::Horizontal)
        .Value("Vertical", FillMethod::Vertical)
        .Value("Radial90", FillMethod::Radial90)
        .Value("Radial180", FillMethod::Radial180)
        .Value("Radial360", FillMethod::Radial360);
}

REGISTER_COMPONENT(Image, "Image") {
    type.Doc("A UI image: a sprite drawn into the rectangle, tinted by the colour.");
    type.Base<Graphic>()
        .Field("sprite", &Image::sprite_)
        .Field("imageType", &Image::imageType_)
        .Field("fillMethod", &Image::fillMethod_)
        .Field("fillOrigin", &Image::fillOrigin_)
        .Field("fillAmount", &Image::fillAmount_)
        .Field("fillClockwise", &Image::fillClockwise_)
        .Field("preserveAspect", &Image::preserveAspect_);
}

}  // namespace engine
