// Cost of the character components in a frame: 100 bears from the bundled prefab, each with its
// eyes following the eye bone and blinking at their random pauses, and its animation event relay
// looking up the walk's footstep points every frame while the bears walk. Target: under 20 us a
// frame for the components, and no heap allocation per frame in steady state.
//
// The components' share is the difference between a frame of the characters with them and the
// same frame with the eyes and the relays disabled (the animators, renderers and the rest of the
// frame are the same in both). BM_CharacterComponentUpdates times the components' own per-frame
// steps on their own, called as the engine's update walk calls them. docs/PERFORMANCE.md has
// the figures.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "characters/EyesMovement.h"
#include "engine/Engine.h"
#include "engine/animation/AnimationModule.h"
#include "engine/animation/Animator.h"
#include "engine/assets/ResourceStore.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/scenes/ObjectTemplate.h"
#include "story/ExternalAnimationEventManager.h"
#include "support/AllocationCounter.h"

namespace {

using Corvane::Brambleton::ExternalAnimationEventManager;
using Corvane::Brambleton::EyesMovement;

constexpr double kFrame = 1.0 / 60.0;
// Long enough for every bear to have blinked and for the walks' footstep points to have passed.
constexpr int kWarmupFrames = 600;

struct Stage {
    Stage(int count, bool components) {
        engine::Log::SetTerminalLevel(engine::LogLevel::Error);
        engine.AddModule<engine::ResourcesModule>(BRAMBLETON_CONTENT_DIR);
        engine.AddModule<engine::AnimationModule>();
        const engine::ObjectTemplate* bear = engine::Resources::Load<engine::ObjectTemplate>("Prefabs/Characters/Bear");
        if (bear == nullptr) return;
        for (int i = 0; i < count; ++i) {
            engine::SceneObject* copy = engine::Instantiate(*bear);
            if (copy == nullptr) return;
            copy->GetTransform().SetPosition(engine::Vector3(static_cast<float>(i % 10), 0, static_cast<float>(i / 10)));
            EyesMovement* eyes = copy->GetComponent<EyesMovement>();
            ExternalAnimationEventManager* relay = copy->GetComponent<ExternalAnimationEventManager>();
            if (eyes == nullptr || relay == nullptr) return;
            eyes->SetExpression("Standard");
            eyes->SetEnabled(components);
            relay->SetEnabled(components);
            // Half of them walk, so the relay scans the walk's points; the others idle.
            if (i % 2 == 0) copy->GetComponent<engine::Animator>()->SetTrigger("Walk");
            this->eyes.push_back(eyes);
            relays.push_back(relay);
        }
        engine.RunFrames(kWarmupFrames, kFrame);
        ready = true;
    }

    engine::Engine engine;
    std::vector<EyesMovement*> eyes;
    std::vector<ExternalAnimationEventManager*> relays;
    bool ready = false;
};

void Frames(benchmark::State& state, bool components) {
    Stage stage(static_cast<int>(state.range(0)), components);
    if (!stage.ready) {
        state.SkipWithError("the bear's prefab could not be copied with its eyes and relay");
        return;
    }
    const std::uint64_t before = benchsupport::Allocations();
    for (auto _ : state) stage.engine.Step(kFrame);
    const std::uint64_t allocations = benchsupport::Allocations() - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

// A whole frame of the bears with their eyes and relays.
void BM_CharacterFrame(benchmark::State& state) { Frames(state, true); }
BENCHMARK(BM_CharacterFrame)->Arg(100)->Unit(benchmark::kMicrosecond);

// The same frame with the eyes and relays disabled: what the components' share is measured against.
void BM_CharacterFrameWithoutComponents(benchmark::State& state) { Frames(state, false); }
BENCHMARK(BM_CharacterFrameWithoutComponents)->Arg(100)->Unit(benchmark::kMicrosecond);

// The eyes' and relays' per-frame steps alone (the blink routines' waits are in the frames above).
void BM_CharacterComponentUpdates(benchmark::State& state) {
    Stage stage(static_cast<int>(state.range(0)), true);
    if (!stage.ready) {
        state.SkipWithError("the bear's prefab could not be copied with its eyes and relay");
        return;
    }
    const std::uint64_t before = benchsupport::Allocations();
    for (auto _ : state) {
        for (EyesMovement* eyes : stage.eyes) eyes->Update();
        for (ExternalAnimationEventManager* relay : stage.relays) relay->Update();
    }
    const std::uint64_t allocations = benchsupport::Allocations() - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CharacterComponentUpdates)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
