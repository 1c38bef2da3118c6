#include "engine/audio/AudioFile.h"
#include "engine/assets/FileBytes.h"

#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

namespace engine {
namespace {

// Files larger than this are refused before they are read into memory.
constexpr std::uintmax_t kMaxFileBytes = 512u * 1024u * 1024u;
// Frames read per libsndfile call.
constexpr sf_count_t kChunkFrames = 4096;

// libsndfile's virtual I/O over bytes in memory. Every file is decoded through it, so the
// fuzz target exercises exactly what content loading runs.
struct MemoryFile {
    const unsigned char* data;
    sf_count_t size;
    sf_count_t position;
};

sf_count_t MemoryLength(void* user) {
    return static_cast<MemoryFile*>(user)->size;
}

sf_count_t MemorySeek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    sf_count_t base = 0;
    if (whence == SEEK_CUR) base = file->position;
    if (whence == SEEK_END) base = file->size;
    if (offset > 0 && base > std::numeric_limits<sf_count_t>::max() - offset) return -1;
    const sf_count_t target = base + offset;
    if (target < 0) return -1;
    file->position = std::min(target, file->size);
    return file->position;
}

sf_count_t MemoryRead(void* destination, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    if (count <= 0) return 0;
    const sf_count_t available = file->size - file->position;
    const sf_count_t n = std::min(count, available);
    if (n <= 0) return 0;
    std::memcpy(destination, file->data + file->position, static_cast<std::size_t>(n));
    file->position += n;
    return n;
}

sf_count_t MemoryWrite(const void*, sf_count_t, void*) {
    return 0;
}

sf_count_t MemoryTell(void* user) {
    return static_cast<MemoryFile*>(user)->position;
}

std::uint32_t ReadLittle32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// libsndfile shortens the data of a cut-off WAV file to what is there and says nothing, so
// the RIFF chunks are walked here: a "data" chunk that runs past the end of the file means
// the file was cut short. Returns the declared and present byte counts when it was.
bool WavDataCutShort(const unsigned char* bytes, std::size_t size, std::uint64_t& declared,
                     std::uint64_t& present) {
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return false;
    std::size_t offset = 12;
    while (offset + 8 <= size) {
        const std::uint64_t chunk = ReadLittle32(bytes + offset + 4);
        const std::size_t body = offset + 8;
        if (std::memcmp(bytes + offset, "data", 4) == 0) {
            if (body + chunk > size) {
                declared = chunk;
                present = size - body;
                return true;
            }
            return false;
        }
        const std::uint64_t next = body + chunk + (chunk & 1u);
        if (next > size) return false;
        offset = static_cast<std::size_t>(next);
    }
    return false;
}

// An Ogg stream is a chain of pages; one that runs past the end of the data, or a chain
// whose last page does not close the stream, means the file was cut short. Checked before
// libsndfile sees the stream: it reports such files only as malformed, and leaks decoder
// state on the way. Returns false (not cut) for data that is not Ogg or not page-aligned,
// which libsndfile then judges.
bool OggCutShort(const unsigned char* bytes, std::size_t size) {
    constexpr std::size_t kPageHeader = 27;
    if (size < 4 || std::memcmp(bytes, "OggS", 4) != 0) return false;
    std::size_t offset = 0;
    bool closed = false;
    while (offset < size) {
        if (offset + kPageHeader > size) return true;
        if (std::memcmp(bytes + offset, "OggS", 4) != 0) return false;
        const bool endOfStream = (bytes[offset + 5] & 0x04u) != 0;
        const std::size_t segments = bytes[offset + 26];
        if (offset + kPageHeader + segments > size) return true;
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i)
            body += bytes[offset + kPageHeader + i];
        const std::size_t next = offset + kPageHeader + segments + body;
        if (next > size) return true;
        closed = endOfStream;
        offset = next;
    }
    return !closed;
}

// An open libsndfile reader over bytes in memory whose header passed every check that
// needs no decoding: the structure of Ogg and WAV files, the channels and the rate.
class CheckedReader {
public:
    CheckedReader(const void* data, std::size_t size)
        : memory_{static_cast<const unsigned char*>(data), static_cast<sf_count_t>(size), 0} {}
    ~CheckedReader() {
        if (file_ != nullptr) sf_close(file_);
    }
    CheckedReader(const CheckedReader&) = delete;
    CheckedReader& operator=(const CheckedReader&) = delete;

