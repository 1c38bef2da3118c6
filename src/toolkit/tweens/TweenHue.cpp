/*
 * Animates one float property of a graphic's material. Value fetches the material on its first
 * call and keeps it, and SetValue relies on that same lookup.
 */
#include "toolkit/tweens/TweenHue.h"

#include "engine/reflection/Registration.h"
#include "engine/ui/Graphic.h"

namespace Corvane::Utilities::Tweens {

namespace {
// Looked up once, on first use: the property table may not exist yet during static set-up.
int HueId() {
    static const int id = engine::Shader::PropertyToID("_Hue");
    return id;
}
}  // namespace

float TweenHue::Value() {
    if (!mCached) {
        mCached = true;
        // The material is taken once, so one given to the graphic later is not followed.
        if (engine::Graphic* graphic = GetComponent<engine::Graphic>()) mMat = graphic->GetMaterial();
    }
    engine::Material* material = mMat.Get();
    return material != nullptr ? material->GetFloat(HueId()) : 0.0f;
}

void TweenHue::SetValue(const float& hue) {
    // The result is dropped; the call makes sure mMat has been looked up before the write.
    Value();
    if (engine::Material* material = mMat.Get()) material->SetFloat(HueId(), hue);
}

REGISTER_COMPONENT(TweenHue, "Corvane.Utilities.Tweens.TweenHue") {
    type.Doc("Tweens the \"_Hue\" property of the object's UI graphic material.")
        .Base<Tween>()
        .Field("from", &TweenHue::from)
        .Field("to", &TweenHue::to)
        .Operation("SetCurrentValueToStart", &TweenHue::SetCurrentValueToStart)
        .Operation("SetCurrentValueToEnd", &TweenHue::SetCurrentValueToEnd);
}

}  // namespace Corvane::Utilities::Tweens
