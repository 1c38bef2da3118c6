// Costs of the engine core: per-frame dispatch of Update, routines waiting and resuming,
// object lifetime and weak references. docs/PERFORMANCE.md lists the targets and the figures.
//
// Every benchmark that steps frames also reports the heap allocations made per frame in
// steady state, counted by the replaced global operator new below. A frame that allocates
// is a frame that can stall on the allocator on a headset, so the target there is zero.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/reflection/Registration.h"
#include "engine/core/World.h"
#include "engine/routines/Routine.h"

// --- Allocation counting ---------------------------------------------------------------------
#include "support/AllocationCounter.h"

namespace {

using benchmark::Counter;
using Clock = std::chrono::steady_clock;

constexpr double kFrame = 1.0 / 60.0;
// Enough frames for Start to run, the update lists to drop components without Update, and
// every vector the frame reuses to reach its steady capacity.
constexpr int kWarmupFrames = 8;
// Longer than any measurement can step through at 60 frames per second (a wait of 1000 s
// would fall due after 60,000 frames, which a fast benchmark exceeds), so these never resume.
constexpr double kNeverDue = 1e9;

// Overrides Update with real work, so the engine cannot drop it from the update list and
// the call cannot be folded away.
class Ticker final : public engine::Component {
public:
    void Update() override { ++ticks; }
    std::uint64_t ticks = 0;
};

// Owns routines; no per-frame callbacks, so after the first frame it costs the frame nothing.
class Idle final : public engine::Component {};

engine::Routine WaitOnce(double seconds, std::uint64_t& resumes) {
    co_await engine::Seconds(seconds);
    ++resumes;
}

engine::Routine WaitForever(double seconds, std::uint64_t& resumes) {
    while (true) {
        co_await engine::Seconds(seconds);
        ++resumes;
    }
}

engine::Routine EveryFrame(std::uint64_t& resumes) {
    while (true) {
        co_await engine::NextFrame();
        ++resumes;
    }
}

engine::Routine WaitUntilFlag(const bool& flag, std::uint64_t& resumes) {
    co_await engine::Until([&flag] { return flag; });
    ++resumes;
}

// Starts `count` routines that wait `kNeverDue` seconds. With `owners` > 0 they belong to that
// many idle components, one per object, as game code starts them; with 0 they belong to the
// scheduler, so the frame holds no objects at all.
void StartWaitingRoutines(engine::Engine& engine, int count, int owners, std::uint64_t& resumes) {
    if (owners == 0) {
        for (int r = 0; r < count; ++r)
            (void)engine.Routines().Start(WaitOnce(kNeverDue, resumes), nullptr);
        return;
    }
    for (int o = 0; o < owners; ++o) {
        Idle& idle = engine::SceneObject::Create("Waiter").AddComponent<Idle>();
        for (int r = 0; r < count / owners; ++r)
            (void)idle.StartRoutine(WaitOnce(kNeverDue, resumes));
    }
}

double TimedStepNs(engine::Engine& engine) {
    const auto start = Clock::now();
    engine.Step(kFrame);
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

void ReportAllocationsPerFrame(benchmark::State& state, std::uint64_t allocations, std::int64_t frames) {
    state.counters["allocs_per_frame"] =
        Counter(frames > 0 ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0);
}

// The allocations `loop` made.
template <class Loop>
std::uint64_t CountAllocations(Loop&& loop) {
    const std::uint64_t before = Allocations();
    loop();
    return Allocations() - before;
}

// Steps one frame per iteration of `state`, reports the allocations those frames made, and
// returns how many frames it stepped.
std::int64_t StepCountingAllocations(benchmark::State& state, engine::Engine& engine) {
    std::int64_t frames = 0;
    const std::uint64_t allocations = CountAllocations([&] {
        for (auto _ : state) {
            engine.Step(kFrame);
            ++frames;
        }
    });
    ReportAllocationsPerFrame(state, allocations, frames);
    return frames;
}

// --- Per-frame dispatch ------------------------------------------------------------------------

// One frame with 10,000 components whose Update is overridden; arg = components per object
// (10,000 objects with one each, or 1,000 objects with ten each).
void BM_UpdateDispatch(benchmark::State& state) {
    constexpr int kComponents = 10000;
    const int perObject = static_cast<int>(state.range(0));
    engine::Engine engine;
    std::vector<Ticker*> tickers;
    for (int o = 0; o < kComponents / perObject; ++o) {
        engine::SceneObject& object = engine::SceneObject::Create("Ticker");
        for (int c = 0; c < perObject; ++c)
            tickers.push_back(&object.AddComponent<Ticker>());
    }
    engine.RunFrames(kWarmupFrames, kFrame);

    const std::int64_t frames = StepCountingAllocations(state, engine);
    if (tickers.front()->ticks != static_cast<std::uint64_t>(frames + kWarmupFrames)) {
        state.SkipWithError("a component missed an Update; the measured frame is not the one described");
        return;
    }
    state.counters["per_component"] =
        Counter(static_cast<double>(frames) * kComponents, Counter::kIsRate | Counter::kInvert);
}
BENCHMARK(BM_UpdateDispatch)->ArgName("per_object")->Arg(1)->Arg(10);

// --- Frames with nothing to do -------------------------------------------------------------------

// A whole frame of an engine that holds N objects with one idle component each and nothing
// else: what the frame costs per object that merely exists.
void BM_FrameWithObjects(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    engine::Engine engine;
    for (int o = 0; o < objects; ++o)
        engine::SceneObject::Create("Prop").AddComponent<Idle>();
    engine.RunFrames(kWarmupFrames, kFrame);
    (void)StepCountingAllocations(state, engine);
}
BENCHMARK(BM_FrameWithObjects)->ArgName("objects")->Arg(0)->Arg(1000)->Arg(10000);

// A whole frame while 100,000 routines wait for seconds and none is due; arg = the number of
// idle components (one per object) that own them, 0 for routines owned by the scheduler.
void BM_FrameWithWaitingRoutines(benchmark::State& state) {
    constexpr int kRoutines = 100000;
    engine::Engine engine;
    std::uint64_t resumes = 0;
    StartWaitingRoutines(engine, kRoutines, static_cast<int>(state.range(0)), resumes);
    engine.RunFrames(kWarmupFrames, kFrame);

    (void)StepCountingAllocations(state, engine);
    if (resumes != 0 || engine.Routines().Count() != static_cast<std::size_t>(kRoutines)) {
        state.SkipWithError("a waiting routine resumed or ended; the frames measured were not idle");
        return;
    }
}
BENCHMARK(BM_FrameWithWaitingRoutines)->ArgName("owners")->Arg(0)->Arg(1000);

// --- Resuming routines that waited for seconds ---------------------------------------------------
// Both benchmarks time every Step alone and alternate a frame in which K routines are due
// with one in which none is, so the subtraction compares frames measured the same way at the
// same moment. `waiting` routines (owned by the scheduler) wait without falling due, so the
// time heap is as deep as in a busy story. The reported time is that of the frame with K due;
// ns_per_resume = (that frame - the idle frame) / K.

// K routines loop on a wait of two frames: one routine taken off the time heap, resumed, and
// put back with its next wait.
void BM_RoutineResume(benchmark::State& state) {
    const int due = static_cast<int>(state.range(0));
    engine::Engine engine;
    std::uint64_t idleResumes = 0;
    StartWaitingRoutines(engine, static_cast<int>(state.range(1)), 0, idleResumes);
    std::uint64_t resumes = 0;
    for (int k = 0; k < due; ++k)
        (void)engine.Routines().Start(WaitForever(2 * kFrame, resumes), nullptr);
    engine.Step(kFrame);  // from here on the K routines are due in every second frame
    engine.RunFrames(kWarmupFrames, kFrame);
    resumes = 0;

    double dueNs = 0;
    double idleNs = 0;
    bool inPhase = true;
    std::int64_t frames = 0;
    const std::uint64_t allocations = CountAllocations([&] {
        for (auto _ : state) {
            const std::uint64_t resumedBefore = resumes;
            const double ns = TimedStepNs(engine);
            inPhase = inPhase && resumes - resumedBefore == static_cast<std::uint64_t>(due);
            idleNs += TimedStepNs(engine);
            dueNs += ns;
            frames += 2;
            state.SetIterationTime(ns * 1e-9);
        }
    });
    if (!inPhase || idleResumes != 0 ||
        resumes != static_cast<std::uint64_t>(frames / 2) * static_cast<std::uint64_t>(due)) {
        state.SkipWithError("the frame did not resume exactly K routines; the figure would be meaningless");
        return;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["idle_frame_ns"] = Counter(idleNs / iterations);
    state.counters["ns_per_resume"] = Counter((dueNs - idleNs) / iterations / due);
    ReportAllocationsPerFrame(state, allocations, frames);
}
BENCHMARK(BM_RoutineResume)
    ->ArgNames({"K", "waiting"})
    ->Args({1, 0})
    ->Args({1, 100000})
    ->Args({16, 100000})
    ->Args({256, 0})
    ->Args({256, 100000})
    ->Args({4096, 0})
    ->Args({4096, 100000})
    ->UseManualTime();

// K routines that waited one frame resume and run to their end, which frees their coroutine
// frames. Starting them is outside the timed frames.
void BM_RoutineResumeToEnd(benchmark::State& state) {
    const int due = static_cast<int>(state.range(0));
    engine::Engine engine;
    std::uint64_t idleResumes = 0;
    StartWaitingRoutines(engine, static_cast<int>(state.range(1)), 0, idleResumes);
    engine.RunFrames(kWarmupFrames, kFrame);

    std::uint64_t resumes = 0;
    std::uint64_t allocations = 0;
    double dueNs = 0;
    double idleNs = 0;
    bool inPhase = true;
    std::int64_t frames = 0;
    for (auto _ : state) {
        for (int k = 0; k < due; ++k)
            (void)engine.Routines().Start(WaitOnce(kFrame, resumes), nullptr);
        const std::uint64_t before = Allocations();
        const std::uint64_t resumedBefore = resumes;
        const double ns = TimedStepNs(engine);
        inPhase = inPhase && resumes - resumedBefore == static_cast<std::uint64_t>(due);
        idleNs += TimedStepNs(engine);
        allocations += Allocations() - before;
        dueNs += ns;
        frames += 2;
        state.SetIterationTime(ns * 1e-9);
    }
    if (!inPhase || idleResumes != 0 ||
        resumes != static_cast<std::uint64_t>(frames / 2) * static_cast<std::uint64_t>(due)) {
        state.SkipWithError("the frame did not resume exactly K routines; the figure would be meaningless");
        return;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["idle_frame_ns"] = Counter(idleNs / iterations);
    state.counters["ns_per_resume"] = Counter((dueNs - idleNs) / iterations / due);
    ReportAllocationsPerFrame(state, allocations, frames);
}
BENCHMARK(BM_RoutineResumeToEnd)
    ->ArgNames({"K", "waiting"})
    ->Args({1, 100000})
    ->Args({256, 100000})
    ->Args({4096, 100000})
    ->UseManualTime();

// --- Routines waiting for frames and conditions ---------------------------------------------------

// 1,000 routines that resume every frame (NextFrame); the frame cost per routine.
void BM_RoutinesEveryFrame(benchmark::State& state) {
    constexpr int kRoutines = 1000;
    engine::Engine engine;
    std::uint64_t resumes = 0;
    for (int r = 0; r < kRoutines; ++r)
        (void)engine.Routines().Start(EveryFrame(resumes), nullptr);
    engine.RunFrames(kWarmupFrames, kFrame);
    const std::int64_t frames = StepCountingAllocations(state, engine);
    state.counters["per_routine"] =
        Counter(static_cast<double>(frames) * kRoutines, Counter::kIsRate | Counter::kInvert);
}
BENCHMARK(BM_RoutinesEveryFrame);

// 1,000 routines waiting on a condition that stays false: each frame tests every predicate.
void BM_RoutinesWaitingUntil(benchmark::State& state) {
    constexpr int kRoutines = 1000;
    engine::Engine engine;
    std::uint64_t resumes = 0;
    const bool never = false;
    for (int r = 0; r < kRoutines; ++r)
        (void)engine.Routines().Start(WaitUntilFlag(never, resumes), nullptr);
    engine.RunFrames(kWarmupFrames, kFrame);
    const std::int64_t frames = StepCountingAllocations(state, engine);
    state.counters["per_routine"] =
        Counter(static_cast<double>(frames) * kRoutines, Counter::kIsRate | Counter::kInvert);
}
BENCHMARK(BM_RoutinesWaitingUntil);

// Starting a routine (its first step, up to its wait) and stopping it, on a component that
// already runs N routines.
void BM_StartStopRoutine(benchmark::State& state) {
    engine::Engine engine;
    std::uint64_t resumes = 0;
    StartWaitingRoutines(engine, static_cast<int>(state.range(0)), 1, resumes);
    Idle& owner = *engine::FindObjectOfType<Idle>();
    const std::uint64_t allocations = CountAllocations([&] {
        for (auto _ : state) {
            engine::RoutineHandle handle = owner.StartRoutine(WaitOnce(kNeverDue, resumes));
            owner.StopRoutine(handle);
        }
    });
    state.counters["allocs_per_start"] =
        Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_StartStopRoutine)->ArgName("running")->Arg(0)->Arg(100)->Arg(10000);

// --- Object lifetime -------------------------------------------------------------------------------

// 1,000 objects with one component each: created, one frame (Start, Update), destroyed, and
// the frame that tears them down.
void BM_CreateDestroyObjects(benchmark::State& state) {
    constexpr int kObjects = 1000;
    engine::Engine engine;
    engine.RunFrames(kWarmupFrames, kFrame);
    std::vector<engine::SceneObject*> objects;
    objects.reserve(kObjects);
    std::uint64_t creating = 0;
    std::uint64_t firstFrame = 0;
    std::uint64_t tearingDown = 0;
    for (auto _ : state) {
        creating += CountAllocations([&] {
            for (int i = 0; i < kObjects; ++i) {
                engine::SceneObject& object = engine::SceneObject::Create("Prop");
                object.AddComponent<Ticker>();
                objects.push_back(&object);
            }
        });
        firstFrame += CountAllocations([&] { engine.Step(kFrame); });
        tearingDown += CountAllocations([&] {
            for (engine::SceneObject* object : objects)
                engine::Destroy(object);
            engine.Step(kFrame);
        });
        objects.clear();
    }
    const double made = static_cast<double>(state.iterations()) * kObjects;
    state.counters["per_object"] = Counter(made, Counter::kIsRate | Counter::kInvert);
    state.counters["allocs_create"] = Counter(static_cast<double>(creating) / made);
    state.counters["allocs_first_frame"] = Counter(static_cast<double>(firstFrame) / made);
    state.counters["allocs_teardown"] = Counter(static_cast<double>(tearingDown) / made);
}
BENCHMARK(BM_CreateDestroyObjects);

// --- Weak references and lookups -------------------------------------------------------------------

// One Ref<T> resolved again and again (the table slot stays in cache).
void BM_RefResolveHot(benchmark::State& state) {
    engine::Engine engine;
    const engine::Ref<Ticker> ref(&engine::SceneObject::Create("Target").AddComponent<Ticker>());
    for (auto _ : state)
        benchmark::DoNotOptimize(ref.Get());
}
BENCHMARK(BM_RefResolveHot);

// A Ref<T> to a destroyed component: the generation check that makes it read as absent.
void BM_RefResolveAbsent(benchmark::State& state) {
    engine::Engine engine;
    engine::SceneObject& object = engine::SceneObject::Create("Target");
    const engine::Ref<Ticker> ref(&object.AddComponent<Ticker>());
    engine::DestroyImmediate(&object);
    if (ref.Get() != nullptr) {
        state.SkipWithError("a reference to a destroyed component still resolves");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(ref.Get());
}
BENCHMARK(BM_RefResolveAbsent);

// 10,000 references to 10,000 components resolved in a row and used, as a manager holding
// references to every prop would each frame.
void BM_RefResolveMany(benchmark::State& state) {
    constexpr int kTargets = 10000;
    engine::Engine engine;
    std::vector<engine::Ref<Ticker>> refs;
    refs.reserve(kTargets);
    for (int i = 0; i < kTargets; ++i)
        refs.emplace_back(&engine::SceneObject::Create("Target").AddComponent<Ticker>());
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (const auto& ref : refs) {
            if (const Ticker* ticker = ref.Get()) sum += ticker->ticks;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["per_ref"] =
        Counter(static_cast<double>(state.iterations()) * kTargets, Counter::kIsRate | Counter::kInvert);
}
BENCHMARK(BM_RefResolveMany);

// GetComponent<T> on an object with a transform and three components, T being the last: of types
// the registry does not know (a dynamic_cast per component passed), and of registered types, as
// every game component is (the answer per registered type is kept after the first).
template <class Other, class Wanted>
void BM_GetComponentOf(benchmark::State& state) {
    engine::Engine engine;
    engine::SceneObject& object = engine::SceneObject::Create("Target");
    object.AddComponent<Other>();
    object.AddComponent<Other>();
    object.AddComponent<Wanted>();
    for (auto _ : state)
        benchmark::DoNotOptimize(object.GetComponent<Wanted>());
}
void BM_GetComponent(benchmark::State& state) { BM_GetComponentOf<Idle, Ticker>(state); }
BENCHMARK(BM_GetComponent);

class RegisteredIdle final : public engine::Component {
    REFLECTED_TYPE(RegisteredIdle);
};
class RegisteredTicker final : public engine::Component {
    REFLECTED_TYPE(RegisteredTicker);
};
REGISTER_COMPONENT(RegisteredIdle, "Bench.RegisteredIdle") {}
REGISTER_COMPONENT(RegisteredTicker, "Bench.RegisteredTicker") {}
void BM_GetComponentRegistered(benchmark::State& state) { BM_GetComponentOf<RegisteredIdle, RegisteredTicker>(state); }
BENCHMARK(BM_GetComponentRegistered);

}  // namespace

BENCHMARK_MAIN();
