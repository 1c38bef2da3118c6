#pragma once
// A clip: sound held in memory as interleaved float samples (-1..1 at full scale),
// loaded from a ".wav", ".ogg" or ".flac" file below the content folder
// (Resources::Load<AudioClip>("Audio/Menu_Italian")) or made in code, like the
// looping buffer the microphone records into.
//
// Positions and lengths are counted in sample frames ("samples"): one frame holds
// one value per channel. Reads and writes wrap at the end of the clip, so a
// looping buffer can be read from any offset without splitting the read.
//
// A clip loaded from the store opens from its file's header: its shape and length
// are known at once, and its sound is decoded on a worker thread. The mixer reads
// only decoded sound (see AudioMixer::SetDeterministic for what happens when it is
// not decoded in time); GetData, SetData and Data wait for the decoding.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioFile.h"
#include "engine/core/Asset.h"

namespace engine {

class AudioClip final : public Asset {
public:
    // A clip holding decoded sound.
    explicit AudioClip(DecodedAudio audio);

    // A silent clip of `lengthSamples` frames for code to fill (SetData). Every clip is held
    // in memory, so `stream` changes nothing. Null, with a warning, when a value is out of
    // range: at least one frame, 1..8 channels, 1..384000 Hz.
    static std::unique_ptr<AudioClip> Create(std::string name, int lengthSamples, int channels, int frequency,
                                             bool stream = false);
    // A clip decoded from the bytes of a sound file; null, with a warning naming `name` and
    // the reason, when the bytes are not a readable WAV, OGG or FLAC file.
    static std::unique_ptr<AudioClip> FromBytes(std::string name, const void* data, std::size_t size);

    // Makes a clip's sound on a worker thread: fills `out` or says why it cannot.
    using Decoder = std::function<bool(DecodedAudio& out, std::string& error, const std::atomic<bool>& cancel)>;
    // A clip of the shape `header` declares (frames must be at least 1) whose sound `decoder`
    // makes in the background; it starts at once.
    AudioClip(const AudioHeader& header, Decoder decoder);
    // Waits for a decoding still running (it is told to stop first).
    ~AudioClip() override;
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    enum class LoadState { Loading, Loaded, Failed };
    // Loading while the worker decodes; Failed (after one warning naming the clip) when the
    // sound turned out unreadable, and the clip then reads as silence.
    LoadState GetLoadState() const;
    // Waits until the decoding has ended; true when the sound is there.
    bool WaitUntilLoaded() const;

    // The last part of its path ("Menu_Italian" for "Audio/Menu_Italian").
    std::string Name() const;
    // Length in seconds.
    float Length() const;
    // Length in sample frames.
    int Samples() const { return samples_; }
    int Channels() const { return channels_; }
    // Sample frames per second.
    int Frequency() const { return frequency_; }

    // Copies `count` values (interleaved, so frames x channels for whole frames) starting at
    // frame `offsetSamples`, wrapping at the end as often as needed; offsets outside the clip
    // wrap too. False, with a warning, for a null `out` or a negative count.
    bool GetData(float* out, int count, int offsetSamples) const;
    // Overwrites `count` values starting at frame `offsetSamples`, wrapping like GetData.
    bool SetData(const float* data, int count, int offsetSamples);

    // All samples, interleaved: Samples() x Channels() values; waits for the decoding. Null
    // for a clip whose sound failed to decode.
    const float* Data() const;
    // The samples when they are decoded, else null at once (the mixer's read).
    const float* DecodedData() const;

private:
    struct Decoding;

    AudioClip(int samples, int channels, int frequency);
    std::size_t WrapOffset(int offsetSamples) const;
    // Takes the worker's result when it is there (or, with `wait`, once it is); main thread.
    void Settle(bool wait) const;

    mutable std::vector<float> data_;
    int samples_ = 0;
    int channels_ = 1;
    int frequency_ = 1;
    mutable std::unique_ptr<Decoding> decoding_;
    mutable bool failed_ = false;
};

}  // namespace engine
