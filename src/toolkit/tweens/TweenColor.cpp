/*
 * Drives one colour into the object's graphic, material and light. Value and SetValue both run
 * Cache first, so the lookups happen once, on whichever call comes first. Reading stops at the
 * first target found, while writing goes to all of them.
 */
#include "toolkit/tweens/TweenColor.h"

#include "engine/reflection/Registration.h"
#include "engine/render/Renderer.h"

namespace Corvane::Utilities::Tweens {

void TweenColor::Cache() {
    // Set whatever the lookups find, so a component added after the first use is not picked up.
    mCached = true;
    mGraphic = GetComponent<engine::Graphic>();
    mLight = GetComponent<engine::Light>();
    if (engine::Renderer* renderer = GetComponent<engine::Renderer>()) mMat = renderer->GetMaterial();
}

engine::Color TweenColor::Value() {
    if (!mCached) Cache();
    if (engine::Graphic* g = mGraphic.Get()) return g->Color();
    if (engine::Material* m = mMat.Get()) return m->Color();
    if (engine::Light* l = mLight.Get()) return l->Color();
    return engine::Color::Black;
}

void TweenColor::SetValue(const engine::Color& color) {
    if (!mCached) Cache();
    if (engine::Graphic* g = mGraphic.Get()) g->SetColor(color);
    if (engine::Material* m = mMat.Get()) m->SetColor(color);
    if (engine::Light* l = mLight.Get()) {
        l->SetColor(color);
        // Alpha is not counted. (0.005, 0.004, 0) sums to 0.009 and turns the light off; (0.01,
        // 0.01, 0) sums to 0.02 and turns it on.
        l->SetEnabled(color.r + color.g + color.b > 0.01f);
    }
}

REGISTER_COMPONENT(TweenColor, "Corvane.Utilities.Tweens.TweenColor") {
    type.Doc("Tweens the colour of the object's UI graphic, material and light.")
        .Base<Tween>()
        .Field("from", &TweenColor::from)
        .Field("to", &TweenColor::to)
        .Operation("SetCurrentValueToStart", &TweenColor::SetCurrentValueToStart)
        .Operation("SetCurrentValueToEnd", &TweenColor::SetCurrentValueToEnd);
}

}  // namespace Corvane::Utilities::Tweens
