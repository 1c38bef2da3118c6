/*
 * Fades an audio source's volume. Begin reads the start through Value, and OnUpdate lets the base
 * write each step through SetValue, then switches the source on or off by the volume it reads
 * back.
 */
#include "toolkit/tweens/TweenVolume.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::Tweens {

engine::AudioSource* TweenVolume::audioSource() {
    if (mSource.IsAbsent()) mSource = GetComponent<engine::AudioSource>();
    return mSource.Get();
}

float TweenVolume::Value() {
    engine::AudioSource* source = audioSource();
    return source != nullptr ? source->Volume() : 0.0f;
}

void TweenVolume::SetValue(const float& volume) {
    if (engine::AudioSource* source = audioSource()) source->SetVolume(volume);
}

// The base writes first, so the test sees this step's volume: 0.02 keeps the source on, 0.01 or
// less turns it off.
void TweenVolume::OnUpdate(float eased, bool isFinished) {
    ValueTween::OnUpdate(eased, isFinished);
    if (engine::AudioSource* source = audioSource()) source->SetEnabled(source->Volume() > 0.01f);
}

TweenVolume* TweenVolume::Begin(engine::SceneObject* go, float duration, float targetVolume) {
    TweenVolume* tween = Tween::Begin<TweenVolume>(go, duration);
    if (tween == nullptr) return nullptr;
    tween->from = tween->Value();
    tween->to = targetVolume;
    // An earlier fade to 0 leaves the source disabled, so a fade towards sound has to enable it
    // again.
    if (targetVolume > 0) {
        if (engine::AudioSource* source = tween->audioSource()) {
            source->SetEnabled(true);
            source->Play();
        }
    }
    return tween;
}

REGISTER_COMPONENT(TweenVolume, "Corvane.Utilities.Tweens.TweenVolume") {
    type.Doc("Tweens the volume of the object's audio source, switching it off when silent.")
        .Base<Tween>()
        .Field("from", &TweenVolume::from)
        .Field("to", &TweenVolume::to);
}

}  // namespace Corvane::Utilities::Tweens
