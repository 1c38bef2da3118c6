/*
 * Converts a whole mono buffer at once, splitting extreme rate changes into a chain of one-shot
 * libsoxr passes. ResampleMono chooses where each pass ends and feeds its output to the next,
 * while Pass runs one conversion and trims the result. The caller's buffer is assigned after the
 * last pass succeeds, so a failed pass leaves it as it was.
 */
#include "engine/audio/Resample.h"

#include <cmath>

namespace engine {
namespace {

// Largest ratio of one pass.
constexpr double kMaxStepRatio = 128.0;

bool Pass(const std::vector<float>& in, double fromRate, double toRate, std::vector<float>& out,
          std::string& error) {
    if (in.empty()) {
        out.clear();
        return true;
    }
    // The expected length rounded up, with 16 samples to spare: 48000 samples from 48 kHz to 16
    // kHz get room for 16016, later cut to the number made.
    out.resize(static_cast<std::size_t>(std::ceil(static_cast<double>(in.size()) * toRate / fromRate)) + 16);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(kResampleQuality, 0);
    // One thread: a mono signal gains nothing from more, and the result never depends on them.
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    std::size_t used = 0;
    std::size_t made = 0;
    const soxr_error_t failure = soxr_oneshot(fromRate, toRate, 1, in.data(), in.size(), &used, out.data(),
                                              out.size(), &made, &io, &quality, &runtime);
    if (failure != nullptr) {
        error = std::string("the sample rate conversion failed: ") + failure;
        return false;
    }
    out.resize(made);
    return true;
}

}  // namespace

bool ResampleMono(const std::vector<float>& in, int fromRate, int toRate, std::vector<float>& out,
                  std::string& error) {
    if (fromRate <= 0 || toRate <= 0) {
        error = "sample rates must be positive";
        return false;
    }
    if (fromRate == toRate) {
        out = in;
        return true;
    }
    const std::vector<float>* current = &in;
    std::vector<float> next;
    double rate = fromRate;
    for (;;) {
        const double ratio = toRate / rate;
        const bool last = ratio >= 1.0 / kMaxStepRatio && ratio <= kMaxStepRatio;
        // From 48000 Hz to 1 Hz the passes end at 375 Hz, about 2.93 Hz and then exactly 1 Hz.
        const double stepRate = last ? toRate : rate * (ratio < 1.0 ? 1.0 / kMaxStepRatio : kMaxStepRatio);
        std::vector<float> made;
        if (!Pass(*current, rate, stepRate, made, error)) return false;
        if (last) {
            out = std::move(made);
            return true;
        }
        next = std::move(made);
        current = &next;
        rate = stepRate;
    }
}

}  // namespace engine
