// Costs of the UI toolkit's per-frame and per-call work. Targets: 10,000 running tweens cost at
// most 30 ns per tween per frame with no allocation per frame in steady state; starting a tween
// through Begin on an object that had one allocates nothing; an event channel raised to 1,000
// listeners costs at most 5 ns per listener; natural sorting of 100,000 names is reported
// against std::sort with plain string comparison.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/PanelGroup.h"
#include "toolkit/collections/NaturalSortComparer.h"
#include "toolkit/events/ScriptableEvent.h"
#include "toolkit/tweens/TweenAlpha.h"
#include "toolkit/tweens/TweenPosition.h"

#include "support/AllocationCounter.h"

using namespace Corvane::Utilities;

namespace {

constexpr double kFrame = 1.0 / 60.0;

// Tweens that never finish (a ping-pong), each on its own object, stepped a second first.
struct TweenStage {
    explicit TweenStage(int count) {
        for (int i = 0; i < count; ++i) {
            engine::SceneObject& object = engine::SceneObject::Create("Tweened");
            auto& tween = object.AddComponent<Tweens::TweenPosition>();
            tween.style = Tweens::Tween::Style::PingPong;
            tween.method = Tweens::Tween::Method::EaseInOut;
            tween.duration = 1.0f + static_cast<float>(i % 7) * 0.1f;
            tween.to = {1, 2, 3};
        }
        for (int f = 0; f < 60; ++f)
            engine.Step(kFrame);
    }
    engine::Engine engine;
};

// Whole frames of a scene holding only `count` running tweens: the time per tween includes the
// engine's per-frame walk over the components.
void BM_RunningTweens(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    TweenStage stage(count);
    const std::uint64_t before = benchsupport::Allocations();
    for (auto _ : state)
        stage.engine.Step(kFrame);
    const auto frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(benchsupport::Allocations() - before) / frames);
    state.counters["per_tween"] =
        benchmark::Counter(frames * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RunningTweens)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same frames without tweens, for the engine's own share.
void BM_EmptyObjects(benchmark::State& state) {
    engine::Engine engine;
    for (int i = 0; i < state.range(0); ++i)
        engine::SceneObject::Create("Idle");
    for (int f = 0; f < 60; ++f)
        engine.Step(kFrame);
    for (auto _ : state)
        engine.Step(kFrame);
}
BENCHMARK(BM_EmptyObjects)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Begin on an object whose tween of that kind is reused: a menu fading the same panel again.
void BM_BeginAgain(benchmark::State& state) {
    engine::Engine engine;
    engine::SceneObject& panel = engine::SceneObject::Create("Panel");
    panel.AddComponent<engine::PanelGroup>();
    Tweens::TweenAlpha::Begin(&panel, 0.5f, 0.0f);
    engine.Step(kFrame);
    float target = 1;
    const std::uint64_t before = benchsupport::Allocations();
    for (auto _ : state) {
        benchmark::DoNotOptimize(Tweens::TweenAlpha::Begin(&panel, 0.5f, target));
        target = 1 - target;
    }
    state.counters["allocs_per_begin"] = benchmark::Counter(
        static_cast<double>(benchsupport::Allocations() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_BeginAgain);

// Listens to a channel through a bound member, as the listener component does.
class Hearer final : public engine::Component {
public:
    void Hear(const Events::ScriptableEventArgs& args) { heard += args.HasPayload() ? 2 : 1; }
    std::uint64_t heard = 0;
};

void BM_RaiseChannel(benchmark::State& state) {
    engine::Engine engine;
    Events::ScriptableEvent channel;
    const auto count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        auto& hearer = engine::SceneObject::Create("Hearer").AddComponent<Hearer>();
        channel.Add(engine::Bind<const Events::ScriptableEventArgs&>(&hearer, &Hearer::Hear));
    }
    const Events::ScriptableEventArgs args(nullptr);
    const std::uint64_t before = benchsupport::Allocations();
    for (auto _ : state)
        channel.Invoke(args);
    const auto raises = static_cast<double>(state.iterations());
    state.counters["allocs_per_raise"] =
        benchmark::Counter(static_cast<double>(benchsupport::Allocations() - before) / raises);
    state.counters["per_listener"] =
        benchmark::Counter(raises * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RaiseChannel)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Names as content has them: words, numbers of varied length, some spaces and case.
std::vector<std::string> Names(int count) {
    std::mt19937 random(7);
    const char* words[] = {"Scene", "scene", "Bear", "Take", "clip", "Fox", "Bush", "tree"};
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::string name = words[random() % 8];
        name += std::to_string(random() % 1000);
        name += random() % 3 == 0 ? " " : "_";
        name += words[random() % 8];
        name += std::to_string(random() % 100);
        names.push_back(std::move(name));
    }
    return names;
}

// Sorts a fresh copy of the names each iteration, timing only `sort(copy)`.
template <class Sort>
void TimeSorting(benchmark::State& state, Sort sort) {
    const std::vector<std::string> names = Names(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> copy = names;
        state.ResumeTiming();
        sort(copy);
        benchmark::DoNotOptimize(copy.data());
    }
}

// A fresh comparer each time, so splitting every name once (and its collation keys) is counted.
void BM_NaturalSort(benchmark::State& state) {
    TimeSorting(state, [](std::vector<std::string>& names) {
        Collections::NaturalSortComparer<> order;
        order.StableSort(names, [](const std::string& name) -> const std::string& { return name; });
    });
}
BENCHMARK(BM_NaturalSort)->Arg(100000)->Unit(benchmark::kMillisecond);

// Through the comparer as a predicate: each comparison looks both names up in the cache.
void BM_NaturalSortByPredicate(benchmark::State& state) {
    TimeSorting(state, [](std::vector<std::string>& names) {
        Collections::NaturalSortComparer<> order;
        std::stable_sort(names.begin(), names.end(), order.Less());
    });
}
BENCHMARK(BM_NaturalSortByPredicate)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_PlainSort(benchmark::State& state) {
    TimeSorting(state, [](std::vector<std::string>& names) { std::sort(names.begin(), names.end()); });
}
BENCHMARK(BM_PlainSort)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
