#pragma once
// The characters' sound effects: one small component per character kind, with parameterless
// operations named after the sounds, which clips (through the event relay) and scene hooks
// call by name; and one that plays a clip when its object hits something.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/routines/Routine.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace Corvane::Brambleton {

class BaseAudioCallback : public engine::Component {
    REFLECTED_TYPE(BaseAudioCallback);

public:
    // Plays `clip` once over whatever the source plays, at the volume scale `_volume`.
    void Play(engine::AudioClip* clip);
    float Volume() const { return _volume; }

protected:
    // The audio source beside this component, found on first use; null (reported once) without one.
    engine::AudioSource* Source();

    float _volume = 1;

private:
    engine::Ref<engine::AudioSource> source;
    bool searched = false;
};

class BearAudioCallback : public BaseAudioCallback {
    REFLECTED_TYPE(BearAudioCallback);

public:
    void PlayFall() { Play(_fall.Get()); }

private:
    engine::Ref<engine::AudioClip> _fall;
};

class FoxAudioCallback : public BaseAudioCallback {
    REFLECTED_TYPE(FoxAudioCallback);

public:
    void PlayUhOh() { Play(_uhOh.Get()); }
    void PlayShake() { Play(_shake.Get()); }
    void PlayMovementAccent() { Play(_movementAccent.Get()); }

private:
    engine::Ref<engine::AudioClip> _uhOh;
    engine::Ref<engine::AudioClip> _shake;
    engine::Ref<engine::AudioClip> _movementAccent;
};

class RabbitAudioCallback : public BaseAudioCallback {
    REFLECTED_TYPE(RabbitAudioCallback);

public:
    void PlayEarSound() { Play(_earSound.Get()); }

private:
    engine::Ref<engine::AudioClip> _earSound;
};

class SkunkAudioCallback : public BaseAudioCallback {
    REFLECTED_TYPE(SkunkAudioCallback);

public:
    void PlaySpeech() { Play(_speech.Get()); }

private:
    engine::Ref<engine::AudioClip> _speech;
};

class RedBirdAudioCallback : public BaseAudioCallback {
    REFLECTED_TYPE(RedBirdAudioCallback);

public:
    // Sings the clip, and again `delayBeforeSecondNino` seconds after it ended.
    void PlayNino();

private:
    engine::Routine SecondNino(float delay);

    engine::Ref<engine::AudioClip> _ninoClip;
    float delayBeforeSecondNino = 1;
};

class RaccoonAudioCallback : public BaseAudioCallback {
    REFLECTED_TYPE(RaccoonAudioCallback);

public:
    // Loops the clapping rhythm, unless the source is already playing.
    void StartRythm();
    // Switches to the drum loop, after `delay` seconds when it is above 0.
    void StartLoop(float delay);
    // Stops whatever loop the source plays.
    void EndRythm();

private:
    engine::Ref<engine::AudioClip> _startRythm;
    engine::Ref<engine::AudioClip> _drumLoop;
    float _drumLoopVolume = 0.4f;
};

class CollisionCallback : public BaseAudioCallback {
    REFLECTED_TYPE(CollisionCallback);

public:
    void OnCollisionEnter(const engine::Collision& collision) override;

private:
    engine::Ref<engine::AudioClip> _clip;
};

}  // namespace Corvane::Brambleton
