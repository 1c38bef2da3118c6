// Soak test of scene changes: plays the story's own fade-and-load navigation (the
// Storyteller's FadeToNextScene and FadeToPreviousScene, as its gaze buttons call them)
// thousands of times in one headless run and reports, every so many loads, the resident
// memory of the process and the numbers of live objects and routines. Run by hand; the
// figures go in docs/RELIABILITY.md.
//
//   scene_load_soak [--loads 10000] [--every 600] [--content DIR]
//
// The walk goes back and forth through the four story scenes (Wood01 to Wood04 and back),
// so every sample is taken in the same scene, Wood01_Morning, after a whole number of
// round trips of six loads, and its object and routine counts must be the same each time.
// Game time runs 100 times faster than real time, so a 3 s fade takes two frames; the
// story's own timings and hooks are otherwise untouched. The first sample after 100 loads
// is the baseline for the growth figure (the target: under 64 KiB over all the rest).
//
// Exit status: 0 when the target held and the counts stayed constant, 1 when not, 2 when
// the run could not be made.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/backends/headless/Scenario.h"
#include "engine/backends/headless/ScenarioRun.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/reflection/Json.h"
#include "engine/routines/RoutineScheduler.h"
#include "engine/scenes/SceneManager.h"

namespace {

constexpr const char* kScenes[] = {"Wood01_Morning", "Wood02_Honey", "Wood03_UhOh", "Wood04_Clap"};
constexpr int kRoundTrip = 6;        // 01 -> 02 -> 03 -> 04 -> 03 -> 02 -> 01
constexpr int kBaselineLoads = 100;  // growth counts from the first sample after this many loads
constexpr double kTimeScale = 100;
constexpr double kStepSeconds = 0.1;  // real time between two navigations: six frames
constexpr long kGrowthLimitBytes = 64 * 1024;

struct Sample {
    int loads = 0;
    long rssBytes = 0;
    std::size_t objects = 0;
    std::size_t routines = 0;
    std::string scene;
};

long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

std::vector<Sample> gSamples;

// The scene the walk is in after `loads` loads.
int PositionAfter(int loads) {
    const int p = loads % kRoundTrip;
    return p <= 3 ? p : kRoundTrip - p;
}

engine::Json SoakScenario(int loads, int every) {
    engine::Json timeline = engine::Json::array();
    timeline.push_back({{"at", 0.5}, {"timeScale", kTimeScale}});
    bool baselineTaken = false;
    for (int i = 0; i < loads; ++i) {
        const double at = 1.0 + i * kStepSeconds;
        const bool forward = PositionAfter(i + 1) > PositionAfter(i);
        timeline.push_back({{"at", at},
                            {"call",
                             {{"object", "story"},
                              {"call", forward ? "Corvane.Brambleton.Storyteller.FadeToNextScene"
                                               : "Corvane.Brambleton.Storyteller.FadeToPreviousScene"}}}});
        const int done = i + 1;
        const bool sample = done % kRoundTrip == 0 &&
                            (done % every == 0 || done == loads || (!baselineTaken && done >= kBaselineLoads));
        if (sample) {
            if (done >= kBaselineLoads) baselineTaken = true;
            timeline.push_back({{"at", at + kStepSeconds * 0.9}, {"soakSample", done}});
        }
    }
    return engine::Json{{"startScene", kScenes[0]},
                        {"duration", 1.0 + loads * kStepSeconds + 1.0},
                        {"device",
                         {{"systemLanguage", "English"},
                          {"platform", "Android"},
                          {"gyroscope", true},
                          {"microphones", engine::Json::array({{{"name", "Phone Microphone"}}})}}},
                        {"timeline", std::move(timeline)}};
}

}  // namespace

