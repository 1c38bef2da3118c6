/*
 * Plays the characters' sounds through the AudioSource on the same object. One-shot sounds end in
 * BaseAudioCallback::Play, which asks Source for the player and does nothing without a player or a
 * clip. The raccoon sets up the source itself, so its two loops share one clip slot and replace
 * each other, while the red bird uses a routine to sing a second time. The registrations at the
 * end give content the names it uses for fields and operations.
 */
#include "characters/AudioCallbacks.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/reflection/Registration.h"

namespace Corvane::Brambleton {

engine::AudioSource* BaseAudioCallback::Source() {
    // The flag is set before the lookup, so a miss is remembered too: the warning appears once,
    // and an AudioSource added after the first call is not picked up.
    if (!searched) {
        searched = true;
        source = GetComponent<engine::AudioSource>();
        if (!source) {
            engine::Log::Warning(
                Type()->Name() + ": no AudioSource on this object, so its sounds are not heard; add one",
                this);
        }
    }
    return source.Get();
}

void BaseAudioCallback::Play(engine::AudioClip* clip) {
    // The player is looked up before the clip is checked, so a missing AudioSource is reported
    // even when the clip is unset; an unset clip stays silent.
    engine::AudioSource* player = Source();
    if (player != nullptr && clip != nullptr) player->PlayOneShot(clip, _volume);
}

void RedBirdAudioCallback::PlayNino() {
    engine::AudioClip* clip = _ninoClip.Get();
    Play(clip);
    // A clip of 2 seconds with a delay of 1 is sung again 3 seconds after the call. Without a clip
    // the length counts as 0 and the second Play does nothing.
    StartRoutine(SecondNino((clip != nullptr ? clip->Length() : 0.0f) + delayBeforeSecondNino));
}

engine::Routine RedBirdAudioCallback::SecondNino(float delay) {
    co_await engine::Seconds(delay);
    Play(_ninoClip.Get());
}

void RaccoonAudioCallback::StartRythm() {
    engine::AudioSource* player = Source();
    // The drum loop counts as playing too, so the rhythm does not start over it until the source
    // has stopped.
    if (player == nullptr || player->IsPlaying()) return;
    player->SetLoop(true);
    player->SetClip(_startRythm.Get());
    // StartLoop leaves the drum volume on the source, so the rhythm has to set its own again.
    player->SetVolume(_volume);
    player->Play();
}

void RaccoonAudioCallback::StartLoop(float delay) {
    engine::AudioSource* player = Source();
    if (player == nullptr) return;
    // Unlike StartRythm, this takes over a source that is already playing; with a delay the old
    // loop ends now and the drums follow later.
    player->Stop();
    player->SetLoop(true);
    player->SetClip(_drumLoop.Get());
    player->SetVolume(_drumLoopVolume);
    if (delay > 0) {
        player->PlayDelayed(delay);
    } else {
        player->Play();
    }
}

void RaccoonAudioCallback::EndRythm() {
    if (engine::AudioSource* player = Source()) player->Stop();
}

void CollisionCallback::OnCollisionEnter(const engine::Collision& collision) {
    const engine::Rigidbody* other = collision.rigidbody.Get();
    // Contact with a kinematic body is silent, while a collision that carries no Rigidbody still
    // plays the clip.
    if (other != nullptr && other->isKinematic) return;
    Play(_clip.Get());
}

REGISTER_COMPONENT(BaseAudioCallback, "Corvane.Brambleton.BaseAudioCallback") {
    type.Field("_volume", &BaseAudioCallback::_volume);
}

REGISTER_COMPONENT(BearAudioCallback, "Corvane.Brambleton.BearAudioCallback") {
    type.Base<BaseAudioCallback>()
        .Field("_fall", &BearAudioCallback::_fall)
        .Operation("PlayFall", &BearAudioCallback::PlayFall);
}

REGISTER_COMPONENT(FoxAudioCallback, "Corvane.Brambleton.FoxAudioCallback") {
    type.Base<BaseAudioCallback>()
        .Field("_uhOh", &FoxAudioCallback::_uhOh)
        .Field("_shake", &FoxAudioCallback::_shake)
        .Field("_movementAccent", &FoxAudioCallback::_movementAccent)
        .Operation("PlayUhOh", &FoxAudioCallback::PlayUhOh)
        .Operation("PlayShake", &FoxAudioCallback::PlayShake)
        .Operation("PlayMovementAccent", &FoxAudioCallback::PlayMovementAccent);
}

REGISTER_COMPONENT(RabbitAudioCallback, "Corvane.Brambleton.RabbitAudioCallback") {
    type.Base<BaseAudioCallback>()
        .Field("_earSound", &RabbitAudioCallback::_earSound)
        .Operation("PlayEarSound", &RabbitAudioCallback::PlayEarSound);
}

REGISTER_COMPONENT(SkunkAudioCallback, "Corvane.Brambleton.SkunkAudioCallback") {
    type.Base<BaseAudioCallback>()
        .Field("_speech", &SkunkAudioCallback::_speech)
        .Operation("PlaySpeech", &SkunkAudioCallback::PlaySpeech);
}

REGISTER_COMPONENT(RedBirdAudioCallback, "Corvane.Brambleton.RedBirdAudioCallback") {
    type.Base<BaseAudioCallback>()
        .Field("_ninoClip", &RedBirdAudioCallback::_ninoClip)
        .Field("delayBeforeSecondNino", &RedBirdAudioCallback::delayBeforeSecondNino)
        .Operation("PlayNino", &RedBirdAudioCallback::PlayNino);
}

REGISTER_COMPONENT(RaccoonAudioCallback, "Corvane.Brambleton.RaccoonAudioCallback") {
    type.Base<BaseAudioCallback>()
        .Field("_startRythm", &RaccoonAudioCallback::_startRythm)
        .Field("_drumLoop", &RaccoonAudioCallback::_drumLoop)
        .Field("_drumLoopVolume", &RaccoonAudioCallback::_drumLoopVolume)
        .Operation("StartRythm", &RaccoonAudioCallback::StartRythm)
        .Operation("StartLoop", &RaccoonAudioCallback::StartLoop)
        .Operation("EndRythm", &RaccoonAudioCallback::EndRythm);
}

REGISTER_COMPONENT(CollisionCallback, "Corvane.Brambleton.CollisionCallback") {
    type.Base<BaseAudioCallback>().Field("_clip", &CollisionCallback::_clip);
}

}  // namespace Corvane::Brambleton
