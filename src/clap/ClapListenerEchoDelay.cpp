#include "clap/ClapListenerEchoDelay.h"

#include <algorithm>
#include <cmath>

namespace Corvane::Brambleton {
namespace {

// Votes the leading lag (with its neighbours) needs, and how far it must lead every lag that
// is not its neighbour, before it counts.
constexpr float kVotesNeeded = 5;
constexpr float kLead = 3;
// Share of the mix's onsets that the leading lag must have paired.
constexpr float kShare = 0.3f;
// When the leading lag holds this many votes, all votes halve: old pairs weigh less than new.
constexpr float kFadeAt = 40;

}  // namespace

void EchoDelayMeter::Clear() {
    votes_.fill(0);
    played_ = 0;
    delay_.reset();
}

void EchoDelayMeter::Pair(double heard, double played) {
    const double lag = heard - played;
    if (lag < kEarliest || lag > kLongest) return;
    const int bin = std::clamp(static_cast<int>(std::lround((lag - kEarliest) / kBin)), 0, kBins - 1);
    votes_[static_cast<std::size_t>(bin)] += 1;
}

void EchoDelayMeter::Settle() {
    // The lag with the most votes, counting its two neighbours (a lag between two bins splits its votes).
    const auto around = [this](int i) {
        float sum = votes_[static_cast<std::size_t>(i)];
        if (i > 0) sum += votes_[static_cast<std::size_t>(i - 1)];
        if (i + 1 < kBins) sum += votes_[static_cast<std::size_t>(i + 1)];
        return sum;
    };
    int best = 0;
    for (int i = 1; i < kBins; ++i) {
        if (around(i) > around(best)) best = i;
    }
    float rival = 0;
    for (int i = 0; i < kBins; ++i) {
        if (std::abs(i - best) > 2) rival = std::max(rival, votes_[static_cast<std::size_t>(i)]);
    }
    const float lead = around(best);
    if (lead >= kVotesNeeded && lead >= kLead * std::max(rival, 1.0f) && lead >= kShare * played_) {
        double weighted = 0;
        for (int i = std::max(best - 1, 0); i <= std::min(best + 1, kBins - 1); ++i) {
            weighted += votes_[static_cast<std::size_t>(i)] * (kEarliest + i * kBin);
        }
        delay_ = std::max(0.0, weighted / lead);
    }
    if (votes_[static_cast<std::size_t>(best)] >= kFadeAt) {
        for (float& v : votes_)
            v *= 0.5f;
        played_ *= 0.5f;
    }
}

}  // namespace Corvane::Brambleton
