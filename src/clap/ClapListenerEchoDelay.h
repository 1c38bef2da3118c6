#pragma once
// How late the microphone hears the app's own sound on this device (speaker, capture and
// driver latency), measured while the app plays: every onset the microphone hears is paired
// with each onset of the mix up to kLongest before it, and each pair votes for its lag. Pairs
// of the same sound agree on one lag; chance pairs of unrelated onsets spread over all of them.
// Once one lag clearly leads, and holds a pair for a good share of all the mix's onsets, it is
// the delay: a child who claps back at the raccoon's claps, always a little later, pairs only
// with those few, never with the narration's many onsets. Old votes fade, so a changed device
// is followed.
//
// Fixed size, nothing allocates.

#include <array>
#include <optional>

namespace Corvane::Brambleton {

class EchoDelayMeter {
public:
    // Lags looked at: a little below 0 (onsets are placed on a 2 ms grid) up to kLongest.
    static constexpr double kEarliest = -0.02;
    static constexpr double kLongest = 0.4;
    static constexpr double kBin = 0.004;

    // Forgets every vote.
    void Clear();
    // An onset of the mix (each one once).
    void Played() { ++played_; }
    // A microphone onset at `heard` and an onset of the mix at `played`, on the same clock.
    void Pair(double heard, double played);
    // Weighs the votes cast since the last call (once per microphone onset, not per pair).
    void Settle();
    // The measured delay, once the votes agree on one.
    std::optional<double> Delay() const { return delay_; }

private:
    static constexpr int kBins = static_cast<int>((kLongest - kEarliest) / kBin) + 1;

    std::array<float, kBins> votes_{};
    float played_ = 0;  // the mix's onsets, fading with the votes
    std::optional<double> delay_;
};

}  // namespace Corvane::Brambleton
