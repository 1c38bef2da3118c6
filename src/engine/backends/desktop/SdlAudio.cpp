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
    auto ahead = static_cast<int>(SDL_GetQueuedAudioSize(device_) / kFrameBytes);
    if (ahead == 0) {
        if (started_) ++stats_.underruns;
        SDL_QueueAudio(device_, silence_.data(), static_cast<Uint32>(silence_.size() * sizeof(float)));
        ahead = kPrebufferFrames;
    } else if (ahead > kMaxAheadFrames) {
        const int skip = std::min(frames, ahead - kPrebufferFrames);
        samples += static_cast<std::ptrdiff_t>(skip) * AudioMixer::kChannels;
        frames -= skip;
        ++stats_.trimmed;
    } else {
        const double aheadMs = 1000.0 * ahead / AudioMixer::kSampleRate;
        stats_.maxAheadMs = std::max(stats_.maxAheadMs, aheadMs);
        stats_.sumAheadMs += aheadMs;
        ++stats_.blocks;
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
