// Cost of `brambleton check` on the bundled story: every file read, decoded and built, every
// reference resolved. docs/PERFORMANCE.md lists the target (under 1 s) and the figures.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/check/ContentCheck.h"

namespace {

void BM_CheckBundledContent(benchmark::State& state) {
    const std::filesystem::path content = std::filesystem::path(BRAMBLETON_SOURCE_DIR) / "content";
    std::size_t files = 0;
    std::size_t mistakes = 0;
    for (auto _ : state) {
        std::vector<engine::ContentMistake> found;
        std::string error;
        if (!engine::ContentCheck::Run(content, found, files, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        mistakes = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.counters["files"] = static_cast<double>(files);
    state.counters["mistakes"] = static_cast<double>(mistakes);
}
BENCHMARK(BM_CheckBundledContent)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
