#include "engine/audio/Resample.h"

#include <cmath>

namespace engine {
namespace {

// Largest ratio of one pass; libsamplerate allows 256.
constexpr double kMaxStepRatio = 128.0;

bool Pass(const std::vector<float>& in, double ratio, std::vector<float>& out, std::string& error) {
    out.assign(static_cast<std::size_t>(std::ceil(static_cast<double>(in.size()) * ratio)) + 16, 0.0f);
    if (in.empty()) {
        out.clear();
        return true;
    }
    SRC_DATA data{};
    data.data_in = in.data();
    data.data_out = out.data();
    data.input_frames = static_cast<long>(in.size());
    data.output_frames = static_cast<long>(out.size());
    data.end_of_input = 1;
    data.src_ratio = ratio;
    const int result = src_simple(&data, kResampleConverter, 1);
    if (result != 0) {
        error = std::string("the sample rate conversion failed: ") + src_strerror(result);
        return false;
    }
    out.resize(static_cast<std::size_t>(data.output_frames_gen));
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
    std::vector<float> current = in;
    double rate = fromRate;
    for (;;) {
        double ratio = toRate / rate;
        const bool last = ratio >= 1.0 / kMaxStepRatio && ratio <= kMaxStepRatio;
        if (!last) ratio = ratio < 1.0 ? 1.0 / kMaxStepRatio : kMaxStepRatio;
        std::vector<float> next;
        if (!Pass(current, ratio, next, error)) return false;
        if (last) {
            out = std::move(next);
            return true;
        }
        current = std::move(next);
        rate *= ratio;
    }
}

}  // namespace engine
