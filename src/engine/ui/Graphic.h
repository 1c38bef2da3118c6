#pragma once
// The base of everything a canvas shows (images, texts, rich-text labels): a colour, whether
// pointer hits may land on it, an optional material, and the rectangle of its RectTransform.
// A graphic takes space through the RectTransform on its object; without one it still has its
// colour and content but receives no pointer hits.
//
// The colour shown is EffectiveColor(): `color`, tinted by a selectable's state colour, with the
// alpha of the panel groups above it.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/reflection/Registration.h"
#include "engine/render/Material.h"
#include "engine/render/Rect.h"

namespace engine {

class Canvas;
class RectTransform;

class Graphic : public Component {
    REFLECTED_TYPE(Graphic);

public:
    engine::Color Color() const { return color_; }
    void SetColor(engine::Color color) { color_ = color; }
    // Whether pointer hits may land on this graphic.
    bool RaycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool target);
    // The material it is drawn with; null means the default UI material.
    Material* GetMaterial() const { return material_.Get(); }
    void SetMaterial(Material* material) { material_ = material; }

    // The tint a selectable applies for its state (white when none does).
    engine::Color Tint() const { return tint_; }
    // Starts tinting towards `tint` over `duration` seconds; headless, the tint applies at once
    // and the duration is kept for drawing backends.
    void CrossFadeColor(engine::Color tint, float duration);
    float TintFadeDuration() const { return tintFadeDuration_; }
    // `color` times the tint, alpha times the panel groups' alpha.
    engine::Color EffectiveColor() const;

    RectTransform* GetRectTransform() const;
    // The nearest enabled canvas at or above this graphic; null when none.
    Canvas* GetCanvas() const;
    // The rectangle in the object's own space (empty without a RectTransform).
    Rect GetPixelAdjustedRect() const;
    // Sizes the rectangle to the content's natural size (an image's sprite); others do nothing.
    virtual void SetNativeSize() {}

    void OnEnable() override;
    void OnDisable() override;

protected:
    Graphic() = default;

private:
    engine::Color color_ = engine::Color::White;
    bool raycastTarget_ = true;
    Ref<Material> material_;
    engine::Color tint_ = engine::Color::White;
    float tintFadeDuration_ = 0;
};

}  // namespace engine
