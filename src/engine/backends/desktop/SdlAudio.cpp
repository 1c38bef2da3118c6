#include "engine/backends/desktop/SdlAudio.h"

#include <algorithm>
#include <cstddef>

#include "engine/audio/AudioMixer.h"

namespace engine {

SdlAudioOutput::~SdlAudioOutput() {
    Close();
}

bool SdlAudioOutput::Open(std::string& error) {
    Close();
    SDL_AudioSpec want{};
    want.freq = AudioMixer::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = AudioMixer::kChannels;
    want.samples = kDeviceFrames;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts whatever the hardware wants, so the queue is the mix itself.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        error = SDL_GetError();
        return false;
    }
    silence_.assign(static_cast<std::size_t>(kPrebufferFrames * AudioMixer::kChannels), 0.0f);
    // The player's longest frame (a quarter of a second) fits without growing it.
    block_.reserve(static_cast<std::size_t>(16 * AudioMixer::kBlockFrames * AudioMixer::kChannels));
    block_.clear();
    started_ = false;
    return true;
}

void SdlAudioOutput::Close() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
}

void SdlAudioOutput::Queue(const float* samples, int frames) {
    if (device_ == 0 || frames <= 0) return;
    block_.insert(block_.end(), samples, samples + static_cast<std::ptrdiff_t>(frames) * AudioMixer::kChannels);
}

void SdlAudioOutput::Submit() {
    constexpr Uint32 kFrameBytes = sizeof(float) * AudioMixer::kChannels;
    constexpr int kChannels = AudioMixer::kChannels;
    int frames = static_cast<int>(block_.size() / kChannels);
    if (device_ == 0 || frames == 0) {
        block_.clear();
        return;
    }
    float* samples = block_.data();
    // The sound waiting ahead of this block: how long after its start a Play in this frame is heard.
    int ahead = static_cast<int>(SDL_GetQueuedAudioSize(device_) / kFrameBytes);
    int drop = 0;
    bool fadeIn = false;
    if (ahead == 0 || ahead > kStallFrames) {
        if (ahead == 0 && started_) ++stats_.underruns;
        if (ahead > 0) {
            // A stall (a long frame mixed at once, or a device far behind the clock): what waits is
            // later than a Play may be heard, so it goes rather than this block, and the queue
            // starts afresh behind the prebuffer at once instead of over many late frames.
            SDL_ClearQueuedAudio(device_);
            ++stats_.cut;
            stats_.cutMs += 1000.0 * ahead / AudioMixer::kSampleRate;
            fadeIn = true;  // after silence, a block that starts loud would click
        }
        // The block itself lasts until the next one arrives; the prebuffer covers a later arrival.
        SDL_QueueAudio(device_, silence_.data(), static_cast<Uint32>(silence_.size() * sizeof(float)));
        ahead = kPrebufferFrames;
    } else if (ahead > kMaxAheadFrames) {
        drop = std::min(ahead - kMaxAheadFrames, std::max(kSpliceFrames, frames / kMaxSpliceShare));
        ++stats_.spliced;
    }
    if (started_) {
        const double aheadMs = 1000.0 * ahead / AudioMixer::kSampleRate;
        stats_.maxAheadMs = std::max(stats_.maxAheadMs, aheadMs);
        stats_.sumAheadMs += aheadMs;
        ++stats_.blocks;
    }
    if (drop > 0 && frames >= drop + kSpliceFrames) {
        // The first kSpliceFrames frames fade from the block as it was into the block `drop` frames
        // later, and the rest follows from there: no click where the sound was shortened.
        for (int i = 0; i < kSpliceFrames; ++i) {
            const float t = (static_cast<float>(i) + 0.5f) / kSpliceFrames;
            for (int c = 0; c < kChannels; ++c) {
                const float before = samples[i * kChannels + c];
                const float after = samples[(i + drop) * kChannels + c];
                samples[i * kChannels + c] = before + (after - before) * t;
            }
        }
        std::copy(samples + static_cast<std::ptrdiff_t>(kSpliceFrames + drop) * kChannels,
                  samples + static_cast<std::ptrdiff_t>(frames) * kChannels,
                  samples + static_cast<std::ptrdiff_t>(kSpliceFrames) * kChannels);
        frames -= drop;
    }
    if (fadeIn) {
        const int fade = std::min(frames, kSpliceFrames);
        for (int i = 0; i < fade; ++i) {
            const float gain = (static_cast<float>(i) + 0.5f) / static_cast<float>(fade);
            for (int c = 0; c < kChannels; ++c) samples[i * kChannels + c] *= gain;
        }
    }
    SDL_QueueAudio(device_, samples, static_cast<Uint32>(frames) * kFrameBytes);
    block_.clear();
    if (!started_) {
        SDL_PauseAudioDevice(device_, 0);
        started_ = true;
    }
}

bool SdlCaptureSource::Open(std::string& error) {
    Close();
    SDL_AudioSpec want{};
    want.freq = AudioMixer::kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 512;
    SDL_AudioSpec have{};
    // The device's own rate is kept; the microphone converts to the rate a recording asks for.
    device_ = SDL_OpenAudioDevice(name_.empty() ? nullptr : name_.c_str(), 1, &want, &have,
                                  SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        error = SDL_GetError();
        return false;
    }
    frequency_ = have.freq;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlCaptureSource::Close() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
}

std::size_t SdlCaptureSource::Read(float* out, std::size_t max) {
    if (device_ == 0 || max == 0) return 0;
    const Uint32 bytes = SDL_DequeueAudio(device_, out, static_cast<Uint32>(max * sizeof(float)));
    return bytes / sizeof(float);
}

std::vector<std::string> SdlCaptureDevices() {
    std::vector<std::string> names;
    const int count = SDL_GetNumAudioDevices(1);
    if (count < 0) {
        names.emplace_back();
        return names;
    }
    for (int i = 0; i < count; ++i) {
        const char* name = SDL_GetAudioDeviceName(i, 1);
        names.emplace_back(name != nullptr ? name : "");
    }
    return names;
}

}  // namespace engine
