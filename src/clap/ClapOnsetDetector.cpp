#include "clap/ClapOnsetDetector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Corvane::Brambleton {
namespace {

constexpr double kBlockSeconds = 0.002;
// Block energy under which nothing is an onset: -80 dB, far below a -36 dBFS clap, above dither.
constexpr double kFloor = 1e-8;
// The background rises toward the high band with a quarter-second time constant.
constexpr double kBackgroundSeconds = 0.25;
// It falls faster than it rises, so that a clap shortly after a loud sound is still heard.
constexpr double kBackgroundFall = 0.05;
// Peak window after the onset, and the tail window that tells a clap from a sustained sound.
constexpr double kPeakSeconds = 0.02;
constexpr double kTailStart = 0.05;
// A clap's peak carries most of its energy above 1 kHz: at least 4 dB more than below 500 Hz.
// Voiced speech, plosives (which the vowel follows at once), kicks and toms do not.
constexpr double kHighOverLow = 2.5;
// A clap with a voice setting in right after it: its tail holds the voice, so an 11.5 dB decay
// suffices when the peak's balance of high over low band is 6 dB brighter than the tail's (the
// voice's own onset keeps its balance; a plosive's burst is weaker than its vowel).
constexpr double kMaskedDecay = 14.125375446227544;  // 11.5 dB
constexpr double kBrighterThanTail = 3.9810717055349722;  // 6 dB
// A candidate that only the much-stronger rule opened, just after a sound that was no clap,
// must be brighter, 7 dB: a plosive right after its syllable rises as much, but sits lower.
constexpr double kBrightAfterRejected = 5.011872336272722;  // 7 dB
// A clap is one or two bursts of a millisecond or two each: its peak block stands out of the
// blocks of its first 20 ms, at least 6 dB above their median. A knock or a tap on the phone
// rings as a tone for those 20 ms, and a voice's glottal pulses fill every block.
constexpr double kSharpPeak = 3.9810717055349722;  // 6 dB
// A peak 12 dB above that median is nothing but a burst: a 10 dB decay then suffices, whatever
// the balance of the tail (a voice that sets in just after such a burst fills its tail).
constexpr double kBurst = 15.848931924611133;  // 12 dB
constexpr double kBurstDecay = 10.0;           // 10 dB
// The background needs this long to settle after a reset before it judges anything.
constexpr double kWarmupSeconds = 0.1;

double FromDb(double db) { return std::pow(10.0, db / 10.0); }

// The median of the peak window's blocks.
template <std::size_t N>
double MedianOf(std::array<double, N> blocks) {
    std::sort(blocks.begin(), blocks.end());
    return N % 2 ? blocks[N / 2] : 0.5 * (blocks[N / 2 - 1] + blocks[N / 2]);
}

// Butterworth (Q = 1/sqrt 2) sections after the audio EQ cookbook.
void Design(double& b0, double& b1, double& b2, double& a1, double& a2, double cutoff, int rate, bool high) {
    const double w = 2.0 * std::numbers::pi * std::min(cutoff, 0.45 * rate) / rate;
    const double alpha = std::sin(w) / std::numbers::sqrt2;
    const double c = std::cos(w);
    const double a0 = 1.0 + alpha;
    if (high) {
        b0 = (1.0 + c) / 2.0 / a0;
        b1 = -(1.0 + c) / a0;
    } else {
        b0 = (1.0 - c) / 2.0 / a0;
        b1 = (1.0 - c) / a0;
    }
    b2 = b0;
    a1 = -2.0 * c / a0;
    a2 = (1.0 - alpha) / a0;
}

std::int64_t BlocksOf(double seconds) { return static_cast<std::int64_t>(std::lround(seconds / kBlockSeconds)); }

}  // namespace

void ClapOnsetDetector::SetSettings(const Settings& settings) {
    settings_ = settings;
    onsetRatio_ = FromDb(settings.onsetDb);
    decayRatio_ = FromDb(settings.decayDb);
    refractoryBlocks_ = std::max<std::int64_t>(BlocksOf(settings.refractorySeconds), 1);
    peakBlocks_ = std::min<std::int64_t>(BlocksOf(kPeakSeconds), kPeakWindowBlocks);
    tailStartBlocks_ = BlocksOf(kTailStart);
    decisionBlocks_ = BlocksOf(kDecisionDelay);
}

void ClapOnsetDetector::Reset(int sampleRate, double startTime) {
    if (decisionBlocks_ == 0) SetSettings(settings_);
    rate_ = std::max(sampleRate, 1000);
    startTime_ = startTime;
    processed_ = 0;
    highPass_ = {};
    lowPass_ = {};
    highCut_ = {};
    Design(highPass_.b0, highPass_.b1, highPass_.b2, highPass_.a1, highPass_.a2, 1000.0, rate_, true);
    Design(highCut_.b0, highCut_.b1, highCut_.b2, highCut_.a1, highCut_.a2, 5000.0, rate_, false);
    Design(lowPass_.b0, lowPass_.b1, lowPass_.b2, lowPass_.a1, lowPass_.a2, 500.0, rate_, false);
    blockLength_ = std::max(1, static_cast<int>(std::lround(kBlockSeconds * rate_)));
    inBlock_ = 0;
    highSum_ = lowSum_ = 0;
    blocks_ = 0;
    background_ = kFloor;
    warmup_ = static_cast<int>(kWarmupSeconds / kBlockSeconds);
    blockedUntil_ = 0;
    candidateBlock_ = -1;
    rejectedUntil_ = 0;
}

