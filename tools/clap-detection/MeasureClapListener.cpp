// Runs the clap listener's rule over one sound file and compares what it hears with where the
// claps are: prints one Markdown table row. tools/clap-detection/measure-clap-listener makes
// the material and calls it once per file (docs/CLAP_DETECTION.md, "The clap listener").
//
// Usage: measure_clap_listener [--trigger] NAME FILE [CLAP_TIMES_FILE]
//   CLAP_TIMES_FILE holds the onset of every clap in FILE, in seconds, one a line; without it
//   the file has no clap and everything heard is false.
//   --trigger measures the loudness trigger's rule instead (MicrophoneTrigger, its default
//   threshold 0.8): at 60 frames per second, every frame in which a recorded sample reaches it
//   counts, at the frame's end.

#include <sndfile.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "clap/ClapOnsetDetector.h"

using Corvane::Brambleton::ClapOnsetDetector;

int main(int argc, char** argv) {
    const bool trigger = argc > 1 && std::string(argv[1]) == "--trigger";
    if (trigger) {
        --argc;
        ++argv;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: measure_clap_listener [--trigger] NAME FILE [CLAP_TIMES_FILE]\n");
        return 2;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(argv[2], SFM_READ, &info);
    if (file == nullptr) {
        std::fprintf(stderr, "measure_clap_listener: cannot read %s: %s\n", argv[2], sf_strerror(nullptr));
        return 1;
    }
    std::vector<float> frames(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    std::vector<float> mono(static_cast<std::size_t>(info.frames));
    for (std::size_t i = 0; i < mono.size(); ++i) {
        float sum = 0;
        for (int c = 0; c < info.channels; ++c) sum += frames[i * static_cast<std::size_t>(info.channels) + static_cast<std::size_t>(c)];
        mono[i] = sum / static_cast<float>(info.channels);
    }
    std::vector<double> claps;
    if (argc > 3) {
        std::ifstream times(argv[3]);
        for (double t = 0; times >> t;) claps.push_back(t);
    }

    std::vector<double> heard;
    // From a detection's time to the moment it counts.
    double countDelay = ClapOnsetDetector::kDecisionDelay;
    if (trigger) {
        // The trigger compares signed samples, so only positive peaks count; a frame is 1/60 s.
        constexpr float kThreshold = 0.8f;
        countDelay = 0;
        for (long long frame = 0;; ++frame) {
            const auto from = static_cast<std::size_t>(frame * info.samplerate / 60);
            const auto to = std::min(mono.size(), static_cast<std::size_t>((frame + 1) * info.samplerate / 60));
            if (from >= mono.size()) break;
            if (std::any_of(mono.begin() + static_cast<std::ptrdiff_t>(from), mono.begin() + static_cast<std::ptrdiff_t>(to),
                            [](float v) { return v >= kThreshold; })) {
                heard.push_back(static_cast<double>(to) / info.samplerate);
            }
        }
    } else {
        ClapOnsetDetector detector;
        detector.Reset(info.samplerate);
        detector.Process(mono.data(), static_cast<int>(mono.size()),
                         [&heard](const ClapOnsetDetector::Onset& onset) { heard.push_back(onset.time); });
    }

    // A detection belongs to the clap whose onset it follows most closely, from 20 ms before (a
    // candidate that speech opened just before the clap takes the clap into its 20 ms peak, and
    // is judged on it) to 60 ms after.
    std::vector<int> perClap(claps.size(), 0);
    int falseCount = 0;
    double delaySum = 0, delayMax = 0;
    int delays = 0;
    for (double h : heard) {
        int best = -1;
        for (std::size_t c = 0; c < claps.size(); ++c) {
            if (h >= claps[c] - 0.02 && h <= claps[c] + 0.06 && (best < 0 || claps[c] > claps[static_cast<std::size_t>(best)])) best = static_cast<int>(c);
        }
        if (best < 0) {
            ++falseCount;
            continue;
        }
        if (perClap[static_cast<std::size_t>(best)]++ == 0) {
            // Counted when the decision is due: the onset plus the decision delay.
            const double delay = h + countDelay - claps[static_cast<std::size_t>(best)];
            delaySum += delay;
            delayMax = std::max(delayMax, delay);
            ++delays;
        }
    }
    const int detected = static_cast<int>(std::count_if(perClap.begin(), perClap.end(), [](int n) { return n > 0; }));
    const int doubled = static_cast<int>(std::count_if(perClap.begin(), perClap.end(), [](int n) { return n > 1; }));
    const double minutes = static_cast<double>(info.frames) / info.samplerate / 60.0;
    if (claps.empty()) {
        std::printf("| %s | %d | — | — | — | %d | %.1f | — |\n", argv[1], info.samplerate, falseCount, falseCount / minutes);
    } else {
        std::printf("| %s | %d | %d of %zu (%.0f %%) | %zu | %d | %d | %.1f | %.0f / %.0f ms |\n", argv[1], info.samplerate, detected,
                    claps.size(), 100.0 * detected / static_cast<double>(claps.size()), claps.size() - static_cast<std::size_t>(detected), doubled,
                    falseCount, falseCount / minutes, delays ? 1000 * delaySum / delays : 0.0, 1000 * delayMax);
    }
    return 0;
}