    bool Open(std::string& error) {
        const auto size = static_cast<std::size_t>(memory_.size);
        if (size == 0) {
            error = "the file is empty";
            return false;
        }
        const unsigned char* bytes = memory_.data;
        if (OggCutShort(bytes, size)) {
            error = "it is cut short: its last Ogg page is missing or incomplete; export the file again";
            return false;
        }
        file_ = sf_open_virtual(&io_, SFM_READ, &info_, &memory_);
        if (file_ == nullptr) {
            error = std::string("it is not a sound file this engine reads (WAV, OGG/Vorbis or FLAC): ") +
                    sf_strerror(nullptr);
            return false;
        }
        if (info_.channels < 1 || info_.channels > kMaxAudioChannels) {
            error = "it has " + std::to_string(info_.channels) + " channels; at most " +
                    std::to_string(kMaxAudioChannels) + " are supported, so mix it down";
            return false;
        }
        if (info_.samplerate < 1 || info_.samplerate > kMaxAudioFrequency) {
            error = "its sample rate " + std::to_string(info_.samplerate) + " Hz lies outside 1.." +
                    std::to_string(kMaxAudioFrequency) + " Hz";
            return false;
        }
        std::uint64_t declaredBytes = 0;
        std::uint64_t presentBytes = 0;
        if (WavDataCutShort(bytes, size, declaredBytes, presentBytes)) {
            error = "it is cut short: its sound data should be " + std::to_string(declaredBytes) +
                    " bytes but only " + std::to_string(presentBytes) + " are there; export the file again";
            return false;
        }
        return true;
    }

    SNDFILE* File() const { return file_; }
    const SF_INFO& Info() const { return info_; }
    // The frames the header declares; 0 when it does not say.
    std::int64_t DeclaredFrames() const {
        return info_.frames > 0 && info_.frames < SF_COUNT_MAX ? static_cast<std::int64_t>(info_.frames) : 0;
    }

private:
    MemoryFile memory_;
    SF_VIRTUAL_IO io_{MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};
    SF_INFO info_{};
    SNDFILE* file_ = nullptr;
};

std::int64_t ReadLittle64(const unsigned char* p) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(ReadLittle32(p)) |
                                     (static_cast<std::uint64_t>(ReadLittle32(p + 4)) << 32));
}

// The header of an Ogg Vorbis stream read straight from its pages, without opening a
// decoder (libsndfile's open sets up the whole codec and costs most of a millisecond): the
// identification header gives the channels and the rate, the last page's granule position
// the length in frames. False for anything else (another codec, chained or multiplexed
// streams, a stream that is not closed), which the full open then judges; a length that
// decoding does not confirm fails the clip then.
bool ReadVorbisHeader(const unsigned char* bytes, std::size_t size, AudioHeader& out) {
    constexpr std::size_t kPageHeader = 27;
    if (size < kPageHeader || std::memcmp(bytes, "OggS", 4) != 0) return false;
    const std::uint32_t serial = ReadLittle32(bytes + 14);
    std::size_t offset = 0;
    std::int64_t lastGranule = -1;
    bool first = true;
    bool closed = false;
    while (offset + kPageHeader <= size) {
        const unsigned char* page = bytes + offset;
        if (std::memcmp(page, "OggS", 4) != 0 || ReadLittle32(page + 14) != serial) return false;
        const std::size_t segments = page[26];
        if (offset + kPageHeader + segments > size) return false;
        std::size_t body = 0;
        for (std::size_t i = 0; i < segments; ++i)
            body += page[kPageHeader + i];
        const unsigned char* packet = page + kPageHeader + segments;
        if (offset + kPageHeader + segments + body > size) return false;
        if (first) {
            // The identification header: type 1, "vorbis", version 0, channels, rate.
            if ((page[5] & 0x02u) == 0 || body < 16 || packet[0] != 1 || std::memcmp(packet + 1, "vorbis", 6) != 0 ||
                ReadLittle32(packet + 7) != 0) {
                return false;
            }
            out.channels = packet[11];
            out.frequency = static_cast<int>(ReadLittle32(packet + 12));
            first = false;
        }
        const std::int64_t granule = ReadLittle64(page + 6);
        if (granule != -1) lastGranule = granule;
        closed = (page[5] & 0x04u) != 0;
        offset += kPageHeader + segments + body;
    }
    if (offset != size || !closed || lastGranule <= 0) return false;
    out.frames = lastGranule;
    return out.channels >= 1 && out.channels <= kMaxAudioChannels && out.frequency >= 1 &&
           out.frequency <= kMaxAudioFrequency;
}

