// Costs of building content: loading a large scene synchronously and asynchronously, and
// copying a small object template in code. docs/PERFORMANCE.md lists the targets and figures.
//
// The scene and the template are generated once, into a temporary content folder that is
// removed at exit, so the figures do not depend on whatever the game's content holds today.
// The scene has 5,000 objects shaped like story content: 125 root groups, each a root with
// three children, nine grandchildren and their leaves (four levels: roots and three levels of
// descendants), with transforms on almost every object, components with several fields,
// references by "#id" across the file, event hooks that call an operation in Start, and 250
// instances of a four-object template, half of them with an override.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "engine/assets/ResourceStore.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/events/EventHook.h"
#include "engine/log/Log.h"
#include "engine/math/Vector3.h"
#include "engine/reflection/Json.h"
#include "engine/reflection/Registration.h"
#include "engine/routines/AsyncOperation.h"
#include "engine/scenes/ObjectTemplate.h"
#include "engine/scenes/SceneManager.h"

namespace scenebench {

// A light-like component: the field mix a typical authored component carries (numbers, a
// label, a list, a reference and a hook), so reading fields costs what content costs.
class Lamp final : public engine::Component {
    REFLECTED_TYPE(Lamp);

public:
    float intensity = 1.0f;
    float range = 5.0f;
    float flicker = 0.0f;
    std::string label;
    std::vector<float> curve;
    engine::Ref<engine::SceneObject> target;
    engine::EventHook<> onStart;
    int pings = 0;

    void Start() override { onStart.Invoke(); }
    void Ping() { ++pings; }
};

REGISTER_COMPONENT(Lamp, "Bench.Lamp") {
    type.Field("intensity", &Lamp::intensity)
        .Field("range", &Lamp::range)
        .Field("flicker", &Lamp::flicker)
        .Field("label", &Lamp::label)
        .Field("curve", &Lamp::curve)
        .Field("target", &Lamp::target)
        .Field("onStart", &Lamp::onStart)
        .Operation("Ping", &Lamp::Ping);
}

// A small motion component with no references: the cheap kind most objects carry.
class Sway final : public engine::Component {
    REFLECTED_TYPE(Sway);

public:
    float amplitude = 0.1f;
    float speed = 1.0f;
    engine::Vector3 axis;
    std::string mood;
};

REGISTER_COMPONENT(Sway, "Bench.Sway") {
    type.Field("amplitude", &Sway::amplitude)
        .Field("speed", &Sway::speed)
        .Field("axis", &Sway::axis)
        .Field("mood", &Sway::mood);
}

}  // namespace scenebench

