#pragma once
// A UI image: a sprite drawn into the rectangle, tinted by the colour. A filled image shows
// only `fillAmount` (0..1) of itself, cut along the fill method from the fill origin.

#include <cstdint>

#include "engine/core/Ref.h"
#include "engine/reflection/Registration.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

namespace engine {

enum class ImageType : std::uint8_t { Simple, Sliced, Tiled, Filled };
enum class FillMethod : std::uint8_t { Horizontal, Vertical, Radial90, Radial180, Radial360 };

class Image : public Graphic {
    REFLECTED_TYPE(Image);

public:
    engine::Sprite* Sprite() const { return sprite_.Get(); }
    void SetSprite(engine::Sprite* sprite) { sprite_ = sprite; }
    // Simple, sliced, tiled or filled ("imageType" in content).
    ImageType GetImageType() const { return imageType_; }
    void SetImageType(ImageType type) { imageType_ = type; }
    FillMethod GetFillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod method) { fillMethod_ = method; }
    // Where filling starts: for horizontal fills 0 left, 1 right; vertical 0 bottom, 1 top;
    // radial fills 0..3 bottom, left, top, right.
    int FillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(int origin) { fillOrigin_ = origin; }
    float FillAmount() const { return fillAmount_; }
    // Sets how much is shown, limited to 0..1.
    void SetFillAmount(float amount);
    bool FillClockwise() const { return fillClockwise_; }
    void SetFillClockwise(bool clockwise) { fillClockwise_ = clockwise; }
    bool PreserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool preserve) { preserveAspect_ = preserve; }

    // Sizes the rectangle to the sprite's pixels (nothing without a sprite).
    void SetNativeSize() override;

private:
    Ref<engine::Sprite> sprite_;
    ImageType imageType_ = ImageType::Simple;
    FillMethod fillMethod_ = FillMethod::Radial360;
    int fillOrigin_ = 0;
    float fillAmount_ = 1.0f;
    bool fillClockwise_ = true;
    bool preserveAspect_ = false;
};

}  // namespace engine