void ClapOnsetDetector::OpenCandidate(std::int64_t block, double high, double low) {
    candidateBlock_ = block;
    peakHigh_ = high;
    peakLow_ = low;
    tailSum_ = tailLowSum_ = 0;
    tailBlocks_ = 0;
    peakWindow_.fill(0);
    peakWindow_[0] = high;
    last_.time = startTime_ + static_cast<double>(block * blockLength_) / rate_;
    openedTimes_[static_cast<std::size_t>(opened_ % kOpenedKept)] = last_.time;
    ++opened_;
}

bool ClapOnsetDetector::CloseBlock(double high, double low) {
    const std::int64_t block = blocks_++;
    if (candidateBlock_ >= 0) {
        const std::int64_t candidateBlock = candidateBlock_;
        const std::int64_t age = block - candidateBlock;
        if (age < peakBlocks_) {
            peakWindow_[static_cast<std::size_t>(age)] = high;
            peakHigh_ = std::max(peakHigh_, high);
            peakLow_ = std::max(peakLow_, low);
        } else if (high > 2.0 * peakHigh_ && high > candidateBackground_ * onsetRatio_) {
            // A much stronger onset after the peak (a clap just after a word began; not the clap's own
            // later bursts, which are about as strong as its first): the first candidate
            // could no longer pass as short, so judge the new one in its place.
            OpenCandidate(block, high, low);
            return false;
        } else if (age >= tailStartBlocks_) {
            tailSum_ += high;
            tailLowSum_ += low;
            ++tailBlocks_;
        }
        if (age + 1 < decisionBlocks_) return false;
        const double bg = candidateBackground_;
        const double tail = tailSum_ / std::max(tailBlocks_, 1);
        const double peakExcess = peakHigh_ - bg;
        const double tailExcess = std::max(0.0, tail - bg);
        const bool broadband = peakHigh_ >= (afterRejected_ ? kBrightAfterRejected : kHighOverLow) * peakLow_;
        // The balance of high over low band at the peak against the tail's (cross-multiplied).
        const bool brighterThanTail = peakHigh_ * tailLowSum_ >= kBrighterThanTail * peakLow_ * tailSum_;
        // How far the peak stands out of the candidate's first 20 ms: one or two short bursts, or
        // something that keeps sounding through them (a ringing knock, a voice's pulses).
        const double median = MedianOf(peakWindow_);
        const bool sharp = peakHigh_ >= kSharpPeak * median;
        const bool burst = peakHigh_ >= kBurst * median && tailExcess * kBurstDecay <= peakExcess;
        const bool shortLived = burst || tailExcess * decayRatio_ <= peakExcess || (tailExcess * kMaskedDecay <= peakExcess && brighterThanTail);
        candidateBlock_ = -1;
        // The candidate's peak stays out of the background, but what still sounds of it does go in:
        // otherwise the decaying tail of a clap would itself look like an onset.
        background_ = std::max(bg, tail);
        if (broadband && shortLived && sharp) {
            last_.peakDb = static_cast<float>(10.0 * std::log10(std::max(peakHigh_, kFloor)));
            blockedUntil_ = candidateBlock + refractoryBlocks_;
            return true;
        }
        // A voice's tail now sets the background, which would hide a clap that follows within
        // the next few syllable pulses: one much stronger than the sound just turned down still
        // opens a candidate, against the background from before that sound.
        rejectedPeak_ = peakHigh_;
        rejectedBackground_ = bg;
        rejectedUntil_ = block + decisionBlocks_;
        return false;
    }
    if (warmup_ > 0) {
        --warmup_;
        background_ += (std::max(high, kFloor) - background_) * 0.2;
        return false;
    }
    const bool louder = block < rejectedUntil_ && high > 2.0 * rejectedPeak_ && high > rejectedBackground_ * onsetRatio_;
    const bool onset = block >= blockedUntil_ && high > kFloor && (high > background_ * onsetRatio_ || louder);
    if (onset) {
        afterRejected_ = high <= background_ * onsetRatio_;
        candidateBackground_ = background_;
        OpenCandidate(block, high, low);
        return false;
    }
    // A loud block pulls the background up by at most four times its own level, so the tail of a
    // clap heard during the refractory time does not hide the next clap, while a voice that
    // starts still lifts it by 20 dB within half a second.
    const double level = std::clamp(high, kFloor, 4.0 * background_);
    const double k = kBlockSeconds / (level > background_ ? kBackgroundSeconds : kBackgroundFall);
    background_ += (level - background_) * k;
    return false;
}

}  // namespace Corvane::Brambleton