namespace {

using benchmark::Counter;
using Clock = std::chrono::steady_clock;
using engine::Json;

constexpr double kFrame = 1.0 / 60.0;
// The asynchronous load steps frames at the headset's pace, so the worker gets the wall time it
// would get on a device and the frame count reads as frames the player sees.
constexpr auto kHeadsetFrame = std::chrono::microseconds(11111);  // 90 Hz
// An asynchronous load that has not finished after this many frames (over a minute at 90 Hz)
// is stuck, not slow.
constexpr int kMaxLoadFrames = 6000;

constexpr const char* kSceneName = "Village";
constexpr const char* kTemplatePath = "Prefabs/Lantern";
constexpr int kGroups = 125;
constexpr int kObjectsPerGroup = 40;  // 1 root + 3 children + 9 grandchildren + 27 leaves
constexpr int kSceneObjects = kGroups * kObjectsPerGroup;
constexpr int kTemplateObjects = 4;
constexpr int kCopies = 1000;

Json Vec(double x, double y, double z) {
    return Json::array({x, y, z});
}

Json TransformAt(int n) {
    const double f = static_cast<double>(n % 97);
    return Json{{"position", Vec(f * 0.5, 0.25 * (n % 7), -f * 0.125)},
                {"rotation", Vec(0, (n * 37) % 360, 0)},
                {"scale", Vec(1, 1 + 0.01 * (n % 5), 1)}};
}

Json LampAt(int n, const std::string& targetId, const std::string& pingId) {
    return Json{{"type", "Bench.Lamp"},
                {"intensity", 0.5 + 0.01 * (n % 50)},
                {"range", 3 + n % 4},
                {"flicker", 0.05},
                {"label", "lamp " + std::to_string(n)},
                {"curve", Json::array({0.0, 0.4, 0.9, 1.0})},
                {"target", "#" + targetId},
                {"onStart", Json::array({Json{{"call", "#" + pingId + "/Bench.Lamp.Ping"}}})}};
}

Json SwayAt(int n) {
    return Json{{"type", "Bench.Sway"},
                {"amplitude", 0.02 * (n % 9)},
                {"speed", 1 + n % 3},
                {"axis", Vec(0, 1, 0)},
                {"mood", n % 2 == 0 ? "calm" : "breezy"}};
}

// The template: a lantern whose lamp points at its own flame, as templates usually wire
// themselves up.
Json LanternTemplate() {
    return Json{
        {"id", "lantern"},
        {"name", "Lantern"},
        {"components", Json::array({LampAt(0, "flame", "flame")})},
        {"children", Json::array({Json{{"id", "flame"},
                                       {"name", "Flame"},
                                       {"transform", TransformAt(1)},
                                       {"components", Json::array({LampAt(1, "lantern", "lantern")})}},
                                  Json{{"name", "Glass"},
                                       {"transform", TransformAt(2)},
                                       {"components", Json::array({SwayAt(2)})}},
                                  Json{{"name", "Handle"}, {"transform", TransformAt(3)}}})}};
}

Json VillageScene() {
    Json objects = Json::array();
    int n = 0;
    for (int g = 0; g < kGroups; ++g) {
        const std::string rootId = "g" + std::to_string(g);
        const std::string nextRootId = "g" + std::to_string((g + 1) % kGroups);
        Json root{{"id", rootId},
                  {"name", "House " + std::to_string(g)},
                  {"transform", TransformAt(n++)},
                  {"components", Json::array({LampAt(n, nextRootId, nextRootId), SwayAt(n)})}};
        Json children = Json::array();
        for (int c = 0; c < 3; ++c) {
            const std::string childId = rootId + "c" + std::to_string(c);
            Json child{{"id", childId},
                       {"name", "Room " + std::to_string(c)},
                       {"transform", TransformAt(n++)},
                       {"components", Json::array({SwayAt(n)})}};
            Json grandchildren = Json::array();
            for (int k = 0; k < 3; ++k) {
                const std::string grandchildId = childId + "k" + std::to_string(k);
                if (k == 2 && c < 2) {
                    // Same shape as a hand-written grandchild with its three leaves.
                    Json instance{{"template", kTemplatePath},
                                  {"id", grandchildId},
                                  {"name", "Lantern " + std::to_string(n)},
                                  {"transform", TransformAt(n)}};
                    if (c == 0) {
                        instance["overrides"] = Json::array({Json{{"path", "Flame"},
                                                                  {"type", "Bench.Lamp"},
                                                                  {"intensity", 1.5},
                                                                  {"target", "#" + rootId}}});
                    }
                    n += kTemplateObjects;
                    grandchildren.push_back(std::move(instance));
                    continue;
                }
                Json grandchild{{"id", grandchildId},
                                {"name", "Shelf " + std::to_string(k)},
                                {"layer", k + 1},
                                {"transform", TransformAt(n++)},
                                {"components", Json::array({LampAt(n, childId, rootId)})}};
                Json leaves = Json::array();
                for (int l = 0; l < 3; ++l) {
                    Json leaf{{"name", "Item " + std::to_string(l)}, {"transform", TransformAt(n++)}};
                    if (l == 0) leaf["components"] = Json::array({SwayAt(n)});
                    if (n % 10 == 0) leaf["active"] = false;
                    leaves.push_back(std::move(leaf));
                }
                grandchild["children"] = std::move(leaves);
                grandchildren.push_back(std::move(grandchild));
            }
            child["children"] = std::move(grandchildren);
            children.push_back(std::move(child));
        }
        root["children"] = std::move(children);
        objects.push_back(std::move(root));
    }
    return Json{{"objects", std::move(objects)}};
}

// The generated content folder, written on first use and removed at exit.
class GeneratedContent {
public:
    GeneratedContent() {
        std::error_code ec;
        root_ = std::filesystem::temp_directory_path(ec) /
                ("brambleton-scenebench-" + std::to_string(Clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(root_ / "Scenes", ec);
        std::filesystem::create_directories(root_ / "Prefabs", ec);
        sceneBytes_ = Write(root_ / "Scenes" / (std::string(kSceneName) + ".scene.json"), VillageScene());
        Write(root_ / "Prefabs" / "Lantern.prefab.json", LanternTemplate());
    }
    ~GeneratedContent() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    GeneratedContent(const GeneratedContent&) = delete;
    GeneratedContent& operator=(const GeneratedContent&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::size_t SceneBytes() const { return sceneBytes_; }

private:
    static std::size_t Write(const std::filesystem::path& file, const Json& document) {
        const std::string text = document.dump(2);
        std::ofstream(file, std::ios::binary) << text;
        return text.size();
    }

    std::filesystem::path root_;
    std::size_t sceneBytes_ = 0;
};

const GeneratedContent& Content() {
    static const GeneratedContent content;
    return content;
}

// Remembers the first warning or error, so a benchmark that built nothing says why instead of
// reporting a fast, empty figure.
class ProblemSink final : public engine::LogSink {
public:
    ProblemSink() { engine::Log::AddSink(this); }
    ~ProblemSink() override { engine::Log::RemoveSink(this); }
    ProblemSink(const ProblemSink&) = delete;
    ProblemSink& operator=(const ProblemSink&) = delete;

    void Write(const engine::LogEntry& entry) override {
        if (entry.level != engine::LogLevel::Info && first.empty()) first = entry.message;
    }
    std::string first;
};

// An engine with the content folder and a scene manager, as the game sets it up.
struct LoadingEngine {
    LoadingEngine() {
        engine::Log::SetTerminalLevel(engine::LogLevel::Warning);  // one "loaded" line per load is noise here
        store = &engine.AddModule<engine::ResourcesModule>(Content().Root()).Store();
        manager = &engine.AddModule<engine::SceneManager>();
    }

    std::size_t ObjectCount() { return engine.GetWorld().Objects().size(); }

    // Unloads the benchmark scene (outside the timed frames) so the next load starts empty.
    bool Unload() {
        (void)manager->UnloadSceneAsync(kSceneName);
        engine.Step(kFrame);
        return ObjectCount() == 0;
    }

    engine::Engine engine;
    engine::ResourceStore* store = nullptr;
    engine::SceneManager* manager = nullptr;
};

double TimedStepNs(engine::Engine& engine) {
    const auto start = Clock::now();
    engine.Step(kFrame);
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// CPU time the calling thread has used. A frame's wall time also counts the time the thread
// waited for a core, which on a busy machine says more about the machine than the frame.
double ThreadCpuNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

void ReportScene(benchmark::State& state) {
    state.counters["objects"] = Counter(kSceneObjects);
    state.counters["file_KiB"] = Counter(static_cast<double>(Content().SceneBytes()) / 1024.0);
}

// After a load: checks that the scene built all its objects and unloads it (outside the timed
// frames); false once the benchmark has been marked as failed.
bool CheckBuiltAndUnload(benchmark::State& state, LoadingEngine& loading, const ProblemSink& problems) {
    if (loading.ObjectCount() != static_cast<std::size_t>(kSceneObjects)) {
        state.SkipWithError(("the scene did not build its 5,000 objects: " + problems.first).c_str());
        return false;
    }
    if (!loading.Unload()) {
        state.SkipWithError("unloading left objects behind; the next load would not start empty");
        return false;
    }
    return true;
}

// --- Synchronous load ------------------------------------------------------------------------

// The frame after LoadScene: it reads and parses the file, builds the 5,000 objects, runs
// Awake, OnEnable and (step 4 of the same frame) Start with the hooks. The time is that one
// Step; unloading between iterations is not timed. The store's template cache is warm after
// the first iteration, as it is for any scene after the first.
void BM_LoadSceneSync(benchmark::State& state) {
    ProblemSink problems;
    LoadingEngine loading;
    double totalNs = 0;
    for (auto _ : state) {
        loading.manager->LoadScene(kSceneName);
        const double ns = TimedStepNs(loading.engine);
        state.SetIterationTime(ns * 1e-9);
        totalNs += ns;
        if (!CheckBuiltAndUnload(state, loading, problems)) return;
    }
    ReportScene(state);
    state.counters["per_object"] =
        Counter(totalNs * 1e-9 / (static_cast<double>(state.iterations()) * kSceneObjects));
}
BENCHMARK(BM_LoadSceneSync)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- Template copies in code -----------------------------------------------------------------

// 1,000 calls of engine::Instantiate(template) in a row, each building the four-object lantern
// with its fields, references and hook and running Awake and OnEnable. The copies are destroyed
// between iterations, outside the timing.
void BM_InstantiateTemplate(benchmark::State& state) {
    ProblemSink problems;
    LoadingEngine loading;
    const engine::ObjectTemplate* original = loading.store->Load<engine::ObjectTemplate>(kTemplatePath);
    if (original == nullptr) {
        state.SkipWithError(("the generated template does not load: " + problems.first).c_str());
        return;
    }
    std::vector<engine::SceneObject*> copies(kCopies, nullptr);
    for (auto _ : state) {
        const auto start = Clock::now();
        for (engine::SceneObject*& copy : copies)
            copy = engine::Instantiate(*original);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (std::find(copies.begin(), copies.end(), nullptr) != copies.end() ||
            loading.ObjectCount() != static_cast<std::size_t>(kCopies * kTemplateObjects)) {
            state.SkipWithError(("a copy of the template did not build: " + problems.first).c_str());
            return;
        }
        for (engine::SceneObject* copy : copies)
            engine::Destroy(copy);
        loading.engine.Step(kFrame);
    }
    state.counters["per_instance"] =
        Counter(static_cast<double>(state.iterations()) * kCopies, Counter::kIsRate | Counter::kInvert);
}
BENCHMARK(BM_InstantiateTemplate)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- Asynchronous load -----------------------------------------------------------------------

// LoadSceneAsync, then frames at 90 Hz until the operation is done. Only the Step calls are
// timed. The reported time is the longest single frame of each load (the figure that decides
// whether a headset drops frames); max_frame_ms is the worst of all loads, frames the number
// of frames a load took, main_thread_ms the sum of its frames. max_frame_cpu_ms is the worst
// frame by the main thread's own CPU time, which a machine busy with other work does not
// inflate (its wall time does: the thread waits for a core).
void BM_LoadSceneAsync(benchmark::State& state) {
    ProblemSink problems;
    LoadingEngine loading;
    // As on a headset: the frame never waits for the worker (headless runs wait, for determinism).
    loading.manager->SetDeterministic(false);
    double worstNs = 0;
    double worstCpuNs = 0;
    double mainThreadNs = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        engine::AsyncOperation operation = loading.manager->LoadSceneAsync(kSceneName);
        double longestNs = 0;
        int loadFrames = 0;
        while (!operation.IsDone()) {
            if (loadFrames == kMaxLoadFrames) {
                state.SkipWithError("the asynchronous load never completed");
                return;
            }
            const auto frameStart = Clock::now();
            const double cpuStart = ThreadCpuNs();
            const double ns = TimedStepNs(loading.engine);
            worstCpuNs = std::max(worstCpuNs, ThreadCpuNs() - cpuStart);
            longestNs = std::max(longestNs, ns);
            mainThreadNs += ns;
            ++loadFrames;
            if (!operation.IsDone()) std::this_thread::sleep_until(frameStart + kHeadsetFrame);
        }
        state.SetIterationTime(longestNs * 1e-9);
        worstNs = std::max(worstNs, longestNs);
        frames += loadFrames;
        if (!CheckBuiltAndUnload(state, loading, problems)) return;
    }
    const auto iterations = static_cast<double>(state.iterations());
    ReportScene(state);
    state.counters["max_frame_ms"] = Counter(worstNs * 1e-6);
    state.counters["max_frame_cpu_ms"] = Counter(worstCpuNs * 1e-6);
    state.counters["frames"] = Counter(static_cast<double>(frames) / iterations);
    state.counters["main_thread_ms"] = Counter(mainThreadNs * 1e-6 / iterations);
}
BENCHMARK(BM_LoadSceneAsync)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
