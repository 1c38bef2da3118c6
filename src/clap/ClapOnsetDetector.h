#pragma once
// The signal side of the clap listener: a streaming onset detector made for hand claps.
//
// Every sample goes through a 1–5 kHz band-pass (the clap's band, and one that every microphone
// rate from 16 kHz up holds whole, so the decision does not change with the rate) and a 500 Hz
// low-pass (second-order sections designed for the current rate) and is squared into 2 ms blocks,
// so polarity does not matter and the block grid is the same length of time at every rate. A
// block whose high-band energy jumps `onsetDb` above the tracked background opens a candidate.
// 80 ms later the candidate is judged on its shape: at its peak the high band must carry at
// least 4 dB more than the low band (voiced speech, plosives with their vowel, kicks and toms
// sit low), and what is left of it 50–80 ms after the onset must have decayed `decayDb` below
// the peak, both measured as excess over the background (vowels, sustained notes and
// sibilants keep sounding), and the peak must stand out of the first 20 ms: a clap is one or
// two bursts of a millisecond or two, while a knock on the phone rings as a tone and a voice's
// pulses fill every block. When a voice sets in just after the clap, its sound fills that
// tail: a smaller decay then suffices if the peak was clearly brighter than what follows it
// (the clap's spectrum, not the voice's), or if it was nothing but a burst. Every ratio is
// taken against the background, so a clap at -30 dBFS counts as well as one at 0 dBFS. While a
// candidate is judged no other one opens, unless a much stronger onset follows it (also in the
// 80 ms after one turned down, when it must be brighter), and after a clap none opens for the
// refractory time, which is what turns a clap's few bursts into one event.
//
// Nothing here allocates; a rate change resets the state.

#include <array>
#include <cstdint>

namespace Corvane::Brambleton {

class ClapOnsetDetector {
public:
    struct Settings {
        float onsetDb = 14;            // rise of the high band over the background that opens a candidate
        float decayDb = 16;            // fall of the high band from the peak to the tail that a clap needs
        float refractorySeconds = 0.1f;  // no new onset this soon after a clap's
    };
    // What an accepted onset reports: its time in seconds on the detector's own clock.
    struct Onset {
        double time = 0;
        float peakDb = 0;  // high-band peak block energy, dB below full scale
    };

    // Sets the rate and clears everything heard so far; the clock restarts at `startTime`.
    void Reset(int sampleRate, double startTime = 0);
    // Moves the clock so that the next sample is at `time`, keeping everything heard: for a
    // recording that starts over at the same rate after a short gap.
    void Resync(double time) { startTime_ = time - static_cast<double>(processed_) / rate_; }
    void SetSettings(const Settings& settings);
    const Settings& GetSettings() const { return settings_; }
    int SampleRate() const { return rate_; }
    // Time of the next sample to be processed.
    double Clock() const { return static_cast<double>(processed_) / rate_ + startTime_; }

    // Whether a candidate is being judged, and the time of its onset.
    bool HasCandidate() const { return candidateBlock_ >= 0; }
    double CandidateTime() const { return last_.time; }

    // Feeds samples; `onOnset(const Onset&)` runs for each accepted one, 80 ms after its onset.
    template <class F>
    void Process(const float* samples, int count, F&& onOnset) {
        for (int i = 0; i < count; ++i) {
            if (Push(samples[i])) onOnset(last_);
        }
    }

    // Seconds between an onset and its report.
    static constexpr double kDecisionDelay = 0.08;

    // Every onset that opened a candidate, clap or not, in a ring of the most recent ones: what
    // lines the microphone up with the app's own output. The count only grows, across resets.
    static constexpr int kOpenedKept = 16;
    long long OpenedCount() const { return opened_; }
    // Time of onset number `index` (valid for the last kOpenedKept of OpenedCount()).
    double OpenedTime(long long index) const { return openedTimes_[static_cast<std::size_t>(index % kOpenedKept)]; }

private:
    struct Biquad {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0, z1 = 0, z2 = 0;
        double Run(double x) {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }
    };
    // Processes one sample; true when it completes the judgement of an accepted onset. Inline:
    // it runs for every sample, the block's judgement only every 2 ms.
    bool Push(float sample) {
        const double high = highCut_.Run(highPass_.Run(sample));
        const double low = lowPass_.Run(sample);
        ++processed_;
        highSum_ += high * high;
        lowSum_ += low * low;
        if (++inBlock_ < blockLength_) return false;
        const double n = inBlock_;
        const bool accepted = CloseBlock(highSum_ / n, lowSum_ / n);
        inBlock_ = 0;
        highSum_ = lowSum_ = 0;
        return accepted;
    }
    // Closes a 2 ms block; true when a candidate was accepted.
    bool CloseBlock(double high, double low);
    // Starts judging a candidate whose onset is `block`, against the background already set.
    void OpenCandidate(std::int64_t block, double high, double low);

    Settings settings_;
    // The settings and time windows in the units the per-block test uses, worked out once.
    double onsetRatio_ = 0, decayRatio_ = 0;
    std::int64_t peakBlocks_ = 0, tailStartBlocks_ = 0, decisionBlocks_ = 0, refractoryBlocks_ = 0;
    int rate_ = 22000;
    double startTime_ = 0;
    std::int64_t processed_ = 0;
    Biquad highPass_, highCut_, lowPass_;
    int blockLength_ = 44;
    int inBlock_ = 0;
    double highSum_ = 0, lowSum_ = 0;
    std::int64_t blocks_ = 0;      // blocks closed so far
    double background_ = 0;        // tracked high-band block energy
    int warmup_ = 0;               // blocks left before the background can be trusted
    std::int64_t blockedUntil_ = 0;  // first block that may open a candidate
    // The open candidate, when candidateBlock_ >= 0.
    std::int64_t candidateBlock_ = -1;
    double candidateBackground_ = 0, peakHigh_ = 0, peakLow_ = 0, tailSum_ = 0, tailLowSum_ = 0;
    // The high band of every block in the candidate's first 20 ms.
    static constexpr int kPeakWindowBlocks = 10;
    std::array<double, kPeakWindowBlocks> peakWindow_{};
    int tailBlocks_ = 0;
    // The last candidate turned down: a much stronger onset soon after it still opens one.
    double rejectedPeak_ = 0, rejectedBackground_ = 0;
    std::int64_t rejectedUntil_ = 0;
    bool afterRejected_ = false;  // the open candidate was opened by the much-stronger rule
    Onset last_;
    std::array<double, kOpenedKept> openedTimes_{};
    long long opened_ = 0;
};

}  // namespace Corvane::Brambleton
