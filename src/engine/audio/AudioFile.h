#pragma once
// Sound files in and out, through libsndfile: WAV, OGG/Vorbis and FLAC are read
// into interleaved float samples; the mixed output is written as float WAV.
//
// Files come from content and from scenario authors, so reading is defensive:
// a file that cannot be decoded, is cut short of what its header declares, holds
// no samples, or exceeds the limits below is refused with a reason, never a crash.
// Samples that are not finite (possible in float files) read as 0, so one bad
// sample cannot poison a whole mix.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace engine {

// Clips with more channels than this are refused.
inline constexpr int kMaxAudioChannels = 8;
// Sample rates are accepted from 1 Hz up to this.
inline constexpr int kMaxAudioFrequency = 384000;
// At most this many samples (all channels together): 256 MiB of floats.
inline constexpr std::int64_t kMaxAudioSamples = std::int64_t{1} << 26;

// Decoded sound: `samples` holds frames of `channels` interleaved values.
struct DecodedAudio {
    std::vector<float> samples;
    int channels = 0;
    int frequency = 0;

    std::int64_t Frames() const {
        return channels > 0 ? static_cast<std::int64_t>(samples.size()) / channels : 0;
    }
};

// What a sound file's header says: enough to know a clip's shape and length at once.
struct AudioHeader {
    int channels = 0;
    int frequency = 0;
    std::int64_t frames = 0;  // 0 when the header does not say (only decoding tells)
};

// Reads a sound file; false with `error` saying what is wrong with it.
bool DecodeAudioFile(const std::filesystem::path& file, DecodedAudio& out, std::string& error);
// Reads a sound file held in memory; false with `error`. Decoding stops, failing, soon after
// `cancel` (when given) turns true.
bool DecodeAudioBytes(const void* data, std::size_t size, DecodedAudio& out, std::string& error,
                      const std::atomic<bool>* cancel = nullptr);
// Checks a sound file held in memory as far as it can without decoding the sound (its
// structure, channels, rate and declared length) and reads its header; false with `error`.
// A file that passes can still fail to decode later (corrupt sound data).
bool ReadAudioHeader(const void* data, std::size_t size, AudioHeader& out, std::string& error);

// Writes float samples to a WAV file as they come; the header is completed on Close.
class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Creates (or truncates) the file; false with `error` when it cannot be written.
    bool Open(const std::filesystem::path& file, int channels, int frequency, std::string& error);
    bool IsOpen() const { return file_ != nullptr; }
    // Appends `frames` interleaved frames; false once a write failed (the disk is full, say).
    bool Write(const float* samples, std::int64_t frames);
    // Completes the header and closes the file; nothing happens when it is not open.
    void Close();

private:
    void* file_ = nullptr;  // SNDFILE*, kept out of this header
};

}  // namespace engine
