/*
 * Turns a stretch of 2 x bins samples into that many bin amplitudes. Analyse checks its arguments,
 * takes the plan for that size, multiplies the samples by a window, runs the real FFT and scales
 * the result. PlanFor and MakeWindow fill in plans and windows at first need, and the analyser
 * keeps them until it is destroyed. Calls for one size share the plan's input and output buffers,
 * so calls on one analyser must not overlap.
 */
#include "engine/audio/AudioSpectrum.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

namespace engine {

SpectrumAnalyser::~SpectrumAnalyser() {
    for (Plan& plan : plans_) {
        if (plan.fft != nullptr) kiss_fftr_free(plan.fft);
    }
}

bool SpectrumAnalyser::IsValidSize(int bins) {
    // The range test comes first, so the cast to unsigned only sees positive numbers.
    return bins >= kMinBins && bins <= kMaxBins && std::has_single_bit(static_cast<unsigned>(bins));
}

SpectrumAnalyser::Plan& SpectrumAnalyser::PlanFor(int bins) {
    // Needs a size that IsValidSize accepts; the difference of exponents is then 0..7: 64 gives 6
    // - 6 = 0, 1024 gives 10 - 6 = 4, 8192 gives 13 - 6 = 7.
    const int index =
        std::countr_zero(static_cast<unsigned>(bins)) - std::countr_zero(static_cast<unsigned>(kMinBins));
    Plan& plan = plans_[static_cast<std::size_t>(index)];
    if (plan.fft == nullptr) {
        const int size = 2 * bins;
        plan.bins = bins;
        plan.fft = kiss_fftr_alloc(size, 0, nullptr, nullptr);
        plan.input.assign(static_cast<std::size_t>(size), 0.0f);
        // A real FFT of 2 x bins samples yields bins + 1 values; Analyse leaves out the last one,
        // at half the sample rate.
        plan.output.assign(static_cast<std::size_t>(bins + 1), kiss_fft_cpx{0.0f, 0.0f});
    }
    return plan;
}

// Periodic windows (the form meant for spectra): a bin-centred sine falls exactly on the
// window's main lobe, which is what the scaling promises.
void SpectrumAnalyser::MakeWindow(Plan& plan, SpectrumWindow window) {
    const int size = 2 * plan.bins;
    const auto kind = static_cast<std::size_t>(window);
    std::vector<float>& w = plan.windows[kind];
    w.resize(static_cast<std::size_t>(size));
    const double twoPi = 2.0 * std::numbers::pi;
    double sum = 0;
    for (int n = 0; n < size; ++n) {
        const double x = static_cast<double>(n) / size;
        double v = 1.0;
        switch (window) {
            case SpectrumWindow::Rectangular:
                v = 1.0;
                break;
            case SpectrumWindow::Triangle:
                v = 1.0 - std::abs(2.0 * x - 1.0);
                break;
            case SpectrumWindow::Hamming:
                v = 0.54 - 0.46 * std::cos(twoPi * x);
                break;
            case SpectrumWindow::Hann:
                v = 0.5 - 0.5 * std::cos(twoPi * x);
                break;
            case SpectrumWindow::Blackman:
                v = 0.42 - 0.5 * std::cos(twoPi * x) + 0.08 * std::cos(2.0 * twoPi * x);
                break;
            case SpectrumWindow::BlackmanHarris:
                v = 0.35875 - 0.48829 * std::cos(twoPi * x) + 0.14128 * std::cos(2.0 * twoPi * x) -
                    0.01168 * std::cos(3.0 * twoPi * x);
                break;
        }
        w[static_cast<std::size_t>(n)] = static_cast<float>(v);
        sum += v;
    }
    plan.windowSums[kind] = static_cast<float>(sum);
}

bool SpectrumAnalyser::Analyse(const float* samples, int bins, SpectrumWindow window, float* out) {
    if (!IsValidSize(bins) || samples == nullptr || out == nullptr) return false;
    const auto kind = static_cast<std::size_t>(window);
    // A negative enum value becomes a huge index in the cast, so this one test refuses it too.
    if (kind >= kWindowKinds) return false;
    Plan& plan = PlanFor(bins);
    if (plan.windows[kind].empty()) MakeWindow(plan, window);
    const float* w = plan.windows[kind].data();
    float* input = plan.input.data();
    const int size = 2 * bins;
    for (int n = 0; n < size; ++n)
        input[n] = samples[n] * w[n];
    kiss_fftr(plan.fft, input, plan.output.data());
    const float scale = 2.0f / plan.windowSums[kind];
    const kiss_fft_cpx* x = plan.output.data();
    for (int k = 0; k < bins; ++k) {
        // A centred sine of amplitude A splits between two mirrored bins, each A x sum / 2, hence
        // the factor 2. Bin 0 has no mirror: a constant 0.5 under a rectangular window of 128
        // gives 64, and 64 x 0.5 x 2/128 is 0.5 again.
        const float magnitude =
            std::sqrt(x[k].r * x[k].r + x[k].i * x[k].i) * (k == 0 ? 0.5f * scale : scale);
        out[k] = std::min(magnitude, 1.0f);
    }
    return true;
}

}  // namespace engine
