/*
 * Plays one main voice and a list of one-shots for a source, each voice being a clip with a
 * position in clip frames and a volume scale. Play, Pause, Stop and the like only set up this
 * state; sound is made when the mixer calls Render, which moves the voices on through
 * RenderFrames. Render also counts down delayed starts, drops voices that have ended and records
 * the result in the source's own history ring, which the output and spectrum calls read. OnEnable
 * lists the source with the mixer, and OnDisable stops it and takes it off again.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioMixer.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/reflection/Registration.h"
#include "engine/trace/Trace.h"

namespace engine {
namespace {

constexpr float kMaxPitch = 3.0f;
// Fixed-point positions while rendering: 32 bits of fraction.
constexpr double kFixedOne = 4294967296.0;
constexpr float kFixedFraction = 1.0f / 4294967296.0f;

float Clamped(float value, float low, float high) {
    // Written as a negated test because NaN fails every comparison; `value < low` would let it
    // through to the result.
    if (!(value >= low)) return low;  // NaN too
    return std::min(value, high);
}

// Adds `frames` frames of a voice to `out` (stereo), from its position on, at `gain`, and
// moves the position on. Linear interpolation between the clip's frames; at the clip's own
// rate and pitch 1 the frames come out exactly. False when the clip has ended or is gone.
template <int Channels>
bool RenderFrames(const float* data, std::int64_t length, bool loop, double step, float gain,
                  double& position, float* out, int frames, int stride) {
    // The last frame has no successor in the data to blend with, so it needs the slower path
    // through `frame`.
    const std::int64_t last = length - 1;
    const auto end = static_cast<double>(length);
    double pos = position;
    int i = 0;
    auto frame = [&](std::int64_t index, std::int64_t next) {
        const auto t = static_cast<float>(pos - static_cast<double>(index));
        const float* a = data + index * stride;
        const float* b = data + next * stride;
        const float left = a[0] + (b[0] - a[0]) * t;
        if constexpr (Channels == 1) {
            out[2 * i] += left * gain;
            out[2 * i + 1] += left * gain;
        } else {
            const float right = a[1] + (b[1] - a[1]) * t;
            out[2 * i] += left * gain;
            out[2 * i + 1] += right * gain;
        }
        pos += step;
        ++i;
    };
    while (i < frames) {
        if (pos >= end) {
            if (!loop) {
                position = pos;
                return false;
            }
            // The remainder keeps the overshoot, so a loop stays in step: in a clip of 100 frames,
            // position 100.5 becomes 0.5 rather than 0.
            pos = std::fmod(pos, end);
        }
        // Frames that stay clear of the last one need no end checks; one frame of margin
        // covers the rounding of the running position.
        const auto clear = static_cast<std::int64_t>((static_cast<double>(last) - pos) / step) - 1;
        // With 100 frames, position 90 and step 2, (99 - 90) / 2 gives 4, less 1 leaves a run of
        // 3: positions 90, 92 and 94, all with a next frame to read. Positions 96 and 98 then go
        // one at a time.
        const int run =
            static_cast<int>(std::min<std::int64_t>(frames - i, std::max<std::int64_t>(clear, 0)));
        // Inside a run the position is fixed point, 32.32: one integer add per frame, and the
        // index and the fraction fall out of it without float conversions. A clip at the mix
        // rate steps by exactly 1.0, so its frames still come out exactly.
        auto fixed = static_cast<std::uint64_t>(pos * kFixedOne);
        // A 44100 Hz clip at pitch 1 steps by 0.91875, stored as 3946001203. Rounding is off by at
        // most half a unit per frame, which over a block of 1024 stays far below the one-frame
        // margin.
        const auto fixedStep = static_cast<std::uint64_t>(std::llround(step * kFixedOne));
        float* to = out + 2 * static_cast<std::ptrdiff_t>(i);
        for (int k = 0; k < run; ++k) {
            const auto index = static_cast<std::int64_t>(fixed >> 32);
            // The cast to 32 bits drops the whole frames and keeps the fraction. Just below the
            // next frame, `t` can round up to 1, which simply yields that next frame.
            const float t = static_cast<float>(static_cast<std::uint32_t>(fixed)) * kFixedFraction;
            const float* a = data + index * stride;
            // Reading one frame ahead stays inside the data only because `run` stops short of the
            // last frame.
            const float left = a[0] + (a[stride] - a[0]) * t;
            if constexpr (Channels == 1) {
                to[2 * k] += left * gain;
                to[2 * k + 1] += left * gain;
            } else {
                const float right = a[1] + (a[stride + 1] - a[1]) * t;
                to[2 * k] += left * gain;
                to[2 * k + 1] += right * gain;
            }
            fixed += fixedStep;
        }
        // Skipped for an empty run, so the position is not needlessly cut to 32 bits of fraction.
        if (run > 0) pos = static_cast<double>(fixed) / kFixedOne;
        i += run;
        if (run == 0) {
            const auto index = std::min(static_cast<std::int64_t>(pos), last);
            // Past the last frame a looping clip blends into frame 0, so position 99.5 of 100 is
            // half of each; one that does not loop holds its last frame.
            frame(index, index < last ? index + 1 : (loop ? 0 : index));
        }
    }
    position = pos;
    // A clip that ends exactly with this block is reported now, so its voice does not linger into
    // the next one. A loop may return with the position past the end; the next call wraps it.
    return loop || pos < end;
}

}  // namespace

AudioSource::AudioSource() = default;
AudioSource::~AudioSource() = default;

void AudioSource::SetClip(AudioClip* clip) {
    // Setting the same clip again leaves it playing. A different one ends the main voice only;
    // one-shots carry on.
    if (clip != clip_.Get() && playing_) EndMain();
    clip_ = clip;
}

void AudioSource::SetVolume(float volume) {
    volume_ = Clamped(volume, 0.0f, 1.0f);
}

void AudioSource::SetPitch(float pitch) {
    pitch_ = Clamped(pitch, 0.0f, kMaxPitch);
}

// True means the call was refused and logged. A disabled source is off the mixer's list, so a
// voice started on it would not be rendered.
bool AudioSource::RefuseWhenInactive(const char* operation) const {
    if (Enabled() && GetSceneObject().ActiveInHierarchy()) return false;
    Log::Warning(std::string("AudioSource.") + operation +
                     " was called on a disabled audio source (or one on an inactive object); enable it first",
                 this);
    return true;
}

// The ring takes 128 KiB, so it is made at the first playback and then kept. An empty history_
// therefore means the source has not played yet, which Render and the two analysis calls rely on.
void AudioSource::EnsureHistory() {
    if (!history_.empty()) return;
    history_.assign(static_cast<std::size_t>(AudioMixer::kHistoryFrames * AudioMixer::kChannels), 0.0f);
    oneShots_.reserve(kMaxOneShots);
}

void AudioSource::RecordPlayed(const AudioClip& clip) const {
    Trace::Record("clip-played", Json{{"clip", clip.Path()}, {"object", Name()}, {"length", clip.Length()}});
}

// Restarts from frame 0 even when already playing. paused_ is shared with the one-shots, so
// starting the main voice lets paused ones go on as well.
void AudioSource::StartMain(std::int64_t delayFrames) {
    main_ = Voice{clip_, 0.0, 1.0f};
    playing_ = true;
    delayFrames_ = delayFrames;
    delayedStartPending_ = delayFrames > 0;
    paused_ = false;
    EnsureHistory();
}

void AudioSource::EndMain() {
    playing_ = false;
    delayFrames_ = 0;
    delayedStartPending_ = false;
    main_ = Voice{};
}

void AudioSource::Play() {
    if (RefuseWhenInactive("Play")) return;
    AudioClip* clip = clip_.Get();
    if (clip == nullptr) return;
    StartMain(0);
    RecordPlayed(*clip);
}

void AudioSource::PlayDelayed(float seconds) {
    if (RefuseWhenInactive("PlayDelayed")) return;
    AudioClip* clip = clip_.Get();
    if (clip == nullptr) return;
    // Negative, NaN and infinite delays count as none.
    const double delay = std::isfinite(seconds) ? std::max(0.0, static_cast<double>(seconds)) : 0.0;
    const auto frames = static_cast<std::int64_t>(std::llround(delay * AudioMixer::kSampleRate));
    // Delays that round to no frames, such as 0.00001 s (0.48 of a frame), start at once through
    // Play.
    if (frames == 0) {
        Play();
        return;
    }
    // Not recorded as played yet: Render does that when the delay has run out, so a start stopped
    // before then leaves no record.
    StartMain(frames);
}

void AudioSource::Stop() {
    EndMain();
    oneShots_.clear();
    paused_ = false;
}

void AudioSource::Pause() {
    // With nothing to hold, the flag stays clear.
    if (playing_ || !oneShots_.empty()) paused_ = true;
}

void AudioSource::UnPause() {
    paused_ = false;
}

void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale) {
    if (clip == nullptr) return;
    if (RefuseWhenInactive("PlayOneShot")) return;
    EnsureHistory();
    // New voices are added at the back, so the first is the oldest; it is cut off to make room.
    if (oneShots_.size() >= static_cast<std::size_t>(kMaxOneShots)) oneShots_.erase(oneShots_.begin());
    // The scale has no upper limit here, so a one-shot can be louder than the source's volume.
    oneShots_.push_back(
        Voice{Ref<AudioClip>(clip), 0.0, std::isfinite(volumeScale) ? std::max(0.0f, volumeScale) : 0.0f});
    paused_ = false;
    RecordPlayed(*clip);
}

// A delayed start counts as playing from the moment it is asked for, while its delay still runs.
bool AudioSource::IsPlaying() const {
    if (!Enabled() || !GetSceneObject().ActiveInHierarchy() || paused_) return false;
    return playing_ || !oneShots_.empty();
}

float AudioSource::Time() const {
    const AudioClip* clip = main_.clip.Get();
    if (!playing_ || clip == nullptr) return 0.0f;
    // This is time within the clip, not time elapsed: at pitch 2 it advances two seconds for each
    // second of output.
    return static_cast<float>(main_.position / clip->Frequency());
}

void AudioSource::SetTime(float seconds) {
    const AudioClip* clip = main_.clip.Get();
    if (!playing_ || clip == nullptr || !std::isfinite(seconds)) return;
    const double length = clip->Samples();
    double position = std::max(0.0, static_cast<double>(seconds) * clip->Frequency());
    // Seeking to 2.5 s in a 2 s clip at 48000 Hz gives frame 120000. Looping wraps that to 24000;
    // otherwise it stops at 96000, the end, and the voice finishes the next time it is moved on.
    position = loop_ ? std::fmod(position, length) : std::min(position, length);
    main_.position = position;
}

int AudioSource::TimeSamples() const {
    if (!playing_ || main_.clip.IsAbsent()) return 0;
    return static_cast<int>(main_.position);
}

void AudioSource::SetTimeSamples(int samples) {
    const AudioClip* clip = main_.clip.Get();
    if (clip == nullptr) return;
    SetTime(static_cast<float>(static_cast<double>(samples) / clip->Frequency()));
}

void AudioSource::GetOutputData(float* out, int count, int channel) const {
    if (out == nullptr || count < 1 || count > AudioMixer::kHistoryFrames || channel < 0 ||
        channel >= AudioMixer::kChannels) {
        Log::Warning(
            "AudioSource.GetOutputData needs a buffer, a count of 1..16384 and channel 0 (left) or 1 (right)",
            this);
        return;
    }
    // A source that has not played yet has no ring, and CopyHistory cannot work on an empty one.
    if (history_.empty()) {
        std::fill(out, out + count, 0.0f);
        return;
    }
    detail::CopyHistory(history_, historyHead_, count, channel, out);
}

void AudioSource::GetSpectrumData(float* out, int count, int channel, SpectrumWindow window) const {
    if (!SpectrumAnalyser::IsValidSize(count)) {
        Log::Warning("AudioSource.GetSpectrumData needs a power of two from 64 to 8192 bins, got " +
                         std::to_string(count),
                     this);
        return;
    }
    if (out == nullptr || channel < 0 || channel >= AudioMixer::kChannels) {
        Log::Warning("AudioSource.GetSpectrumData needs a buffer and channel 0 (left) or 1 (right)", this);
        return;
    }
    // The analyser and its scratch window belong to the mixer, so without one the spectrum reads
    // as silence.
    AudioMixer* mixer = AudioMixer::Current();
    if (mixer == nullptr || history_.empty()) {
        std::fill(out, out + count, 0.0f);
        return;
    }
    mixer->AnalyseHistory(history_, historyHead_, count, channel, window, out);
}

void AudioSource::OnEnable() {
    if (AudioMixer* mixer = AudioMixer::Current()) mixer->Add(*this);
    if (playOnAwake_) Play();
}

void AudioSource::OnDisable() {
    Stop();
    if (AudioMixer* mixer = AudioMixer::Current()) mixer->Remove(*this);
    // A disabled source is silent, so what it played before no longer counts as its output.
    std::fill(history_.begin(), history_.end(), 0.0f);
    // Marks the cleared ring as fully silent, so Render can skip this source until it plays again.
    quietFrames_ = AudioMixer::kHistoryFrames;
}

// Overwrites `out` with this source's sound and returns whether the mixer should add it. An early
// false leaves `out` untouched.
bool AudioSource::Render(float* out, int frames, bool waitForClips) {
    const bool hasVoices = playing_ || !oneShots_.empty();
    // After the last voice ends, silence is still written until it has replaced the whole ring, 16
    // blocks of 1024 frames. Stopping sooner would leave old sound in the spectrum.
    if (!hasVoices && (history_.empty() || quietFrames_ >= AudioMixer::kHistoryFrames)) return false;
    std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * AudioMixer::kChannels, 0.0f);
    const bool sounded = hasVoices && !paused_;
    if (sounded) {
        // A muted source still renders at its volume: its output stays there for analysis, it only
        // stays out of the mix.
        const float gain = Clamped(volume_, 0.0f, 1.0f);
        // Clamped again because the registered fields bind straight to volume_ and pitch_, so
        // values can arrive without passing the setters.
        const float pitch = Clamped(pitch_, 0.0f, kMaxPitch);
        auto render = [&](Voice& voice, bool loop, float voiceGain, float* to, int count) {
            const AudioClip* clip = voice.clip.Get();
            if (clip == nullptr || clip->Samples() <= 0) return false;
            // Clip frames per output frame: 44100 Hz at pitch 2 gives 88200 / 48000 = 1.8375.
            const double step = static_cast<double>(clip->Frequency()) * pitch / AudioMixer::kSampleRate;
            if (step <= 0.0) return true;  // pitch 0 holds the voice where it is
            const std::int64_t length = clip->Samples();
            const float* data = waitForClips ? clip->Data() : clip->DecodedData();
            // The flag lives in the voice, so a late clip is logged once per playback, not once
            // per block.
            if (data == nullptr && !voice.lateReported && clip->GetLoadState() == AudioClip::LoadState::Loading) {
                voice.lateReported = true;
                Log::Error("The audio clip '" + clip->Path() + "' was still decoding when '" + Name() +
                               "' had to play it; it sounds silent until it is decoded. Load it earlier",
                           this);
            }
            if (voiceGain == 0.0f || data == nullptr) {
                // Silent, but time still passes for it.
                voice.position += step * count;
                if (voice.position < static_cast<double>(length)) return true;
                if (!loop) return false;
                voice.position = std::fmod(voice.position, static_cast<double>(length));
                return true;
            }
            const int channels = clip->Channels();
            // Mono goes to both sides at full gain. Clips with more than two channels sound their
            // first two as left and right, and the stride steps over the rest.
            return channels == 1 ? RenderFrames<1>(data, length, loop, step, voiceGain,
                                                   voice.position, to, count, 1)
                                 : RenderFrames<2>(data, length, loop, step, voiceGain,
                                                   voice.position, to, count, channels);
        };
        if (playing_) {
            if (main_.clip != clip_) {
                // The clip was changed (or freed) under the playing source: that ends the playback.
                EndMain();
            } else {
                int start = 0;
                // A delay of 1500 frames uses up a first block of 1024 whole; in the second, the
                // remaining 476 put the start at frame 476 and leave 548 frames to render.
                if (delayFrames_ > 0) {
                    const std::int64_t wait = std::min<std::int64_t>(delayFrames_, frames);
                    delayFrames_ -= wait;
                    start = static_cast<int>(wait);
                }
                if (start < frames) {
                    if (delayedStartPending_) {
                        delayedStartPending_ = false;
                        if (const AudioClip* clip = main_.clip.Get()) RecordPlayed(*clip);
                    }
                    if (!render(main_, loop_, gain,
                                out + static_cast<std::ptrdiff_t>(start) * AudioMixer::kChannels,
                                frames - start)) {
                        EndMain();
                    }
                }
            }
        }
        for (Voice& voice : oneShots_) {
            // A finished voice is only marked by dropping its clip, as erasing would upset the
            // loop. The sweep below removes it, along with voices whose clip has been freed.
            if (!render(voice, false, gain * voice.scale, out, frames)) voice.clip.Reset();
        }
        std::erase_if(oneShots_, [](const Voice& voice) { return voice.clip.IsAbsent(); });
    }
    // Written before mute is considered, so a muted source can still be analysed. A paused one
    // records silence.
    if (!history_.empty()) detail::WriteHistory(history_, historyHead_, out, frames);
    quietFrames_ = sounded ? 0 : quietFrames_ + frames;
    return sounded && !mute_;
}

REGISTER_COMPONENT(AudioSource, "AudioSource") {
    type.Doc("Plays clips into the mix: one main clip (Play, PlayDelayed, Stop, Pause) and any number of one-shots overlaid on it (PlayOneShot), all at the source's volume.");
    // The clip is bound directly too, bypassing SetClip; that is why Render compares main_.clip
    // with clip_ in each block.
    type.Field("clip", &AudioSource::clip_)
        .Field("volume", &AudioSource::volume_)
        .Field("pitch", &AudioSource::pitch_)
        .Field("loop", &AudioSource::loop_)
        .Field("playOnAwake", &AudioSource::playOnAwake_)
        .Field("mute", &AudioSource::mute_)
        .Field("spatialBlend", &AudioSource::spatialBlend_)
        .Operation("Play", &AudioSource::Play)
        .Operation("Stop", &AudioSource::Stop)
        .Operation("Pause", &AudioSource::Pause)
        .Operation("UnPause", &AudioSource::UnPause)
        .Operation("PlayDelayed", &AudioSource::PlayDelayed)
        .Operation("PlayOneShot", static_cast<void (AudioSource::*)(AudioClip*)>(&AudioSource::PlayOneShot));
}

}  // namespace engine
