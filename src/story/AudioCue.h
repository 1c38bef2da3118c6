#pragma once
// Plays one cue clip, as a one-shot on the audio source of its object, on request.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace Corvane::Brambleton {

class AudioCue : public engine::Component {
    REFLECTED_TYPE(AudioCue);

public:
    void Awake() override;
    // Plays the cue over whatever the source is playing; nothing without a clip.
    void Play();

private:
    engine::Ref<engine::AudioClip> _clip;
    engine::Ref<engine::AudioSource> _source;
};

}  // namespace Corvane::Brambleton
