#pragma once
// A hand clap made from numbers, for tests, measurements and benchmarks: a burst of noise
// between about 0.7 and 5 kHz with a sub-millisecond attack and a 6 ms decay, with a second,
// weaker burst 8 ms later (two palms rarely meet in one instant). Its peak sample is scaled
// to `peak` (negative: the first half-wave points down).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace Corvane::Brambleton {

inline std::vector<float> SyntheticClap(int rate, float peak, std::uint32_t seed = 1) {
    const int length = rate * 60 / 1000;
    std::vector<float> out(static_cast<std::size_t>(length));
    const double hp = std::exp(-2.0 * std::numbers::pi * 700.0 / rate);
    const double lp = std::exp(-2.0 * std::numbers::pi * 5000.0 / rate);
    double hpIn = 0, hpOut = 0, lpOut = 0;
    std::uint32_t state = seed * 2654435761u + 1u;
    float largest = 0;
    for (int i = 0; i < length; ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = static_cast<double>(state >> 8) / 8388608.0 - 1.0;
        const double t = static_cast<double>(i) / rate;
        const double first = std::min(1.0, t / 0.0005) * std::exp(-t / 0.006);
        const double second = t < 0.008 ? 0.0 : 0.6 * std::exp(-(t - 0.008) / 0.006);
        const double x = noise * (first + second);
        hpOut = hp * (hpOut + x - hpIn);
        hpIn = x;
        lpOut = (1.0 - lp) * hpOut + lp * lpOut;
        out[static_cast<std::size_t>(i)] = static_cast<float>(lpOut);
        largest = std::max(largest, std::abs(out[static_cast<std::size_t>(i)]));
    }
    // The sign of the first clear half-wave decides the polarity.
    float firstSign = 1;
    for (float v : out) {
        if (std::abs(v) > 0.3f * largest) {
            firstSign = v > 0 ? 1.0f : -1.0f;
            break;
        }
    }
    const float scale = largest > 0 ? peak / largest * firstSign : 0;
    for (float& v : out) v *= scale;
    return out;
}

// Adds `sound` into `track` from sample `at` on, growing nothing: what lies past the end is cut.
inline void MixInto(std::vector<float>& track, const std::vector<float>& sound, std::size_t at, float gain = 1) {
    for (std::size_t i = 0; i < sound.size() && at + i < track.size(); ++i) track[at + i] += gain * sound[i];
}

}  // namespace Corvane::Brambleton
