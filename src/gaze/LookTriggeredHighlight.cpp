/*
 * Drives shader values on the object's material from the gaze callbacks inherited from
 * LookableObject. A gaze start resets the glow and sets isHighlightOn, each further frame raises
 * emission and saturation with the gaze time, and the end resets them. Each write to the material
 * is behind a null check, so without one the authored event lists still fire.
 */
#include "gaze/LookTriggeredHighlight.h"

#include "engine/math/MathUtil.h"
#include "engine/reflection/Registration.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"

namespace Corvane::Brambleton {

void LookTriggeredHighlight::Start() {
    OnObjectStartsBeingVisible += engine::Bind(this, &LookTriggeredHighlight::StartBeingVisibleEvent);
    OnObjectStillVisible += engine::Bind<float>(this, &LookTriggeredHighlight::CompletelyVisibleEvent);
    OnObjectStopsBeingVisible += engine::Bind(this, &LookTriggeredHighlight::StopsBeingVisibleEvent);
    // Its own copy, so objects sharing a material light up independently.
    if (auto* renderer = GetComponent<engine::Renderer>()) material = renderer->GetMaterial();
    if (engine::Material* m = material.Get()) m->SetFloat(ShaderFresnelName, fresnelVal);
}

void LookTriggeredHighlight::ActivateHighlight(bool enabled) {
    isHighlightOn = enabled;
    if (engine::Material* m = material.Get()) {
        m->SetFloat(ShaderEmissionIntensityName, startingEmission);
        m->SetFloat(ShaderSaturationName, 1);
    }
}

void LookTriggeredHighlight::FireAll(std::vector<LookEvent>& events) {
    for (std::size_t i = 0; i < events.size(); ++i) events[i].FireEvent();
}

void LookTriggeredHighlight::StartBeingVisibleEvent() {
    if (!isHighlightEnabled) return;
    ActivateHighlight(true);
    FireAll(OnHighlightStartsBeingVisible);
}

void LookTriggeredHighlight::HighlightFollow(float gazeTime) {
    engine::Material* m = material.Get();
    if (m == nullptr) return;
    // A dwell time of zero or less means full strength at once and avoids dividing by zero.
    const float progress = timerToMaxHighlight > 0 ? gazeTime / timerToMaxHighlight : 1.0f;
    // With the defaults (1, 5, 0.8 s), 0.4 s of gaze gives progress 0.5 and emission 2.5; below
    // 0.16 s the clamp holds it at startingEmission.
    m->SetFloat(ShaderEmissionIntensityName,
                engine::Clamp(progress * maxEmission / startingEmission, startingEmission, maxEmission));
    // Saturation starts to rise later: with maxSaturation 2 it stays at 1 until progress passes
    // one half.
    m->SetFloat(ShaderSaturationName, engine::Clamp(progress * maxSaturation, 1.0f, maxSaturation));
}

void LookTriggeredHighlight::CompletelyVisibleEvent(float gazeTime) {
    // Only a gaze start sets isHighlightOn, so enabling the highlight in mid-gaze raises nothing
    // until the next start.
    if (!isHighlightEnabled || !isHighlightOn) return;
    HighlightFollow(gazeTime);
    if (gazeTime >= timerToMaxHighlight) FireAll(OnHighlightCompletelyVisible);
}

void LookTriggeredHighlight::StopsBeingVisibleEvent() {
    // Resets even when disabled, so a highlight switched off in mid-gaze does not stay lit; only
    // the hooks depend on the switch.
    ActivateHighlight(false);
    if (isHighlightEnabled) FireAll(OnHighlightDisable);
}

REGISTER_COMPONENT(LookTriggeredHighlight, "Corvane.Brambleton.LookTriggeredHighlight") {
    type.Doc("Makes its object glow while looked at, up to a full highlight after a dwell time.")
        .Base<LookableObject>()
        .Field("isHighlightEnabled", &LookTriggeredHighlight::isHighlightEnabled)
        .Field("startingEmission", &LookTriggeredHighlight::startingEmission)
        .Field("maxEmission", &LookTriggeredHighlight::maxEmission)
        .Field("fresnelVal", &LookTriggeredHighlight::fresnelVal)
        .Field("maxSaturation", &LookTriggeredHighlight::maxSaturation)
        .Field("timerToMaxHighlight", &LookTriggeredHighlight::timerToMaxHighlight)
        .Field("OnHighlightStartsBeingVisible", &LookTriggeredHighlight::OnHighlightStartsBeingVisible)
        .Field("OnHighlightCompletelyVisible", &LookTriggeredHighlight::OnHighlightCompletelyVisible)
        .Field("OnHighlightDisable", &LookTriggeredHighlight::OnHighlightDisable)
        .Operation("SetHighlightEnabled", &LookTriggeredHighlight::SetHighlightEnabled);
}

}  // namespace Corvane::Brambleton
