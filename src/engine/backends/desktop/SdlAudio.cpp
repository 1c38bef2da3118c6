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
    splice_.reserve(static_cast<std::size_t>(AudioMixer::kBlockFrames * AudioMixer::kChannels));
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
    constexpr Uint32 kFrameBytes = sizeof(float) * AudioMixer::kChannels;
    constexpr int kChannels = AudioMixer::kChannels;
    const auto ahead = static_cast<int>(SDL_GetQueuedAudioSize(device_) / kFrameBytes);
    int drop = 0;
    if (ahead == 0) {
        if (started_) ++stats_.underruns;
        // At least one frame's worth, so frames slower than the prebuffer (software drawing) do
        // not run it dry again at once.
        const auto prime = static_cast<std::size_t>(std::max(frames, kPrebufferFrames)) * kChannels;
        if (silence_.size() < prime) silence_.resize(prime, 0.0f);
        SDL_QueueAudio(device_, silence_.data(), static_cast<Uint32>(prime * sizeof(float)));
    } else {
        // What waits ahead of this block is how long after its start a Play in this frame is heard.
        const double aheadMs = 1000.0 * ahead / AudioMixer::kSampleRate;
        stats_.maxAheadMs = std::max(stats_.maxAheadMs, aheadMs);
        stats_.sumAheadMs += aheadMs;
        ++stats_.blocks;
        if (ahead > kStallFrames) {
            drop = std::min(frames, ahead - kPrebufferFrames);
            ++stats_.cut;
        } else {
            drop = std::clamp(ahead - kMaxAheadFrames, 0, kSpliceFrames);
            if (drop > 0) ++stats_.spliced;
        }
    }
    if (drop > 0 && frames >= drop + kSpliceFrames) {
        // The first kSpliceFrames frames fade from the block as it was into the block `drop` frames
        // later, and the rest follows from there: no click where the sound was shortened.
        splice_.resize(static_cast<std::size_t>(frames - drop) * kChannels);
        for (int i = 0; i < kSpliceFrames; ++i) {
            const float t = (static_cast<float>(i) + 0.5f) / kSpliceFrames;
            for (int c = 0; c < kChannels; ++c) {
                const float before = samples[i * kChannels + c];
                const float after = samples[(i + drop) * kChannels + c];
                splice_[static_cast<std::size_t>(i * kChannels + c)] = before + (after - before) * t;
            }
        }
        std::copy(samples + static_cast<std::ptrdiff_t>(kSpliceFrames + drop) * kChannels,
                  samples + static_cast<std::ptrdiff_t>(frames) * kChannels,
                  splice_.begin() + kSpliceFrames * kChannels);
        samples = splice_.data();
        frames -= drop;
    } else if (drop > 0) {
        samples += static_cast<std::ptrdiff_t>(std::min(drop, frames)) * kChannels;
        frames -= std::min(drop, frames);
    }
    if (frames > 0) SDL_QueueAudio(device_, samples, static_cast<Uint32>(frames) * kFrameBytes);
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
