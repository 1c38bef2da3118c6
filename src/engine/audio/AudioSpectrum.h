#pragma once
// The spectrum of a stretch of sound, as game code reads it from a source's output.
//
// N bins (a power of two, 64..8192) come from a real FFT (KissFFT) of the last 2N
// samples of one channel, multiplied by a window. Bin k is centred on
// k x sampleRate / (2N) Hz, so the bins cover 0 Hz up to just below half the
// sample rate (at the mixer's 48 kHz and N = 1024: 23.4 Hz per bin).
//
// Scaling, pinned by tests: each bin holds an amplitude, |X[k]| x 2 / sum(window)
// (bin 0, the constant part, without the factor 2), clamped to 0..1. So a sine of
// amplitude A centred on bin k reads A in bin k whatever the window, a full-scale
// sine reads 1, and silence reads 0 everywhere. With the Blackman window a centred
// sine also shows in the two bins on each side (0.595 and 0.095 of its amplitude)
// and nowhere else, and white noise of RMS s spreads evenly over all bins at a
// level (RMS over bins) of about 2.6 x s / sqrt(2N): 0.034 for full-scale uniform
// noise at N = 1024.

#include <array>
#include <vector>

#include <kiss_fftr.h>

namespace engine {

enum class SpectrumWindow { Rectangular, Triangle, Hamming, Hann, Blackman, BlackmanHarris };

class SpectrumAnalyser {
public:
    static constexpr int kMinBins = 64;
    static constexpr int kMaxBins = 8192;

    SpectrumAnalyser() = default;
    ~SpectrumAnalyser();
    SpectrumAnalyser(const SpectrumAnalyser&) = delete;
    SpectrumAnalyser& operator=(const SpectrumAnalyser&) = delete;

    // Whether `bins` is a power of two in 64..8192.
    static bool IsValidSize(int bins);

    // Writes the magnitudes of `bins` bins to `out`, from the 2 x bins samples at `samples`
    // (oldest first). False, writing nothing, for a size IsValidSize refuses. The first call
    // for a size prepares it; later ones do not allocate.
    bool Analyse(const float* samples, int bins, SpectrumWindow window, float* out);

private:
    static constexpr int kWindowKinds = 6;
    struct Plan {
        int bins = 0;
        kiss_fftr_cfg fft = nullptr;
        std::vector<float> input;
        std::vector<kiss_fft_cpx> output;
        std::array<std::vector<float>, kWindowKinds> windows;  // made on first use
        std::array<float, kWindowKinds> windowSums{};
    };
    Plan& PlanFor(int bins);
    static void MakeWindow(Plan& plan, SpectrumWindow window);

    std::array<Plan, 8> plans_;  // one per size, 64 << index
};

}  // namespace engine
