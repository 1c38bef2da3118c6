#pragma once
// The mixer: renders every enabled audio source into one output stream, 48 kHz
// stereo float, in step with the engine's real clock.
//
// At the end of each frame (after teardown) it mixes exactly the frames that bring
// the stream to floor(real time x 48000), so the output never drifts from the
// clock however long the run and whatever the frame deltas; a clip played anywhere
// in a frame starts at the first frame of that frame's block. The application
// pause holds every source and streams silence. Nothing limits the sum: values
// beyond +-1 stay as they are (the device backend clips them).
//
// Headless runs keep the stream in memory only as far as spectra need (the last
// 16384 frames, per source and for the whole mix) and write it to a float WAV file
// as it is mixed when asked (`brambleton run --audio-out`); tests can keep all of it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/audio/AudioFile.h"
#include "engine/audio/AudioSpectrum.h"
#include "engine/core/Ref.h"

namespace engine {

class AudioSource;

class AudioMixer final : public EngineModule {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;
    // Frames of recent output kept per source and for the mix: the longest spectrum window.
    static constexpr int kHistoryFrames = 2 * SpectrumAnalyser::kMaxBins;
    // Frames mixed per pass; a frame of the engine takes as many passes as it needs.
    static constexpr int kBlockFrames = 1024;

    struct Options {
        std::filesystem::path outputFile;  // write the stream here (float WAV), when set
        bool keepOutput = false;           // keep the whole stream in memory (tests)
    };

    // Takes over every audio source already enabled.
    AudioMixer();
    explicit AudioMixer(Options options);
    // Completes and closes the output file.
    ~AudioMixer() override;
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // The running engine's mixer; null when there is none.
    static AudioMixer* Current();

    // Whether the output file asked for could be created; `OutputError` says why not.
    bool OutputOk() const { return outputError_.empty(); }
    const std::string& OutputError() const { return outputError_; }

    // Mixes `frames` frames now; the clock-driven mixing then waits until the clock has
    // caught up. For tests, benchmarks and backends that pull sound.
    void Mix(std::int64_t frames);
    // Hands every mixed block (interleaved stereo, `frames` frames) to a sound device as it is
    // mixed; the desktop backend queues it for its speaker.
    using OutputSink = std::function<void(const float* samples, int frames)>;
    void SetOutputSink(OutputSink sink) { sink_ = std::move(sink); }
    // Frames mixed since the mixer was made.
    std::int64_t FramesMixed() const { return framesMixed_; }
    // The whole stream, interleaved stereo, when Options::keepOutput is set.
    const std::vector<float>& KeptOutput() const { return kept_; }

    // Clips decode in the background. With this on (the default, for headless runs) a clip
    // still decoding when it must sound is waited for, so runs repeat exactly. Interactive
    // backends turn it off, so the mix never waits: such a clip sounds silent until its sound
    // is there (its time runs on, so it ends on time), and that fault is logged as an error.
    void SetDeterministic(bool deterministic) { deterministic_ = deterministic; }
    bool IsDeterministic() const { return deterministic_; }

    // The last `count` samples (1..16384) of one channel of the mix, oldest first.
    void GetOutputData(float* out, int count, int channel) const;
    // The spectrum of the mix's current output, like AudioSource::GetSpectrumData.
    void GetSpectrumData(float* out, int count, int channel, SpectrumWindow window);

    void OnFrameEnd() override;
    void OnApplicationPause(bool paused) override;

private:
    friend class AudioSource;
    void Add(AudioSource& source);
    void Remove(AudioSource& source);
    void MixBlock(int frames);
    // The spectrum of the last 2 x `count` frames of one channel of a history ring (the
    // mix's or a source's), through the one analyser and scratch window; main thread only.
    void AnalyseHistory(const std::vector<float>& ring, std::size_t head, int count, int channel,
                        SpectrumWindow window, float* out);

    std::vector<Ref<AudioSource>> sources_;
    std::vector<float> block_;    // the mix of one pass
    std::vector<float> voice_;    // one source's part of it
    std::vector<float> history_;  // last kHistoryFrames frames of the mix
    std::size_t historyHead_ = 0;
    std::vector<float> windowScratch_;  // one spectrum window of one channel
    std::vector<float> kept_;
    bool keep_ = false;
    WavWriter file_;
    std::string outputError_;
    OutputSink sink_;
    std::int64_t framesMixed_ = 0;
    bool paused_ = false;
    bool deterministic_ = true;
    SpectrumAnalyser analyser_;
};

namespace detail {
// Appends `frames` stereo frames to a history ring whose next write goes to frame `head`,
// overwriting the oldest, and moves `head` on.
void WriteHistory(std::vector<float>& ring, std::size_t& head, const float* block, int frames);
// Copies the last `count` frames of one channel out of a stereo history ring whose next
// write goes to frame `head`, oldest first.
void CopyHistory(const std::vector<float>& ring, std::size_t head, int count, int channel, float* out);
}  // namespace detail

}  // namespace engine
