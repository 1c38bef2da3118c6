// How fast the whole bundled story plays headlessly: content/Scenarios/whole-story.json (the
// menu's first opening, every scene as a child plays it, back to the menu) in each of the five
// languages in turn. Fast runs are what let CI play the whole app in every language on every
// change. Reported as story seconds per wall second:
// - on one core (the scenarios run one after the other in this process);
// - on the machine's cores (`brambleton run` processes, one per language, as many rounds at once
//   as there are cores for): the target is at least 1000 story seconds per wall second.
// docs/PERFORMANCE.md has the figures.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/backends/headless/Scenario.h"
#include "engine/backends/headless/ScenarioRun.h"
#include "engine/log/Log.h"

extern char** environ;

namespace {

const std::vector<std::string> kLanguages = {"English", "Italian", "German", "French", "Spanish"};

std::string ScenarioFile() { return std::string(BRAMBLETON_CONTENT_DIR) + "/Scenarios/whole-story.json"; }

void BM_WholeStoryOneCore(benchmark::State& state) {
    engine::Log::SetTerminalLevel(engine::LogLevel::Error);
    double story = 0;
    double wall = 0;
    for (auto _ : state) {
        for (const std::string& language : kLanguages) {
            engine::Scenario scenario;
            std::string error;
            if (!engine::LoadScenario(ScenarioFile(), scenario, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            story += scenario.duration;
            engine::RunOptions options;
            options.content = BRAMBLETON_CONTENT_DIR;
            options.language = language;
            std::ostringstream out;
            std::ostringstream err;
            const auto start = std::chrono::steady_clock::now();
            int code = 0;
            {
                engine::ScenarioRun run(std::move(scenario), std::move(options));
                code = run.Run(out, err);
            }
            wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (code != 0) {
                state.SkipWithError(("the story did not play through in " + language + ": " + err.str()).c_str());
                return;
            }
        }
    }
    state.counters["story_s_per_wall_s"] = benchmark::Counter(story / wall);
}

void BM_WholeStoryAllCores(benchmark::State& state) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned rounds = std::max(1u, cores / static_cast<unsigned>(kLanguages.size()));
    engine::Scenario scenario;
    std::string error;
    if (!engine::LoadScenario(ScenarioFile(), scenario, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The runs' own "passed" lines would bury the benchmark's table.
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    double story = 0;
    double wall = 0;
    for (auto _ : state) {
        std::vector<pid_t> children;
        const auto start = std::chrono::steady_clock::now();
        for (unsigned round = 0; round < rounds; ++round) {
            for (const std::string& language : kLanguages) {
                std::vector<std::string> args = {BRAMBLETON_PROGRAM, "run",       ScenarioFile(), "--content",
                                                 BRAMBLETON_CONTENT_DIR, "--language", language,       "--quiet"};
                std::vector<char*> argv;
                for (std::string& arg : args) argv.push_back(arg.data());
                argv.push_back(nullptr);
                pid_t pid = 0;
                if (posix_spawn(&pid, BRAMBLETON_PROGRAM, &quiet, nullptr, argv.data(), environ) != 0) {
                    posix_spawn_file_actions_destroy(&quiet);
                    state.SkipWithError("cannot start " BRAMBLETON_PROGRAM);
                    return;
                }
                children.push_back(pid);
                story += scenario.duration;
            }
        }
        bool passed = true;
        for (const pid_t pid : children) {
            int status = 0;
            waitpid(pid, &status, 0);
            passed = passed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!passed) {
            posix_spawn_file_actions_destroy(&quiet);
            state.SkipWithError("a run of the story failed");
            return;
        }
    }
    posix_spawn_file_actions_destroy(&quiet);
    state.counters["story_s_per_wall_s"] = benchmark::Counter(story / wall);
    state.counters["processes"] = benchmark::Counter(static_cast<double>(rounds * kLanguages.size()));
}

BENCHMARK(BM_WholeStoryOneCore)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_WholeStoryAllCores)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
