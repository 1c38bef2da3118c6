#pragma once
// Sound material for the audio tests: files written and read with libsndfile, simple
// signals, and the reference for what a recording at another rate should hear.

#include <gtest/gtest.h>
#include <samplerate.h>
#include <sndfile.h>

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
// converted in one libsamplerate call with the engine's converter, independently of the
// engine's own conversion; the signal itself when the rates are equal.
inline std::vector<float> Converted(const std::vector<float>& in, int from, int to) {
    if (from == to) return in;
    const double ratio = static_cast<double>(to) / from;
    std::vector<float> out(static_cast<std::size_t>(std::ceil(static_cast<double>(in.size()) * ratio)) + 16);
    SRC_DATA data{};
    data.data_in = in.data();
    data.data_out = out.data();
    data.input_frames = static_cast<long>(in.size());
    data.output_frames = static_cast<long>(out.size());
    data.end_of_input = 1;
    data.src_ratio = ratio;
    EXPECT_EQ(src_simple(&data, engine::kResampleConverter, 1), 0);
    out.resize(static_cast<std::size_t>(data.output_frames_gen));
    return out;
}

}  // namespace audiotest
