/*
 * Plays a single registered clip as a one-shot through the audio source found on the same object.
 */
#include "story/AudioCue.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/reflection/Registration.h"

namespace Corvane::Brambleton {

void AudioCue::Awake() {
    if (!_source) _source = GetComponent<engine::AudioSource>();
}

void AudioCue::Play() {
    // Looks the source up if the reference is still empty, so a Play that comes before the
    // component's own Awake can find it too.
    Awake();
    engine::AudioClip* clip = _clip.Get();
    engine::AudioSource* source = _source.Get();
    if (clip != nullptr && source != nullptr) source->PlayOneShot(clip, 1.0f);
}

REGISTER_COMPONENT(AudioCue, "Corvane.Brambleton.AudioCue") {
    type.Doc("Plays one clip through the object's audio source.").Field("_clip", &AudioCue::_clip).Operation("Play", &AudioCue::Play);
}

}  // namespace Corvane::Brambleton
