#pragma once
// Tweens the volume of the object's audio source, which is on exactly while it can be heard.

#include "engine/audio/AudioSource.h"
#include "engine/core/Ref.h"
#include "toolkit/tweens/ValueTween.h"

namespace Corvane::Utilities::Tweens {

class TweenVolume : public ValueTween<TweenVolume, float, Overshoot::Unclamped> {
    REFLECTED_TYPE(TweenVolume);

public:
    TweenVolume() {
        from = 1;
        to = 1;
    }
    // The audio source on this object (looked up once and kept).
    engine::AudioSource* audioSource();
    // Its volume; 0 (and no write) without one.
    float Value() override;
    void SetValue(const float& volume) override;

    // Arms a fade from the current volume to `targetVolume`; a target above 0 switches the
    // source on and starts it. Unlike other kinds, a duration of 0 or less does not jump.
    static TweenVolume* Begin(engine::SceneObject* go, float duration, float targetVolume);

protected:
    void OnUpdate(float eased, bool isFinished) override;

private:
    engine::Ref<engine::AudioSource> mSource;
};

}  // namespace Corvane::Utilities::Tweens
