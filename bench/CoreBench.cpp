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
#include "engine/core/World.h"
#include "engine/routines/Routine.h"

// --- Allocation counting ---------------------------------------------------------------------
// Every form of operator new lands in one of these two, so nothing the engine allocates is
// missed (coroutine frames, vectors, strings, std::function targets).

namespace {

std::atomic<std::uint64_t> g_allocations{0};

void* CountedAllocate(std::size_t size) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}

void* CountedAllocate(std::size_t size, std::align_val_t alignment) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    return std::aligned_alloc(align, ((size == 0 ? 1 : size) + align - 1) / align * align);
}

void* OrThrow(void* p) {
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

std::uint64_t Allocations() {
    return g_allocations.load(std::memory_order_relaxed);
}

}  // namespace

void* operator new(std::size_t size) {
    return OrThrow(CountedAllocate(size));
}
void* operator new[](std::size_t size) {
    return OrThrow(CountedAllocate(size));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocate(size);
}
void* operator new(std::size_t size, std::align_val_t al) {
    return OrThrow(CountedAllocate(size, al));
}
void* operator new[](std::size_t size, std::align_val_t al) {
    return OrThrow(CountedAllocate(size, al));
}
void* operator new(std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return CountedAllocate(size, al);
}
void* operator new[](std::size_t size, std::align_val_t al, const std::nothrow_t&) noexcept {
    return CountedAllocate(size, al);
}

void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}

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

// Makes `owners` idle components, one per object, each starting `perOwner` routines that
// wait for `kNeverDue` seconds.
std::vector<Idle*> MakeWaitingRoutines(int owners, int perOwner, std::uint64_t& resumes) {
    std::vector<Idle*> made;
    made.reserve(static_cast<std::size_t>(owners));
    for (int o = 0; o < owners; ++o) {
        Idle& idle = engine::SceneObject::Create("Waiter").AddComponent<Idle>();
        for (int r = 0; r < perOwner; ++r)
            (void)idle.StartRoutine(WaitOnce(kNeverDue, resumes));
        made.push_back(&idle);
    }
    return made;
}

// Wall time of one Step in the engine's current state, as the lowest batch mean, so a
// preempted batch does not inflate the figure that is subtracted from other frames.
double SteadyFrameNs(engine::Engine& engine, int batches = 5, int framesPerBatch = 2000) {
    double best = 1e300;
    for (int b = 0; b < batches; ++b) {
        const auto start = Clock::now();
        for (int f = 0; f < framesPerBatch; ++f)
            engine.Step(kFrame);
        const std::chrono::duration<double, std::nano> took = Clock::now() - start;
        best = std::min(best, took.count() / framesPerBatch);
    }
    return best;
}

void ReportAllocationsPerFrame(benchmark::State& state, std::uint64_t allocations, std::int64_t frames) {
    state.counters["allocs_per_frame"] =
        Counter(frames > 0 ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0);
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

    const std::uint64_t allocationsBefore = Allocations();
    std::int64_t frames = 0;
    for (auto _ : state) {
        engine.Step(kFrame);
        ++frames;
    }
    const std::uint64_t allocations = Allocations() - allocationsBefore;

    if (tickers.front()->ticks != static_cast<std::uint64_t>(frames + kWarmupFrames)) {
        state.SkipWithError("a component missed an Update; the measured frame is not the one described");
        return;
    }
    state.counters["per_component"] =
        Counter(static_cast<double>(frames) * kComponents, Counter::kIsRate | Counter::kInvert);
    ReportAllocationsPerFrame(state, allocations, frames);
}
BENCHMARK(BM_UpdateDispatch)->ArgName("per_object")->Arg(1)->Arg(10);

// --- Frames without due routines ---------------------------------------------------------------

// The fixed cost of a frame: every step with nothing to do.
void BM_EmptyFrame(benchmark::State& state) {
    engine::Engine engine;
    engine.RunFrames(kWarmupFrames, kFrame);
    const std::uint64_t allocationsBefore = Allocations();
    std::int64_t frames = 0;
    for (auto _ : state) {
        engine.Step(kFrame);
        ++frames;
    }
    ReportAllocationsPerFrame(state, Allocations() - allocationsBefore, frames);
}
BENCHMARK(BM_EmptyFrame);

// A whole frame while N routines (100 per owner) wait for seconds and none is due.
void BM_FrameWithWaitingRoutines(benchmark::State& state) {
    const int routines = static_cast<int>(state.range(0));
    engine::Engine engine;
    std::uint64_t resumes = 0;
    const auto owners = MakeWaitingRoutines(routines / 100, 100, resumes);
    engine.RunFrames(kWarmupFrames, kFrame);

    const std::uint64_t allocationsBefore = Allocations();
    std::int64_t frames = 0;
    for (auto _ : state) {
        engine.Step(kFrame);
        ++frames;
    }
    const std::uint64_t allocations = Allocations() - allocationsBefore;
    if (resumes != 0 || engine.Routines().Count() != static_cast<std::size_t>(routines)) {
        state.SkipWithError("a waiting routine resumed or ended; the frames measured were not idle");
        return;
    }
    ReportAllocationsPerFrame(state, allocations, frames);
}
BENCHMARK(BM_FrameWithWaitingRoutines)->Arg(100000);

// --- Resuming routines that waited for seconds ---------------------------------------------------

