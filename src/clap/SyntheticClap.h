#pragma once
// A hand clap made from numbers, for tests, measurements and benchmarks, shaped after recorded
// hand claps: a burst of noise between about 0.7 and 5 kHz that rises within 0.3 ms, holds for
// about a millisecond and is gone (20 dB down) 2 ms later, and a second burst as short and
// nearly as strong 12 ms after the first (two palms rarely meet in one instant), over the
// hands' faint ringing, 22 dB down and fading over 20 ms. Its peak sample is scaled to `peak`
// (negative: the first half-wave points down).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace Corvane::Brambleton {

// One meeting of the palms, at t = 0: a 0.3 ms rise, a millisecond's hold, then a fast fall.
inline double Burst(double t) {
    if (t < 0) return 0;
    if (t < 0.0003) return t / 0.0003;
    if (t < 0.0013) return 1;
    return std::exp(-(t - 0.0013) / 0.0008);
}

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
        const double x = noise * (Burst(t) + 0.9 * Burst(t - 0.012) + 0.08 * std::exp(-t / 0.008));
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
