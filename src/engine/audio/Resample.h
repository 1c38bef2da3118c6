#pragma once
// Sample-rate conversion of mono sound with libsamplerate, for the microphone's
// recordings (any rate from 1 Hz up). libsamplerate takes ratios up to 256 either
// way per pass; larger ones are done in several passes of at most 128.

#include <samplerate.h>

#include <string>
#include <vector>

namespace engine {

// The converter every conversion uses (libsamplerate's medium-quality sinc), named here so
// tests can make reference material the same way.
inline constexpr int kResampleConverter = SRC_SINC_MEDIUM_QUALITY;

// Converts `in`, sampled at `fromRate`, to `toRate`; a copy when the rates are equal. False
// with `error` when the converter fails.
bool ResampleMono(const std::vector<float>& in, int fromRate, int toRate, std::vector<float>& out,
                  std::string& error);

}  // namespace engine
