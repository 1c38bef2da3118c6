// Cost of the animation step: advancing animator controllers as a story scene has them — each
// character a root with four animated children, an idle and a walk clip with position,
// rotation and scale curves, parameter-driven transitions both ways, an any-state trigger and
// clip events. Target: 100 controllers advance in under 50 us per frame.
//
// Each benchmark also reports the heap allocations per frame in steady state (counted by the
// replaced global operator new below); the target there is zero.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimationModule.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/reflection/Registration.h"

// --- Allocation counting ---------------------------------------------------------------------

#include "support/AllocationCounter.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kWarmupFrames = 120;

// Receives the clip events, as a character's sound and eye components would.
class Footsteps final : public engine::Component {
    REFLECTED_TYPE(Footsteps);

public:
    void Step() { ++steps; }
    void Blink(int eye) { blinks += eye; }
    std::uint64_t steps = 0;
    std::int64_t blinks = 0;
};

REGISTER_COMPONENT(Footsteps, "Bench.Footsteps") {
    type.Operation("Step", &Footsteps::Step).Operation("Blink", &Footsteps::Blink);
}

// Three keys over `length` seconds: a swing from `from` to `to` and back.
engine::AnimationCurve Swing(float length, float from, float to) {
    return engine::AnimationCurve(
        {engine::Keyframe(0, from), engine::Keyframe(length * 0.5f, to), engine::Keyframe(length, from)});
}

// The clips and the controller every character shares, like a scene's character controllers.
struct Assets {
    engine::AnimationClip idle;
    engine::AnimationClip walk;
    engine::AnimationClip wave;
    engine::AnimatorController controller;

    Assets() {
        using engine::AnimatedProperty;
        idle.SetName("Idle");
        idle.SetLength(2.0f);
        idle.SetLooping(true);
        idle.SetCurve("Body", AnimatedProperty::PositionY, Swing(2, 0, 0.05f));
        idle.SetCurve("Body", AnimatedProperty::ScaleY, Swing(2, 1, 1.03f));
        idle.SetCurve("Head", AnimatedProperty::EulerY, Swing(2, -10, 10));
        idle.SetCurve("ArmL", AnimatedProperty::EulerZ, Swing(2, 5, 15));
        idle.SetCurve("ArmR", AnimatedProperty::EulerZ, Swing(2, -5, -15));
        idle.AddEvent({1.3f, "Blink", 1});

        walk.SetName("Walk");
        walk.SetLength(0.8f);
        walk.SetLooping(true);
        walk.SetCurve("Body", AnimatedProperty::PositionY, Swing(0.8f, 0, 0.1f));
        walk.SetCurve("Head", AnimatedProperty::EulerX, Swing(0.8f, -3, 3));
        walk.SetCurve("ArmL", AnimatedProperty::EulerX, Swing(0.8f, -30, 30));
        walk.SetCurve("ArmR", AnimatedProperty::EulerX, Swing(0.8f, 30, -30));
        walk.SetCurve("", AnimatedProperty::EulerY, engine::AnimationCurve::Linear(0, 0, 0.8f, 12));
        walk.AddEvent({0.0f, "Step", {}});
        walk.AddEvent({0.4f, "Step", {}});

        wave.SetName("Wave");
        wave.SetLength(1.5f);
        wave.SetCurve("ArmR", AnimatedProperty::EulerZ, Swing(1.5f, -15, -150));
        wave.SetCurve("ArmR", AnimatedProperty::EulerY, Swing(1.5f, 0, 20));

        controller.AddParameter({"Speed", engine::AnimatorParameterType::Float});
        controller.AddParameter({"Wave", engine::AnimatorParameterType::Trigger});
        controller.AddParameter({"SceneIndex", engine::AnimatorParameterType::Int});
        controller.AddLayer("Base Layer");
        const int idleState = controller.AddState(0, "Idle", &idle);
        const int walkState = controller.AddState(0, "Walk", &walk);
        const int waveState = controller.AddState(0, "Wave", &wave);
        controller.AddTransition(0, idleState, walkState)
            ->conditions.push_back({0, engine::AnimatorConditionMode::Greater, 0.5f});
        controller.AddTransition(0, walkState, idleState)
            ->conditions.push_back({0, engine::AnimatorConditionMode::Less, 0.5f});
        engine::AnimatorTransition* back = controller.AddTransition(0, waveState, idleState);
        back->hasExitTime = true;
        back->exitTime = 1.0f;
        engine::AnimatorTransition* wave = controller.AddTransition(0, -1, waveState);
        wave->conditions.push_back({1, engine::AnimatorConditionMode::If, 0.0f});
        wave->conditions.push_back({2, engine::AnimatorConditionMode::NotEqual, 3.0f});
    }
};

