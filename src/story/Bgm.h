#pragma once
// The background music of a scene: plays its audio source's clip, fades it in
// when the scene starts and out when another scene is loaded on top of its own.
// The one created last is the scene's music instance.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/routines/Routine.h"

namespace engine {
class AudioSource;
class Scene;
enum class LoadSceneMode;
} // namespace engine

class Bgm : public engine::Component {
  REFLECTED_TYPE(Bgm);

public:
  // The Bgm created most recently; null once it is gone.
  static Bgm *SceneInstance() { return sceneInstance.Get(); }

  // Whether the source plays.
  bool IsPlaying() const;
  // Starts the clip from its beginning at the playing volume, without a fade.
  void Play();
  // Play() once after `delay` seconds of game time; dropped when the component
  // goes first.
  void Play(float delay);
  // Silences the source.
  void Stop();
  // Fades the volume in from 0 (starting the clip) or out to 0 (the clip goes
  // on playing) over the fade time. Fades are not tracked: a second one runs
  // alongside the first.
  engine::Routine Fade(bool fadeIn);

  float Volume() const { return _volume; }
  float FadeTime() const { return _fadeTime; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

private:
  void OnSceneLoaded(engine::Scene &scene, engine::LoadSceneMode mode);
  void SetSourceVolume(float volume);

  static engine::Ref<Bgm> sceneInstance;

  engine::Ref<engine::AudioSource> _source;
  float _volume = 0.5f;
  float _fadeTime = 0.2f;
  bool _startOnAwake = true;
};