int main(int argc, char** argv) {
    int loads = 10000;
    int every = 600;
    std::string content = BRAMBLETON_CONTENT_DIR;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--loads" && i + 1 < argc) {
            loads = std::atoi(argv[++i]);
        } else if (arg == "--every" && i + 1 < argc) {
            every = std::atoi(argv[++i]);
        } else if (arg == "--content" && i + 1 < argc) {
            content = argv[++i];
        } else {
            std::cerr << "usage: scene_load_soak [--loads N] [--every N (a multiple of 6)] [--content DIR]\n";
            return 2;
        }
    }
    if (loads < kRoundTrip || every < kRoundTrip || every % kRoundTrip != 0) {
        std::cerr << "scene_load_soak: --loads must be at least 6 and --every a positive multiple of 6\n";
        return 2;
    }
    loads += (kRoundTrip - loads % kRoundTrip) % kRoundTrip;  // whole round trips: the last sample is in Wood01 too

    engine::ScenarioActions::Register(engine::ScenarioActions::Action{
        "soakSample",
        [](const engine::Json& value, engine::ReadContext& context) {
            return value.is_number_integer() || context.Fail("expected the number of loads so far");
        },
        [](engine::ScenarioRun& run, const engine::ScenarioStep& step) {
            Sample s;
            s.loads = step.value.get<int>();
            s.rssBytes = ResidentBytes();
            s.objects = engine::World::Current().Objects().size();
            s.routines = run.GetEngine().Routines().Count();
            s.scene = engine::SceneManager::Current()->GetActiveScene().Name();
            std::printf("%6d loads  rss %8ld KiB  objects %5zu  routines %4zu  in %s\n", s.loads, s.rssBytes / 1024,
                        s.objects, s.routines, s.scene.c_str());
            std::fflush(stdout);
            gSamples.push_back(std::move(s));
        },
    });

    engine::Scenario scenario;
    std::string error;
    if (!engine::ParseScenario(SoakScenario(loads, every), "soak.json", scenario, error)) {
        std::cerr << "scene_load_soak: " << error << "\n";
        return 2;
    }
    engine::Log::SetTerminalLevel(engine::LogLevel::Error);
    engine::RunOptions options;
    options.content = content;
    std::printf("%d scene loads through the story's navigation, a sample every %d\n", loads, every);
    std::ostringstream out, err;
    int code = 0;
    {
        engine::ScenarioRun run(std::move(scenario), std::move(options));
        code = run.Run(out, err);
    }
    if (code != 0) {
        std::cerr << "scene_load_soak: the run failed: " << err.str() << "\n";
        return 2;
    }

    bool held = true;
    const Sample* baseline = nullptr;
    for (const Sample& s : gSamples) {
        if (s.scene != kScenes[0]) {
            std::printf("after %d loads the story was in %s, not %s: the navigation did not go as planned\n", s.loads,
                        s.scene.c_str(), kScenes[0]);
            held = false;
        }
        if (baseline == nullptr && s.loads >= kBaselineLoads) baseline = &s;
    }
    if (baseline == nullptr || gSamples.size() < 2) {
        std::printf("too few samples to judge\n");
        return 1;
    }
    const Sample& last = gSamples.back();
    const long growth = last.rssBytes - baseline->rssBytes;
    std::printf("RSS growth from %d to %d loads: %+ld KiB (limit %ld KiB), %.1f bytes per load\n", baseline->loads,
                last.loads, growth / 1024, kGrowthLimitBytes / 1024,
                static_cast<double>(growth) / (last.loads - baseline->loads));
    if (growth >= kGrowthLimitBytes) held = false;
    for (const Sample& s : gSamples) {
        if (s.objects != baseline->objects || s.routines != baseline->routines) {
            std::printf("after %d loads: %zu objects and %zu routines, against %zu and %zu after %d\n", s.loads,
                        s.objects, s.routines, baseline->objects, baseline->routines, baseline->loads);
            held = false;
        }
    }
    std::printf(held ? "held\n" : "NOT held\n");
    return held ? 0 : 1;
}
