/*
 * Implements sound clips and registers the kind that loads them from files. A clip is filled in at
 * construction or opened from a header while a worker decodes, with Settle as the one place where
 * the worker's result enters the clip. Everything that needs samples calls Settle first, either
 * waiting or only polling. The cached result sits in mutable fields without a lock, so these const
 * reads can still change the clip.
 */
#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>

#include "engine/assets/FileBytes.h"
#include "engine/assets/ResourceStore.h"
#include "engine/core/Worker.h"
#include "engine/log/Log.h"

namespace engine {
namespace {

// Sound files larger than this are refused before they are read into memory.
constexpr std::uintmax_t kMaxClipFileBytes = 512u * 1024u * 1024u;

// A clip file on its way to becoming an asset: decoded whole (a worker of a scene load has
// the time), or only its header read and its bytes kept for the clip's own worker.
struct ClipPayload {
    DecodedAudio decoded;
    AudioHeader header;
    std::shared_ptr<const std::vector<char>> bytes;
};

const std::size_t kAudioClipKind = ResourceStore::RegisterKind(AssetKind{
    "audio clip",
    {".wav", ".ogg", ".flac"},
    [](std::type_index type) { return type == typeid(AudioClip); },
    [](const std::filesystem::path& file, std::string& error) -> AssetPayload {
        auto payload = std::make_shared<ClipPayload>();
        if (!DecodeAudioFile(file, payload->decoded, error)) return nullptr;
        return payload;
    },
    [](const AssetPayload& payload, std::string&) -> std::unique_ptr<Asset> {
        auto& clip = *std::static_pointer_cast<ClipPayload>(payload);
        // Kept bytes mark a payload whose header gave a length but whose sound is still encoded.
        if (clip.bytes != nullptr) {
            // The decoder holds its own share of the bytes, because the payload may be gone while
            // the worker still reads them.
            std::shared_ptr<const std::vector<char>> bytes = clip.bytes;
            return std::make_unique<AudioClip>(
                clip.header, [bytes](DecodedAudio& out, std::string& error, const std::atomic<bool>& cancel) {
                    return DecodeAudioBytes(bytes->data(), bytes->size(), out, error, &cancel);
                });
        }
        // The payload is made for this one asset and dropped after it, so its samples move.
        return std::make_unique<AudioClip>(std::move(clip.decoded));
    },
    // On the main thread only the header is read; a header without a length is decoded here.
    [](const std::filesystem::path& file, std::string& error) -> AssetPayload {
        auto bytes = std::make_shared<std::vector<char>>();
        if (!ReadFileBytes(file, kMaxClipFileBytes, *bytes, error)) return nullptr;
        auto payload = std::make_shared<ClipPayload>();
        if (!ReadAudioHeader(bytes->data(), bytes->size(), payload->header, error)) return nullptr;
        // A clip must know its length from the start, so a header that gives none forces a full
        // decode now. The bytes stay null in the payload, which makes the asset step take the
        // decoded samples.
        if (payload->header.frames == 0) {
            if (!DecodeAudioBytes(bytes->data(), bytes->size(), payload->decoded, error)) return nullptr;
            return payload;
        }
        payload->bytes = std::move(bytes);
        return payload;
    },
});

}  // namespace

// State shared with the worker. The worker fills the sound and the error, and the clip reads them
// only after the future is ready; only the cancel flag is touched by both sides meanwhile.
struct AudioClip::Decoding {
    std::atomic<bool> cancel{false};
    std::future<bool> done;
    DecodedAudio audio;  // written by the worker, read after `done`
    std::string error;
};

// Each value is raised to at least 1, since WrapOffset and Length divide by the length and the
// rate.
AudioClip::AudioClip(const AudioHeader& header, Decoder decoder)
    : samples_(static_cast<int>(std::max<std::int64_t>(header.frames, 1))),
      channels_(std::max(1, header.channels)),
      frequency_(std::max(1, header.frequency)),
      decoding_(std::make_unique<Decoding>()) {
    // The worker keeps a raw pointer, which stays valid because Settle and the destructor both
    // wait for the future before the state is freed.
    Decoding* d = decoding_.get();
    d->done = StartWorker([d, decode = std::move(decoder)] {
        try {
            return decode(d->audio, d->error, d->cancel);
        } catch (const std::exception& e) {
            // A standard exception becomes an ordinary failure, so Settle logs its text instead of
            // having get() throw it again.
            d->error = e.what();
            return false;
        }
    });
}

AudioClip::~AudioClip() {
    if (decoding_ != nullptr) {
        // The flag goes up before the wait, so a decoder that checks it can end early instead of
        // finishing the whole file.
        decoding_->cancel = true;
        decoding_->done.wait();
    }
}

void AudioClip::Settle(bool wait) const {
    if (decoding_ == nullptr) return;
    if (!wait && decoding_->done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    // Moving the state out leaves the member null, which marks the decoding as over. The result is
    // therefore taken once and a failure is logged once.
    const std::unique_ptr<Decoding> d = std::move(decoding_);
    const bool decoded = d->done.get();  // waits, and makes the worker's writes visible here
    std::string error = d->error;
    if (decoded) {
        const std::int64_t frames = d->audio.Frames();
        // Callers may already have used the header's channels and rate, so a mismatch fails the
        // clip rather than changing its shape.
        if (d->audio.channels != channels_ || d->audio.frequency != frequency_) {
            error = "its sound does not match its header";
        } else if (frames < samples_) {
            error = "it is cut short: it declares " + std::to_string(samples_) + " sample frames but holds only " +
                    std::to_string(frames) + "; export the file again";
        } else {
            // The length the header promised is what everyone has been told; a longer decode is cut to it.
            d->audio.samples.resize(static_cast<std::size_t>(samples_) * static_cast<std::size_t>(channels_));
            data_ = std::move(d->audio.samples);
            return;
        }
    }
    failed_ = true;
    Log::Warning("The audio clip at '" + Path() + "' could not be read: " + error, this);
}

AudioClip::LoadState AudioClip::GetLoadState() const {
    Settle(false);
    if (decoding_ != nullptr) return LoadState::Loading;
    return failed_ ? LoadState::Failed : LoadState::Loaded;
}

bool AudioClip::WaitUntilLoaded() const {
    Settle(true);
    return !failed_;
}

const float* AudioClip::Data() const {
    Settle(true);
    return data_.empty() ? nullptr : data_.data();
}

const float* AudioClip::DecodedData() const {
    Settle(false);
    // Null covers both a clip still decoding and a failed one; GetLoadState tells them apart.
    return decoding_ != nullptr || data_.empty() ? nullptr : data_.data();
}

AudioClip::AudioClip(DecodedAudio audio)
    : samples_(static_cast<int>(audio.Frames())),
      channels_(std::max(1, audio.channels)),
      frequency_(std::max(1, audio.frequency)) {
    // The samples move only here, after the initializers have taken the frame count from them.
    data_ = std::move(audio.samples);
}

// The buffer is declared first and so initialized first; its size has to come from the parameters,
// not from the members.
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
        // The product is taken in 64 bits because it can exceed an int: 10000000 frames of 8
        // channels make 80000000 samples and are refused.
        problem = "its frequency must lie in 1..384000 Hz";
    } else if (static_cast<std::int64_t>(lengthSamples) * channels > kMaxAudioSamples) {
        problem = "it would hold more than 67108864 samples; make it shorter";
    }
    if (problem != nullptr) {
        Log::Warning("AudioClip::Create refused '" + name + "': " + problem);
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot call it.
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

// Turns a frame offset into an index into the interleaved values. The second remainder handles
// negative offsets: with 100 stereo frames, -30 becomes 70 and the index 140.
std::size_t AudioClip::WrapOffset(int offsetSamples) const {
    const int wrapped = ((offsetSamples % samples_) + samples_) % samples_;
    return static_cast<std::size_t>(wrapped) * static_cast<std::size_t>(channels_);
}

bool AudioClip::GetData(float* out, int count, int offsetSamples) const {
    if (count < 0 || (out == nullptr && count > 0)) {
        Log::Warning("AudioClip::GetData on '" + Path() + "' needs a buffer and a count of 0 or more", this);
        return false;
    }
    Settle(true);
    // A clip that failed to decode leaves the output untouched and gives no further warning.
    if (data_.empty()) return false;
    std::size_t at = WrapOffset(offsetSamples);
    auto left = static_cast<std::size_t>(count);
    // Copies up to the end of the clip, then goes on from its start. With 200 values, a start at
    // 140 and a count of 300, the passes copy 60, 200 and 40.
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
    // Waiting first keeps a decoding that ends later from replacing the values written here.
    Settle(true);
    if (data_.empty()) return false;
    std::size_t at = WrapOffset(offsetSamples);
    auto left = static_cast<std::size_t>(count);
    // Writing more than the clip holds: only the last pass stays, so skip the earlier ones.
    if (left > data_.size()) {
        // With 200 values, a start at 140 and a count of 500, the first 300 are skipped and the
        // start moves to 440 % 200 = 40, so each remaining value lands where a full write would
        // have left it.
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
