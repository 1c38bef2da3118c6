// Frame times of the whole story, played headlessly as `play-the-story.json` plays it: every
// scene change (the end of the fade to black, the load, the first frames of the new scene)
// must stay under 4 ms a frame, or a headset shows a judder. docs/PERFORMANCE.md has the
// figures.
//
// Frames are paced in real time, as a headset's display paces them, so the scene loader's
// worker and the clips' decoding get the wall time they would get on a device; one run takes
// the scenario's 82.5 s. For the same trace as a file: `brambleton run
// content/Scenarios/play-the-story.json --real-time --frame-times frames.csv`.
//
// Reported per run: the longest frame of each scene change (counters named after the scene
// loaded, with the frame's number), the longest of them all (the benchmark's time), the most
// main-thread CPU time any frame of a scene change took (what a machine busy with other
// programs does not inflate), the longest frame outside scene changes and the median frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "engine/backends/headless/FrameTimes.h"
#include "engine/backends/headless/Scenario.h"
#include "engine/backends/headless/ScenarioRun.h"
#include "engine/log/Log.h"

namespace {

using benchmark::Counter;

void BM_StoryFrameTimes(benchmark::State& state) {
    const std::string content = BRAMBLETON_CONTENT_DIR;
    engine::Log::SetTerminalLevel(engine::LogLevel::Error);
    for (auto _ : state) {
        engine::Scenario scenario;
        std::string error;
        if (!engine::LoadScenario(content + "/Scenarios/play-the-story.json", scenario, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        engine::FrameTimes frames(true);
        engine::RunOptions options;
        options.content = content;
        options.observer = &frames;
        std::ostringstream out;
        std::ostringstream err;
        int code = 0;
        {
            engine::ScenarioRun run(std::move(scenario), std::move(options));
            code = run.Run(out, err);
        }
        if (code != 0) {
            state.SkipWithError(("the story did not play through: " + err.str()).c_str());
            return;
        }
        const std::vector<engine::FrameTimes::SceneChange> changes = frames.SceneChanges();
        double longestChange = 0;
        double mostCpu = 0;
        for (const engine::FrameTimes::SceneChange& change : changes) {
            state.counters[change.scene + "_ms"] = Counter(change.longestMilliseconds);
            state.counters[change.scene + "_frame"] = Counter(static_cast<double>(change.longestFrame));
            longestChange = std::max(longestChange, change.longestMilliseconds);
            mostCpu = std::max(mostCpu, change.mostCpuMilliseconds);
        }
        std::vector<double> all;
        double longestElsewhere = 0;
        for (const engine::FrameTimes::Frame& f : frames.Frames()) {
            all.push_back(f.milliseconds);
            const bool inChange = std::any_of(changes.begin(), changes.end(), [&](const auto& c) {
                return f.time >= c.loadTime - engine::FrameTimes::kChangeWindowSeconds &&
                       f.time <= c.loadTime + engine::FrameTimes::kChangeWindowSeconds;
            });
            if (!inChange) longestElsewhere = std::max(longestElsewhere, f.milliseconds);
        }
        std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(all.size() / 2), all.end());
        state.SetIterationTime(longestChange * 1e-3);
        state.counters["scene_change_max_ms"] = Counter(longestChange);
        state.counters["scene_change_max_cpu_ms"] = Counter(mostCpu);
        state.counters["elsewhere_max_ms"] = Counter(longestElsewhere);
        state.counters["median_ms"] = Counter(all.empty() ? 0.0 : all[all.size() / 2]);
        state.counters["frames"] = Counter(static_cast<double>(all.size()));
    }
}
BENCHMARK(BM_StoryFrameTimes)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
