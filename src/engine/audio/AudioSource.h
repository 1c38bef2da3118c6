#pragma once
// Plays clips into the mix: one main clip (Play, PlayDelayed, Stop, Pause) and any
// number of one-shots overlaid on it (PlayOneShot), all at the source's volume.
//
// Authored fields: "clip" (an asset path), "volume" (0..1), "pitch" (playback speed,
// 0..3), "loop", "playOnAwake" (plays the clip each time the source is enabled;
// off by default, so nothing sounds unless asked), "mute", "spatialBlend" (kept
// for authors, not applied: the mix is not positional). Operations: Play, Stop,
// Pause, UnPause, PlayDelayed(seconds), PlayOneShot(clip).
//
// Sound advances with the mixer (AudioMixer), in real time: time scale does not
// slow it, and without a mixer nothing advances. A disabled source, or one on an
// inactive object, is silent, reports not playing and refuses to play; disabling
// stops everything it plays. Every Play and PlayOneShot (and a PlayDelayed once
// its delay has run out) is recorded in the trace as "clip-played" with the
// clip's path and the object's name.

#include <cstdint>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSpectrum.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"

namespace engine {

class AudioMixer;

class AudioSource final : public Component {
    REFLECTED_TYPE(AudioSource);

public:
    // At most this many one-shots sound at once per source; a further one replaces the oldest.
    static constexpr int kMaxOneShots = 32;

    AudioSource();
    ~AudioSource() override;

    // The main clip. Changing it while it plays stops the playback.
    AudioClip* Clip() const { return clip_.Get(); }
    void SetClip(AudioClip* clip);
    float Volume() const { return volume_; }
    // Sets the volume, clamped to 0..1; it applies at once to everything the source plays.
    void SetVolume(float volume);
    float Pitch() const { return pitch_; }
    // Sets the playback speed, clamped to 0..3 (1: as recorded; 0: frozen).
    void SetPitch(float pitch);
    bool Loop() const { return loop_; }
    void SetLoop(bool loop) { loop_ = loop; }
    bool PlayOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool play) { playOnAwake_ = play; }
    // A muted source plays on, and its output (GetOutputData, GetSpectrumData) is what it would
    // sound like, but it stays out of the mix: nobody hears it.
    bool Mute() const { return mute_; }
    void SetMute(bool mute) { mute_ = mute; }
    float SpatialBlend() const { return spatialBlend_; }
    void SetSpatialBlend(float blend) { spatialBlend_ = blend; }

    // Plays the main clip from its start (restarting it when it plays); one-shots go on.
    // Nothing happens without a clip.
    void Play();
    // Plays the main clip from its start after `seconds` of sound (exact to the sample);
    // IsPlaying is true while it waits.
    void PlayDelayed(float seconds);
    // Stops the main clip, a pending delayed start and every one-shot.
    void Stop();
    // Holds everything the source plays where it is; UnPause goes on from there.
    void Pause();
    void UnPause();
    // Plays `clip` once, from its start, over whatever already plays, at volumeScale x the
    // source's volume. Nothing happens for a null clip.
    void PlayOneShot(AudioClip* clip, float volumeScale);
    void PlayOneShot(AudioClip* clip) { PlayOneShot(clip, 1.0f); }

    // Whether the main clip plays (or waits for its delayed start) or a one-shot sounds;
    // false while paused, and always false for a disabled source.
    bool IsPlaying() const;
    bool IsPaused() const { return paused_; }
    // Position of the main clip in seconds (0 when it does not play).
    float Time() const;
    // Moves the playing main clip to `seconds` (wrapping when it loops, else clamped).
    void SetTime(float seconds);
    // Position of the main clip in sample frames of its clip.
    int TimeSamples() const;
    void SetTimeSamples(int samples);

    // The last `count` samples (1..16384) of one channel (0 left, 1 right) of this source's
    // own output, oldest first; zeros before it has played.
    void GetOutputData(float* out, int count, int channel) const;
    // The spectrum of this source's current output (see AudioSpectrum.h for the bins and
    // their scaling): `count` bins (a power of two, 64..8192) of one channel. Zeros without a
    // mixer; a warning and nothing written for a bad count or channel.
    void GetSpectrumData(float* out, int count, int channel, SpectrumWindow window) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AudioMixer;

    struct Voice {
        Ref<AudioClip> clip;
        double position = 0;  // in frames of the clip
        float scale = 1;
        bool lateReported = false;  // its clip was not decoded in time, and that was logged
    };

    // Writes this source's next `frames` stereo frames to `out` and keeps them in its
    // history; false (writing nothing) when it has nothing to play and its history is quiet.
    // With `waitForClips` a clip still decoding is waited for; without, it sounds silent.
    bool Render(float* out, int frames, bool waitForClips);
    bool RefuseWhenInactive(const char* operation) const;
    void EnsureHistory();
    // Starts the main clip from its start, after `delayFrames` output frames.
    void StartMain(std::int64_t delayFrames);
    // Ends the main clip and a pending delayed start; one-shots go on.
    void EndMain();
    void RecordPlayed(const AudioClip& clip) const;

    Ref<AudioClip> clip_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool loop_ = false;
    bool playOnAwake_ = false;
    bool mute_ = false;
    float spatialBlend_ = 0.0f;

    Voice main_;
    bool playing_ = false;              // the main clip plays or waits for its delayed start
    std::int64_t delayFrames_ = 0;      // output frames left before a delayed start
    bool delayedStartPending_ = false;  // its "clip-played" is recorded when the delay has run out
    bool paused_ = false;
    std::vector<Voice> oneShots_;
    bool listed_ = false;  // registered with the mixer

    // The last kHistoryFrames stereo frames this source produced (allocated when it first plays).
    std::vector<float> history_;
    std::size_t historyHead_ = 0;   // frame index of the next write
    std::int64_t quietFrames_ = 0;  // silent frames written since the last sound
};

}  // namespace engine
