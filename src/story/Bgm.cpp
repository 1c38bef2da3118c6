/*
 * Controls the volume and playback of a scene's music. Awake takes over the shared sceneInstance,
 * stops the source and may start a fade in; between OnEnable and OnDisable the component listens
 * for scene loads, and an additive load of another scene starts a fade out. A fade writes the
 * source's volume frame by frame while Play sets it once, so whichever writes last is heard.
 */
#include "story/Bgm.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/events/Delegate.h"
#include "engine/log/Log.h"
#include "engine/math/MathUtil.h"
#include "engine/reflection/Registration.h"
#include "engine/scenes/SceneManager.h"
#include "engine/time/Time.h"

engine::Ref<Bgm> Bgm::sceneInstance;

void Bgm::Awake() {
  if (!sceneInstance.IsAbsent())
    engine::Log::Warning("Override of a Bgm component");
  sceneInstance = this;
  // With _startOnAwake off, the source then stays silent until something calls Play or Fade.
  if (engine::AudioSource *source = _source.Get())
    source->Stop();
  if (_startOnAwake)
    StartRoutine(Fade(true));
}

void Bgm::OnEnable() {
  if (engine::SceneManager *scenes = engine::SceneManager::Current()) {
    scenes->sceneLoaded += engine::Bind<engine::Scene &, engine::LoadSceneMode>(
        this, &Bgm::OnSceneLoaded);
  }
}

void Bgm::OnDisable() {
  if (engine::SceneManager *scenes = engine::SceneManager::Current()) {
    // Names the same object and method as OnEnable did, to take back that very subscription.
    scenes->sceneLoaded -= engine::Bind<engine::Scene &, engine::LoadSceneMode>(
        this, &Bgm::OnSceneLoaded);
  }
}

// The scene holding this music may itself arrive additively; without the second test its own
// arrival would fade the music out.
void Bgm::OnSceneLoaded(engine::Scene &scene, engine::LoadSceneMode mode) {
  // A single-mode load takes this scene away anyway.
  if (mode != engine::LoadSceneMode::Additive ||
      &scene == GetSceneObject().GetScene())
    return;
  StartRoutine(Fade(false));
}

bool Bgm::IsPlaying() const {
  const engine::AudioSource *source = _source.Get();
  return source != nullptr && source->IsPlaying();
}

void Bgm::Play() {
  engine::AudioSource *source = _source.Get();
  if (source == nullptr)
    return;
  source->SetVolume(_volume);
  source->Play();
}

// The string names the method to call later, so it has to change along with any rename of Play.
void Bgm::Play(float delay) { Invoke("Play", delay); }

void Bgm::Stop() {
  if (engine::AudioSource *source = _source.Get())
    source->Stop();
}

void Bgm::SetSourceVolume(float volume) {
  if (engine::AudioSource *source = _source.Get())
    source->SetVolume(volume);
}

engine::Routine Bgm::Fade(bool fadeIn) {
  if (fadeIn) {
    if (engine::AudioSource *source = _source.Get())
      source->Play();
  }
  const float from = fadeIn ? 0.0f : _volume;
  const float to = fadeIn ? _volume : 0.0f;
  float timer = 0;
  // A fade of no length goes straight to its end (and never divides by it).
  while (_fadeTime > 0 && timer <= _fadeTime) {
    // With _volume 0.5 and _fadeTime 0.2, at timer 0.05 a quarter of the way is done: 0.125 when
    // fading in, 0.375 when fading out.
    SetSourceVolume(from + (to - from) * engine::Clamp01(timer / _fadeTime));
    co_await engine::NextFrame();
    timer += engine::Time::DeltaTime();
  }
  // The timer can jump from 0.19 to 0.21 and leave the loop short of the end, so the exact final
  // volume is set here.
  SetSourceVolume(to);
}

REGISTER_COMPONENT(Bgm, "Bgm") {
  type.Doc("The scene's background music: fades in at the start, out when "
           "another scene loads on top.")
      .Field("_source", &Bgm::_source)
      .Field("_volume", &Bgm::_volume)
      .Field("_fadeTime", &Bgm::_fadeTime)
      .Field("_startOnAwake", &Bgm::_startOnAwake)
      .Operation("Play", static_cast<void (Bgm::*)()>(&Bgm::Play))
      .Operation("Play", static_cast<void (Bgm::*)(float)>(&Bgm::Play))
      .Operation("Stop", &Bgm::Stop);
}
