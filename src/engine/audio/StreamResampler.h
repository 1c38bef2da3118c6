#pragma once
// Sample-rate conversion of a mono stream that arrives a block at a time (a live
// microphone), with libsoxr's streaming interface at the quality every other conversion
// uses (kResampleQuality). Devices capture at 8 to 192 kHz and recordings run at 1 Hz and
// up. A recording more than 256 times slower than its device (the start-up check's 1 Hz one)
// keeps the mean of each of its samples' stretch of the device's sound instead; a recording
// more than 256 times faster is refused (the recording then cannot start).

#include <cstdint>

#include <soxr.h>

#include <string>
#include <vector>

namespace engine {

class StreamResampler {
public:
    // A converter from `fromRate` to `toRate` (both > 0); check Ok().
    StreamResampler(int fromRate, int toRate);
    ~StreamResampler();
    StreamResampler(const StreamResampler&) = delete;
    StreamResampler& operator=(const StreamResampler&) = delete;

    // Whether the converter could be made; `Error` says why not.
    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    // Converts `count` samples and appends what comes out to `out` (a copy at equal rates).
    // False, with Error() set, when the conversion fails.
    bool Process(const float* in, std::size_t count, std::vector<float>& out);

private:
    void Average(const float* in, std::size_t count, std::vector<float>& out);

    soxr_t converter_ = nullptr;
    // The averaging path: output sample k is the mean of input samples [k·from/to, (k+1)·from/to).
    bool averaging_ = false;
    std::int64_t fromRate_ = 0;
    std::int64_t toRate_ = 0;
    std::int64_t inputSeen_ = 0;
    std::int64_t outputMade_ = 0;
    double sum_ = 0;
    std::int64_t summed_ = 0;
    double ratio_ = 1.0;
    bool same_ = false;
    bool ok_ = false;
    std::string error_;
    std::vector<float> scratch_;
};

}  // namespace engine
