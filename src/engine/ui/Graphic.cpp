/*
 * Works out the colour a graphic is shown with and finds its rectangle and canvas through the
 * scene object each time they are asked for. Enabling, disabling or changing the raycast flag
 * reports a layout change, because raycasters keep a list of graphics between hit tests.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void Graphic::SetRaycastTarget(bool target) {
    raycastTarget_ = target;
    Canvas::NotifyLayoutChanged();
}

void Graphic::CrossFadeColor(engine::Color tint, float duration) {
    tint_ = tint;
    tintFadeDuration_ = duration;
}

engine::Color Graphic::EffectiveColor() const {
    // The product is made afresh, so color_ and tint_ stay as set: an alpha of 0.8 under groups of
    // 0.5 shows as 0.4.
    engine::Color c = color_ * tint_;
    c.a *= PanelGroup::EffectiveAlpha(GetSceneObject());
    return c;
}

RectTransform* Graphic::GetRectTransform() const {
    return GetSceneObject().GetComponent<RectTransform>();
}

Canvas* Graphic::GetCanvas() const {
    return Canvas::Of(GetSceneObject());
}

Rect Graphic::GetPixelAdjustedRect() const {
    const RectTransform* rect = GetRectTransform();
    return rect != nullptr ? rect->GetRect() : Rect();
}

void Graphic::OnEnable() {
    Canvas::NotifyLayoutChanged();
}

void Graphic::OnDisable() {
    Canvas::NotifyLayoutChanged();
}

// tint_ and tintFadeDuration_ are not among the reflected fields.
REGISTER_COMPONENT(Graphic, "Graphic") {
    type.Doc("The base of everything a canvas shows (images, texts, rich-text labels): a colour, whether pointer hits may land on it, an optional material, and the rectangle of its RectTransform.");
    type.Field("color", &Graphic::color_)
        .Field("raycastTarget", &Graphic::raycastTarget_)
        .Field("material", &Graphic::material_);
}

}  // namespace engine
