#pragma once
// Sound material for the audio tests: files written and read with libsndfile, simple
// signals, and the reference for what a recording at another rate should hear.

#include <gtest/gtest.h>
#include <sndfile.h>
#include <soxr.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

#include "engine/audio/Resample.h"

namespace audiotest {

// Writes interleaved samples as a sound file of the given libsndfile format; false when
// libsndfile refuses.
inline bool WriteSound(const std::filesystem::path& file, const std::vector<float>& samples, int channels,
                       int rate, int format) {
    std::filesystem::create_directories(file.parent_path());
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = rate;
    info.format = format;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    if (out == nullptr) return false;
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    const bool ok = sf_writef_float(out, samples.data(), frames) == frames;
    sf_close(out);
    return ok;
}

// Reads a whole sound file as interleaved floats; empty when it cannot be read.
inline std::vector<float> ReadSound(const std::filesystem::path& file, int& channels, int& rate) {
    SF_INFO info{};
    SNDFILE* in = sf_open(file.c_str(), SFM_READ, &info);
    if (in == nullptr) return {};
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_float(in, samples.data(), info.frames);
    sf_close(in);
    samples.resize(static_cast<std::size_t>(got * info.channels));
    channels = info.channels;
    rate = info.samplerate;
    return samples;
}

// A mono sine of `frames` samples.
inline std::vector<float> Sine(int frames, double frequency, int rate, float amplitude = 1.0f) {
    std::vector<float> out(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        out[static_cast<std::size_t>(i)] =
            amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * i / rate));
    }
    return out;
}

// Mono values 0, 1/n, 2/n, ...: every sample tells where it came from.
inline std::vector<float> Ramp(int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<float>(i) / static_cast<float>(frames);
    return out;
}

// What a recording at `to` Hz should hear of a mono signal at `from` Hz: the whole signal
// converted in one libsoxr call at the engine's quality, independently of the engine's own
// conversion; the signal itself when the rates are equal.
inline std::vector<float> Converted(const std::vector<float>& in, int from, int to) {
    if (from == to) return in;
    std::vector<float> out(static_cast<std::size_t>(std::ceil(static_cast<double>(in.size()) * to / from)) +
                           16);
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(engine::kResampleQuality, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    std::size_t used = 0;
    std::size_t made = 0;
    EXPECT_EQ(soxr_oneshot(from, to, 1, in.data(), in.size(), &used, out.data(), out.size(), &made, &io,
                           &quality, &runtime),
              nullptr);
    out.resize(made);
    return out;
}

}  // namespace audiotest