// K routines wait exactly one frame of game time in a loop, so each frame resumes all K of
// them and each waits again; 100,000 others wait without falling due, so the time heap is
// as deep as in a busy story. ns_per_resume = (frame - same frame with no one due) / K: one
// routine taken off the time heap, resumed, and put back with its next wait.
void BM_RoutineResume(benchmark::State& state) {
    const int due = static_cast<int>(state.range(0));
    engine::Engine engine;
    std::uint64_t idleResumes = 0;
    const auto owners = MakeWaitingRoutines(1000, 100, idleResumes);
    engine.RunFrames(kWarmupFrames, kFrame);
    const double emptyNs = SteadyFrameNs(engine);

    std::uint64_t resumes = 0;
    for (int k = 0; k < due; ++k) {
        (void)owners[static_cast<std::size_t>(k) % owners.size()]->StartRoutine(WaitForever(kFrame, resumes));
    }
    engine.RunFrames(kWarmupFrames, kFrame);
    resumes = 0;

    const std::uint64_t allocationsBefore = Allocations();
    std::int64_t frames = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        engine.Step(kFrame);
        ++frames;
    }
    const std::chrono::duration<double, std::nano> took = Clock::now() - start;
    const std::uint64_t allocations = Allocations() - allocationsBefore;

    if (idleResumes != 0 || resumes != static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(due)) {
        state.SkipWithError("the frame did not resume exactly K routines; the figure would be meaningless");
        return;
    }
    const double frameNs = took.count() / static_cast<double>(frames);
    state.counters["empty_frame_ns"] = Counter(emptyNs);
    state.counters["ns_per_resume"] = Counter((frameNs - emptyNs) / due);
    ReportAllocationsPerFrame(state, allocations, frames);
}
BENCHMARK(BM_RoutineResume)->ArgName("K")->Arg(1)->Arg(16)->Arg(256)->Arg(4096);

// K routines that waited one frame resume and run to their end in the measured frame; the
// end frees the coroutine frame. Timed per Step (manual time), setup excluded.
void BM_RoutineResumeToEnd(benchmark::State& state) {
    const int due = static_cast<int>(state.range(0));
    engine::Engine engine;
    std::uint64_t idleResumes = 0;
    const auto owners = MakeWaitingRoutines(1000, 100, idleResumes);
    engine.RunFrames(kWarmupFrames, kFrame);

    auto timedStep = [&engine] {
        const auto start = Clock::now();
        engine.Step(kFrame);
        return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
    };
    double emptyNs = 0;
    constexpr int kBaselineFrames = 2000;
    for (int f = 0; f < kBaselineFrames; ++f)
        emptyNs += timedStep();
    emptyNs /= kBaselineFrames;

    std::uint64_t resumes = 0;
    std::uint64_t allocations = 0;
    double totalNs = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        for (int k = 0; k < due; ++k) {
            (void)owners[static_cast<std::size_t>(k) % owners.size()]->StartRoutine(
                WaitOnce(kFrame, resumes));
        }
        const std::uint64_t allocationsBefore = Allocations();
        const double ns = timedStep();
        allocations += Allocations() - allocationsBefore;
        totalNs += ns;
        ++frames;
        state.SetIterationTime(ns * 1e-9);
    }
    if (idleResumes != 0 || resumes != static_cast<std::uint64_t>(frames) * static_cast<std::uint64_t>(due)) {
        state.SkipWithError("the frame did not resume exactly K routines; the figure would be meaningless");
        return;
    }
    state.counters["empty_frame_ns"] = Counter(emptyNs);
    state.counters["ns_per_resume"] = Counter((totalNs / static_cast<double>(frames) - emptyNs) / due);
    ReportAllocationsPerFrame(state, allocations, frames);
}
BENCHMARK(BM_RoutineResumeToEnd)->ArgName("K")->Arg(256)->Arg(4096)->UseManualTime();

// Starting a routine (first step up to its wait) and stopping it, on a component that
// already runs N routines: StartRoutine prunes the component's list of handles.
void BM_StartStopRoutine(benchmark::State& state) {
    const int alreadyRunning = static_cast<int>(state.range(0));
    engine::Engine engine;
    std::uint64_t resumes = 0;
    Idle& owner = *MakeWaitingRoutines(1, alreadyRunning, resumes).front();
    const std::uint64_t allocationsBefore = Allocations();
    for (auto _ : state) {
        engine::RoutineHandle handle = owner.StartRoutine(WaitOnce(kNeverDue, resumes));
        owner.StopRoutine(handle);
    }
    state.counters["allocs_per_start"] = Counter(static_cast<double>(Allocations() - allocationsBefore) /
                                                 static_cast<double>(state.iterations()));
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
    const std::uint64_t allocationsBefore = Allocations();
    for (auto _ : state) {
        for (int i = 0; i < kObjects; ++i) {
            engine::SceneObject& object = engine::SceneObject::Create("Prop");
            object.AddComponent<Ticker>();
            objects.push_back(&object);
        }
        engine.Step(kFrame);
        for (engine::SceneObject* object : objects)
            engine::Destroy(object);
        engine.Step(kFrame);
        objects.clear();
    }
    const double made = static_cast<double>(state.iterations()) * kObjects;
    state.counters["per_object"] = Counter(made, Counter::kIsRate | Counter::kInvert);
    state.counters["allocs_per_object"] =
        Counter(static_cast<double>(Allocations() - allocationsBefore) / made);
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

// GetComponent<T> on an object with a transform and three components, T being the last.
void BM_GetComponent(benchmark::State& state) {
    engine::Engine engine;
    engine::SceneObject& object = engine::SceneObject::Create("Target");
    object.AddComponent<Idle>();
    object.AddComponent<Idle>();
    object.AddComponent<Ticker>();
    for (auto _ : state)
        benchmark::DoNotOptimize(object.GetComponent<Ticker>());
}
BENCHMARK(BM_GetComponent);

}  // namespace

BENCHMARK_MAIN();
