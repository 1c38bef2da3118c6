#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cstring>

#include "engine/assets/ResourceStore.h"
#include "engine/log/Log.h"

namespace engine {
namespace {

const std::size_t kAudioClipKind = ResourceStore::RegisterKind(AssetKind{
    "audio clip",
    {".wav", ".ogg", ".flac"},
    [](std::type_index type) { return type == typeid(AudioClip); },
    [](const std::filesystem::path& file, std::string& error) -> AssetPayload {
        auto audio = std::make_shared<DecodedAudio>();
        if (!DecodeAudioFile(file, *audio, error)) return nullptr;
        return audio;
    },
    [](const AssetPayload& payload, std::string&) -> std::unique_ptr<Asset> {
        // The payload is made for this one asset and dropped after it, so its samples move.
        return std::make_unique<AudioClip>(std::move(*std::static_pointer_cast<DecodedAudio>(payload)));
    },
});

}  // namespace

AudioClip::AudioClip(DecodedAudio audio)
    : samples_(static_cast<int>(audio.Frames())),
      channels_(std::max(1, audio.channels)),
      frequency_(std::max(1, audio.frequency)) {
    data_ = std::move(audio.samples);
}

AudioClip::AudioClip(int samples, int channels, int frequency)
    : data_(static_cast<std::size_t>(samples) * static_cast<std::size_t>(channels), 0.0f),
      samples_(samples),
      channels_(channels),
      frequency_(frequency) {}

std::unique_ptr<AudioClip> AudioClip::Create(std::string name, int lengthSamples, int channels, int frequency,
                                             bool /*stream*/) {
    const char* problem = nullptr;
    if (lengthSamples < 1) {
        problem = "its length must be at least one sample";
    } else if (channels < 1 || channels > kMaxAudioChannels) {
        problem = "it needs 1 to 8 channels";
    } else if (frequency < 1 || frequency > kMaxAudioFrequency) {
        problem = "its frequency must lie in 1..384000 Hz";
    } else if (static_cast<std::int64_t>(lengthSamples) * channels > kMaxAudioSamples) {
        problem = "it would hold more than 67108864 samples; make it shorter";
    }
    if (problem != nullptr) {
        Log::Warning("AudioClip::Create refused '" + name + "': " + problem);
        return nullptr;
    }
    std::unique_ptr<AudioClip> clip(new AudioClip(lengthSamples, channels, frequency));
    clip->SetPath(std::move(name));
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::FromBytes(std::string name, const void* data, std::size_t size) {
    DecodedAudio audio;
    std::string error;
    if (!DecodeAudioBytes(data, size, audio, error)) {
        Log::Warning("The audio clip '" + name + "' could not be read: " + error);
        return nullptr;
    }
    auto clip = std::make_unique<AudioClip>(std::move(audio));
    clip->SetPath(std::move(name));
    return clip;
}

std::string AudioClip::Name() const {
    const std::string& path = Path();
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

float AudioClip::Length() const {
    return static_cast<float>(static_cast<double>(samples_) / frequency_);
}

std::size_t AudioClip::WrapOffset(int offsetSamples) const {
    const int wrapped = ((offsetSamples % samples_) + samples_) % samples_;
    return static_cast<std::size_t>(wrapped) * static_cast<std::size_t>(channels_);
}

bool AudioClip::GetData(float* out, int count, int offsetSamples) const {
    if (count < 0 || (out == nullptr && count > 0)) {
        Log::Warning("AudioClip::GetData on '" + Path() + "' needs a buffer and a count of 0 or more", this);
        return false;
    }
    if (data_.empty()) return false;
    std::size_t at = WrapOffset(offsetSamples);
    auto left = static_cast<std::size_t>(count);
    while (left > 0) {
        const std::size_t n = std::min(left, data_.size() - at);
        std::memcpy(out, data_.data() + at, n * sizeof(float));
        out += n;
        left -= n;
        at = 0;
    }
    return true;
}

bool AudioClip::SetData(const float* data, int count, int offsetSamples) {
    if (count < 0 || (data == nullptr && count > 0)) {
        Log::Warning("AudioClip::SetData on '" + Path() + "' needs samples and a count of 0 or more", this);
        return false;
    }
    if (data_.empty()) return false;
    std::size_t at = WrapOffset(offsetSamples);
    auto left = static_cast<std::size_t>(count);
    // Writing more than the clip holds: only the last pass stays, so skip the earlier ones.
    if (left > data_.size()) {
        const std::size_t skip = left - data_.size();
        data += skip;
        at = (at + skip) % data_.size();
        left = data_.size();
    }
    while (left > 0) {
        const std::size_t n = std::min(left, data_.size() - at);
        std::memcpy(data_.data() + at, data, n * sizeof(float));
        data += n;
        left -= n;
        at = 0;
    }
    return true;
}

}  // namespace engine
