// Cost of `brambleton check` on the bundled story: every file read, decoded and built, every
// reference resolved; and on a language table of 100,000 keys, whose rows the check reads one by
// one. docs/PERFORMANCE.md lists the target (under 1 s each) and the figures.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/check/ContentCheck.h"
#include "support/TempContent.h"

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

// A story's table grown large: 100,000 keys in two languages (about 5 MB), and the template
// that names it.
struct LargeTable : testsupport::TempContent {
    static constexpr int kKeys = 100000;
    LargeTable() {
        std::string table = "KEY,English,Italian\n";
        for (int i = 0; i < kKeys; ++i) {
            const std::string n = std::to_string(i);
            table += "S" + n + "_TEXT,\"Look, the bear found honey number " + n + "!\",L'orso ha trovato il miele " + n +
                     "\n";
        }
        Write("Localization/Language.csv", table);
        Write("Prefabs/LocalizationSystem.prefab.json",
              R"({ "name": "LocalizationSystem", "components": [ { "type": "Corvane.Utilities.Localization.LocalizationSystem",
                  "dictionaryFileName": "Localization/Language", "defaultLanguage": "English" } ] })");
    }
};

void BM_CheckLargeTable(benchmark::State& state) {
    const LargeTable content;
    std::size_t files = 0;
    std::size_t mistakes = 0;
    for (auto _ : state) {
        std::vector<engine::ContentMistake> found;
        std::string error;
        if (!engine::ContentCheck::Run(content.Root(), found, files, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        mistakes = found.size();
    }
    state.counters["keys"] = LargeTable::kKeys;
    state.counters["mistakes"] = static_cast<double>(mistakes);
}
BENCHMARK(BM_CheckLargeTable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
