// Feeds arbitrary bytes as a scenario file and runs it for a few frames against the story
// content, as `brambleton run` would: device set-up, stored settings, the start scene and
// every timeline action that falls in those frames (inputs, scene loads, settings, calls,
// clicks, expectations). A run may pass, fail or refuse to start, but never crash, leak or
// hang. The run is cut to a few frames so one input costs milliseconds, not the whole story.
//
// The content folder is the repository's content/ (set at build time); BRAMBLETON_FUZZ_CONTENT
// names another one.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/backends/headless/Scenario.h"
#include "engine/backends/headless/ScenarioRun.h"
#include "support/FuzzSupport.h"

namespace {

// Frames each accepted scenario runs for, at most (its own delta, so up to this many seconds).
constexpr int kFrames = 12;

std::filesystem::path ContentFolder() {
    if (const char* chosen = std::getenv("BRAMBLETON_FUZZ_CONTENT")) return chosen;
    return BRAMBLETON_CONTENT_DIR;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::QuietLog();

    const engine::Json document = fuzzsupport::ParseInput(data, size);
    if (document.is_discarded()) return 0;
    engine::Scenario scenario;
    std::string error;
    if (!engine::ParseScenario(document, "fuzz.json", scenario, error)) {
        fuzzsupport::ExpectReason(error, "a refused scenario must say why");
        return 0;
    }
    // Cut to the first frames; the steps after the cut go too, as they would never run.
    const double cut = kFrames * scenario.delta;
    scenario.duration = scenario.duration > 0 ? std::min(scenario.duration, cut) : cut;
    std::erase_if(scenario.timeline,
                  [&](const engine::ScenarioStep& step) { return step.at > scenario.duration; });

    engine::RunOptions options;
    options.content = ContentFolder();
    std::ostringstream out;
    std::ostringstream err;
    {
        engine::ScenarioRun run(std::move(scenario), options);
        const int code = run.Run(out, err);
        if (code < 0 || code > 2) fuzzsupport::Fail("a run must end with 0, 1 or 2");
        if (code == 2 && err.str().empty()) fuzzsupport::Fail("a run that cannot start must say why");
    }
    if (std::getenv("BRAMBLETON_FUZZ_LOG") != nullptr)
        std::fprintf(stderr, "%s%s", out.str().c_str(), err.str().c_str());
    return 0;
}
