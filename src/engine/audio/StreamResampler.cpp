#include "engine/audio/StreamResampler.h"

#include <cmath>

#include "engine/audio/Resample.h"

namespace engine {

StreamResampler::StreamResampler(int fromRate, int toRate) {
    if (fromRate <= 0 || toRate <= 0) {
        error_ = "sample rates must be positive";
        return;
    }
    same_ = fromRate == toRate;
    ratio_ = static_cast<double>(toRate) / fromRate;
    if (same_) {
        ok_ = true;
        return;
    }
    if (ratio_ < 1.0 / 256.0) {
        // Beyond what the filter takes: nothing a listener could hear is left at such a rate,
        // and the mean of each stretch is what a very slow recording holds.
        averaging_ = true;
        fromRate_ = fromRate;
        toRate_ = toRate;
        ok_ = true;
        return;
    }
    if (ratio_ > 256.0) {
        error_ = "a live microphone at " + std::to_string(fromRate) + " Hz cannot be recorded at " +
                 std::to_string(toRate) + " Hz (at most 256 times faster)";
        return;
    }
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(kResampleQuality, 0);
    // One thread, as for files: Debian builds libsoxr with OpenMP, whose threads a block this small only
    // slows.
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t failure = nullptr;
    converter_ = soxr_create(fromRate, toRate, 1, &failure, &io, &quality, &runtime);
    if (converter_ == nullptr || failure != nullptr) {
        error_ =
            std::string("the sample rate converter cannot be made: ") + (failure != nullptr ? failure : "");
        return;
    }
    ok_ = true;
}

StreamResampler::~StreamResampler() {
    if (converter_ != nullptr) soxr_delete(converter_);
}

bool StreamResampler::Process(const float* in, std::size_t count, std::vector<float>& out) {
    if (!ok_) return false;
    if (same_) {
        out.insert(out.end(), in, in + count);
        return true;
    }
    if (averaging_) {
        Average(in, count, out);
        return true;
    }
    // libsoxr holds samples back for its filter; it takes all the input when given room enough.
    scratch_.resize(static_cast<std::size_t>(std::ceil(static_cast<double>(count) * ratio_)) + 256);
    std::size_t used = 0;
    std::size_t made = 0;
    const soxr_error_t failure =
        soxr_process(converter_, in, count, &used, scratch_.data(), scratch_.size(), &made);
    if (failure != nullptr) {
        error_ = std::string("the sample rate conversion failed: ") + failure;
        ok_ = false;
        return false;
    }
    out.insert(out.end(), scratch_.begin(), scratch_.begin() + static_cast<std::ptrdiff_t>(made));
    return true;
}

void StreamResampler::Average(const float* in, std::size_t count, std::vector<float>& out) {
    std::int64_t end = (outputMade_ + 1) * fromRate_ / toRate_;  // first input of the next stretch
    for (std::size_t i = 0; i < count; ++i) {
        sum_ += in[i];
        ++summed_;
        if (++inputSeen_ < end) continue;
        out.push_back(static_cast<float>(sum_ / static_cast<double>(summed_)));
        sum_ = 0;
        summed_ = 0;
        ++outputMade_;
        end = (outputMade_ + 1) * fromRate_ / toRate_;
    }
}

}  // namespace engine
