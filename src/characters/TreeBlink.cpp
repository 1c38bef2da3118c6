/*
 * Drives a material colour back and forth with a per-frame routine. Awake caches the material,
 * StartBlinking sets isBlinking and starts Pulse, and Pulse reads that flag at each step to learn
 * whether it was stopped. Without a material the timing still runs and onBlinkComplete is still
 * invoked; only the colour writes are skipped.
 */
#include "characters/TreeBlink.h"

#include <algorithm>

#include "engine/audio/AudioSource.h"
#include "engine/log/Log.h"
#include "engine/reflection/Registration.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/time/Time.h"

namespace Corvane::Brambleton {

void TreeBlink::Awake() {
    // A tree's mesh is a node of its model's copy, which content names; by default the renderer
    // and the source are this object's own.
    if (!_renderer) _renderer = GetComponent<engine::Renderer>();
    if (!_source) _source = GetComponent<engine::AudioSource>();
    engine::Renderer* renderer = _renderer.Get();
    material = renderer != nullptr ? renderer->GetMaterial() : nullptr;
    if (material == nullptr) {
        engine::Log::Warning(
            "TreeBlink: no renderer with a material, so the tree cannot pulse; set '_renderer' to "
            "the tree's renderer or put TreeBlink beside it",
            this);
    }
}

void TreeBlink::StartBlinking() {
    // A call during a running pulse does nothing, so the clip is not replayed.
    if (isBlinking) return;
    isBlinking = true;
    if (engine::AudioSource* source = _source.Get()) {
        if (engine::AudioClip* clip = _blinkClip.Get()) source->PlayOneShot(clip);
    }
    StartRoutine(Pulse(blinkOnce));
}

engine::Routine TreeBlink::Pulse(bool once) {
    float timer = 0;
    bool up = true;
    while (true) {
        // Checked before the colour is written, so a stopped pulse puts startColor back instead of
        // taking another step.
        if (!isBlinking) {
            if (material != nullptr && _renderer) material->SetColor(DetailColorShaderName, startColor);
            co_return;
        }
        // With blinkTime 2 and timer 0.5, t is 0.25, a quarter of the way to blinkColor. A
        // blinkTime of zero or less avoids the division and shows the peak colour.
        const float t = blinkTime > 0 ? std::clamp(timer / blinkTime, 0.0f, 1.0f) : 1.0f;
        if (material != nullptr && _renderer)
            material->SetColor(DetailColorShaderName, engine::Color::Lerp(startColor, blinkColor, t));
        timer += up ? engine::Time::DeltaTime() : -engine::Time::DeltaTime();
        if (timer <= 0) {
            timer = 0;
            up = true;
        } else if (timer >= blinkTime) {
            // Invoked while isBlinking is still true; a single pulse clears the flag only
            // afterwards, which lets a later StartBlinking begin again. A repeating pulse turns
            // round here and runs the timer back down to 0.
            onBlinkComplete.Invoke();
            timer = blinkTime;
            up = false;
            if (once) {
                isBlinking = false;
                co_return;
            }
        }
        co_await engine::EndOfFrame();
    }
}

REGISTER_COMPONENT(TreeBlink, "Corvane.Brambleton.TreeBlink") {
    type.Field("_blinkClip", &TreeBlink::_blinkClip)
        .Field("startColor", &TreeBlink::startColor)
        .Field("blinkColor", &TreeBlink::blinkColor)
        .Field("blinkTime", &TreeBlink::blinkTime)
        .Field("blinkOnce", &TreeBlink::blinkOnce)
        .Field("onBlinkComplete", &TreeBlink::onBlinkComplete)
        .Field("_renderer", &TreeBlink::_renderer)
        .Field("_source", &TreeBlink::_source)
        .State("isBlinking", &TreeBlink::isBlinking)
        .Operation("StartBlinking", &TreeBlink::StartBlinking)
        .Operation("StopBlinking", &TreeBlink::StopBlinking);
}

}  // namespace Corvane::Brambleton