struct Scene {
    std::vector<engine::Animator*> animators;
    std::vector<Footsteps*> listeners;

    // Clip events delivered so far, to show the measured frames do real work.
    std::uint64_t Events() const {
        std::uint64_t n = 0;
        for (const Footsteps* f : listeners)
            n += f->steps + static_cast<std::uint64_t>(f->blinks);
        return n;
    }
};

Scene MakeCharacters(Assets& assets, int count) {
    Scene scene;
    for (int i = 0; i < count; ++i) {
        engine::SceneObject& root = engine::SceneObject::Create("Character " + std::to_string(i));
        for (const char* part : {"Body", "Head", "ArmL", "ArmR"}) {
            engine::SceneObject::Create(part).GetTransform().SetParent(&root.GetTransform());
        }
        scene.listeners.push_back(&root.AddComponent<Footsteps>());
        engine::Animator& animator = root.AddComponent<engine::Animator>();
        animator.SetController(&assets.controller);
        animator.SetInteger("SceneIndex", 2);
        scene.animators.push_back(&animator);
    }
    return scene;
}

// What the story does to its characters each frame: a few start or stop walking, now and then
// one waves. Over a second every character changes state about once.
void Direct(Scene& scene, std::int64_t frame) {
    const auto count = static_cast<std::int64_t>(scene.animators.size());
    for (std::int64_t k = 0; k < 2; ++k) {
        const std::int64_t i = (frame * 2 + k) % count;
        engine::Animator* a = scene.animators[static_cast<std::size_t>(i)];
        a->SetFloat("Speed", ((frame * 2 + k) / count) % 2 == 0 ? 1.0f : 0.0f);
    }
    if (frame % 30 == 0) scene.animators[static_cast<std::size_t>((frame / 30) % count)]->SetTrigger("Wave");
}

// An engine with the animation step and `count` characters, run through the warm-up frames.
struct Stage {
    explicit Stage(int count) : scene(MakeCharacters(assets, count)) {
        for (int f = 0; f < kWarmupFrames; ++f) {
            Direct(scene, f);
            engine.Step(kFrame);
        }
    }

    engine::Engine engine;
    engine::AnimationModule& module = engine.AddModule<engine::AnimationModule>();
    Assets assets;
    Scene scene;
    std::int64_t frame = kWarmupFrames;
};

// The animation step alone (frame step 8), as the module runs it once per frame.
void BM_AdvanceAnimators(benchmark::State& state) {
    Stage stage(static_cast<int>(state.range(0)));
    const std::uint64_t eventsBefore = stage.scene.Events();
    const std::uint64_t before = Allocations();
    for (auto _ : state) {
        Direct(stage.scene, stage.frame++);
        stage.module.OnAnimation();
    }
    const std::uint64_t allocations = Allocations() - before;
    const auto frames = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocations) / frames);
    state.counters["events_per_frame"] =
        benchmark::Counter(static_cast<double>(stage.scene.Events() - eventsBefore) / frames);
}
BENCHMARK(BM_AdvanceAnimators)->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

// A whole frame of a scene with animated characters and nothing else, for the overhead around it.
void BM_AnimatedFrame(benchmark::State& state) {
    Stage stage(static_cast<int>(state.range(0)));
    const std::uint64_t before = Allocations();
    for (auto _ : state) {
        Direct(stage.scene, stage.frame++);
        stage.engine.Step(kFrame);
    }
    const std::uint64_t allocations = Allocations() - before;
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_AnimatedFrame)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