std::string TooLong() {
    return "it is longer than a clip may be (" + std::to_string(kMaxAudioSamples) +
           " samples over all channels); shorten or split it";
}

}  // namespace

bool ReadAudioHeader(const void* data, std::size_t size, AudioHeader& out, std::string& error) {
    out = AudioHeader{};
    if (ReadVorbisHeader(static_cast<const unsigned char*>(data), size, out)) {
        if (out.frames <= kMaxAudioSamples / out.channels) return true;
        error = TooLong();
        return false;
    }
    out = AudioHeader{};
    CheckedReader reader(data, size);
    if (!reader.Open(error)) return false;
    const SF_INFO& info = reader.Info();
    if (reader.DeclaredFrames() > kMaxAudioSamples / info.channels) {
        error = TooLong();
        return false;
    }
    out.channels = info.channels;
    out.frequency = info.samplerate;
    out.frames = reader.DeclaredFrames();
    return true;
}

bool DecodeAudioBytes(const void* data, std::size_t size, DecodedAudio& out, std::string& error,
                      const std::atomic<bool>* cancel) {
    out = DecodedAudio{};
    CheckedReader reader(data, size);
    if (!reader.Open(error)) return false;
    SNDFILE* file = reader.File();
    const SF_INFO& info = reader.Info();

    // The header's frame count is not trusted for the allocation: a corrupt header can claim
    // anything. Memory grows with what actually decodes, up to the limit.
    const auto channels = static_cast<std::int64_t>(info.channels);
    const std::int64_t maxFrames = kMaxAudioSamples / channels;
    std::vector<float> samples;
    samples.reserve(
        static_cast<std::size_t>(std::clamp<sf_count_t>(info.frames, 0, kChunkFrames * 64) * channels));
    std::int64_t frames = 0;
    // One frame beyond the limit is read to tell a file of exactly the limit from a longer one.
    while (frames <= maxFrames) {
        if (cancel != nullptr && cancel->load(std::memory_order_relaxed)) {
            error = "its decoding was cancelled";
            return false;
        }
        const std::int64_t want = std::min<std::int64_t>(kChunkFrames, maxFrames + 1 - frames);
        samples.resize(static_cast<std::size_t>((frames + want) * channels));
        const sf_count_t got = sf_readf_float(file, samples.data() + frames * channels, want);
        if (got <= 0) break;
        frames += got;
        if (got < want && sf_error(file) != SF_ERR_NO_ERROR) break;
    }
    if (frames > maxFrames) {
        error = TooLong();
        return false;
    }
    samples.resize(static_cast<std::size_t>(frames * channels));
    // A decoder that loses its way before the declared end usually means the file was cut.
    const std::int64_t declared = reader.DeclaredFrames();
    if (declared > 0 && frames < declared) {
        error = "it is cut short: it declares " + std::to_string(declared) + " sample frames but holds only " +
                std::to_string(frames) + "; export the file again";
        return false;
    }
    if (sf_error(file) != SF_ERR_NO_ERROR) {
        error = std::string("its sound data cannot be decoded: ") + sf_strerror(file);
        return false;
    }
    if (frames == 0) {
        error = "it holds no sound";
        return false;
    }
    for (float& s : samples) {
        if (!std::isfinite(s)) s = 0.0f;
    }
    samples.shrink_to_fit();
    out.samples = std::move(samples);
    out.channels = info.channels;
    out.frequency = info.samplerate;
    return true;
}

bool DecodeAudioFile(const std::filesystem::path& file, DecodedAudio& out, std::string& error) {
    std::vector<char> bytes;
    if (!ReadFileBytes(file, kMaxFileBytes, bytes, error)) return false;
    return DecodeAudioBytes(bytes.data(), bytes.size(), out, error);
}

WavWriter::~WavWriter() {
    Close();
}

bool WavWriter::Open(const std::filesystem::path& file, int channels, int frequency, std::string& error) {
    Close();
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = frequency;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* handle = sf_open(file.c_str(), SFM_WRITE, &info);
    if (handle == nullptr) {
        error = std::string(sf_strerror(nullptr));
        return false;
    }
    file_ = handle;
    return true;
}

bool WavWriter::Write(const float* samples, std::int64_t frames) {
    if (file_ == nullptr) return false;
    if (frames <= 0) return true;
    return sf_writef_float(static_cast<SNDFILE*>(file_), samples, frames) == frames;
}

void WavWriter::Close() {
    if (file_ == nullptr) return;
    sf_close(static_cast<SNDFILE*>(file_));
    file_ = nullptr;
}

}  // namespace engine
