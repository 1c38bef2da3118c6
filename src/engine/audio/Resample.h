#pragma once
// Sample-rate conversion of mono sound with libsoxr, for the microphone's recordings (any
// rate from 1 Hz up). Ratios beyond 128 either way are done in passes of at most 128: the
// cost of one pass grows with its ratio (16 kHz to 1 Hz in one pass takes a hundred times
// longer than in two).

#include <soxr.h>

#include <string>
#include <vector>

namespace engine {

// The quality every conversion uses (libsoxr's high quality, sox's default for `rate`), named
// here so tests can make reference material the same way.
inline constexpr unsigned long kResampleQuality = SOXR_HQ;

// Converts `in`, sampled at `fromRate`, to `toRate`; a copy when the rates are equal. False
// with `error` when the converter fails.
bool ResampleMono(const std::vector<float>& in, int fromRate, int toRate, std::vector<float>& out,
                  std::string& error);

}  // namespace engine
