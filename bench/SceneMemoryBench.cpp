// Memory that scene loads leave behind. A small scene (a camera, a few objects with components
// and a hook) is loaded again and again in single mode, with the trace streaming to nothing and
// recording every load, as `brambleton run` and the game set the engine up. The heap in use is
// read from the C library (mallinfo2: every byte malloc has handed out and not taken back) after
// the warm-up loads and after the last one; the growth per load is the figure docs/PERFORMANCE.md
// keeps. Flat memory means 0 B per load (a few bytes of allocator rounding come and go).

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/Engine.h"
#include "engine/assets/ResourceStore.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/reflection/Json.h"
#include "engine/scenes/SceneManager.h"
#include "engine/trace/Trace.h"

namespace scenememory {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kWarmUpLoads = 100;
constexpr int kLoads = 10000;

// A story scene in miniature, written once into a temporary content folder.
class SmallContent {
public:
    SmallContent() {
        std::error_code ec;
        root_ = std::filesystem::temp_directory_path(ec) /
                ("brambleton-scenememory-" +
                 std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(root_ / "Scenes", ec);
        std::ofstream(root_ / "Scenes" / "Glade.scene.json", std::ios::binary) << R"({ "objects": [
  { "id": "camera", "name": "Main Camera", "components": [ { "type": "Camera" } ] },
  { "id": "bear", "name": "Bear", "transform": { "position": [0, 0, 4] },
    "children": [ { "id": "head", "name": "Head", "transform": { "position": [0, 1, 0] } } ] },
  { "id": "fox", "name": "Fox", "transform": { "position": [2, 0, 4] } },
  { "id": "sun", "name": "Sun", "components": [ { "type": "Light" } ] }
] })";
    }
    ~SmallContent() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    SmallContent(const SmallContent&) = delete;
    SmallContent& operator=(const SmallContent&) = delete;

    const std::filesystem::path& Root() const { return root_; }

private:
    std::filesystem::path root_;
};

// Small blocks from the arenas plus the large ones malloc maps on their own.
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Loads the scene `loads` times, each load in single mode replacing the last; false when a
// load did not happen, so an empty figure is never reported as flat memory.
bool LoadRepeatedly(engine::Engine& engine, engine::SceneManager& manager, int loads, bool async) {
    for (int i = 0; i < loads; ++i) {
        if (async) {
            (void)manager.LoadSceneAsync("Glade");
        } else {
            manager.LoadScene("Glade");
        }
        engine.Step(kFrame);
        if (engine::World::Current().FindScene("Glade") == nullptr) return false;
    }
    return true;
}

// Arg: 0 synchronous loads, 1 asynchronous ones (the story's own way of changing scenes).
void BM_SceneLoadMemory(benchmark::State& state) {
    const bool async = state.range(0) != 0;
    const SmallContent content;
    engine::Log::SetTerminalLevel(engine::LogLevel::Error);  // one "loaded" line per load is noise here
    for (auto _ : state) {
        engine::Engine engine;
        engine.AddModule<engine::TraceModule>();
        engine.AddModule<engine::ResourcesModule>(content.Root());
        auto& manager = engine.AddModule<engine::SceneManager>();
        manager.sceneLoaded += [](engine::Scene& scene, engine::LoadSceneMode) {
            engine::Trace::Record("scene-loaded", engine::Json{{"scene", scene.Name()}, {"mode", "single"}});
        };
        manager.sceneUnloaded += [](const std::string& name) {
            engine::Trace::Record("scene-unloaded", engine::Json{{"scene", name}});
        };
        if (!LoadRepeatedly(engine, manager, kWarmUpLoads, async)) {
            state.SkipWithError("the scene did not load");
            return;
        }
        const std::size_t before = HeapInUse();
        const auto started = std::chrono::steady_clock::now();
        if (!LoadRepeatedly(engine, manager, kLoads - kWarmUpLoads, async)) {
            state.SkipWithError("the scene did not load");
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const auto growth = static_cast<double>(HeapInUse()) - static_cast<double>(before);
        state.SetIterationTime(seconds);
        state.counters["heap_growth_B"] = growth;
        state.counters["B_per_load"] = growth / (kLoads - kWarmUpLoads);
        state.counters["objects"] = static_cast<double>(engine.GetWorld().Objects().size());
    }
}
BENCHMARK(BM_SceneLoadMemory)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace scenememory

BENCHMARK_MAIN();
