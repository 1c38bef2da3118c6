// Per-frame cost of the gaze pointer and the highlights it drives. The target: under 20 µs a
// frame. The scene: a camera with the pointer among 100 lookable boxes on rings around it, each
// with a mesh renderer sharing one material and a highlight; the gaze moves to the next box
// every few frames, so enter, still-visible and exit all happen.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "gaze/EyesPointer.h"
#include "gaze/LookTriggeredHighlight.h"

namespace {

using engine::SceneObject;
using engine::Vector3;

constexpr int kTargets = 100;
constexpr int kFramesPerTarget = 5;
constexpr double kDelta = 1.0 / 60.0;

// 4 rings of 25 boxes, 8 m away, 2 m apart: every box is within the pointer's 10 m.
std::vector<Vector3> PlaceTargets(const engine::Material& shared) {
    std::vector<Vector3> positions;
    for (int i = 0; i < kTargets; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i % 25) / 25.0f;
        const Vector3 p(8.0f * std::cos(angle), -3.0f + 2.0f * static_cast<float>(i / 25),
                        8.0f * std::sin(angle));
        SceneObject& object = SceneObject::Create("Lookable");
        object.GetTransform().SetPosition(p);
        object.AddComponent<engine::BoxCollider>();
        object.AddComponent<engine::MeshRenderer>().SetSharedMaterial(const_cast<engine::Material*>(&shared));
        object.AddComponent<Corvane::Brambleton::LookTriggeredHighlight>();
        positions.push_back(p);
    }
    return positions;
}

// One frame of the scene; range(0) = 1 with the pointer, 0 without it (the baseline to subtract).
void BM_GazeFrame(benchmark::State& state) {
    engine::Engine engine;
    engine.AddModule<engine::Physics>();
    std::unique_ptr<engine::Material> shared = engine::Material::Create(nullptr);
    SceneObject& camera = SceneObject::Create("Camera");
    camera.AddComponent<engine::Camera>();
    auto* pointer = state.range(0) != 0 ? &camera.AddComponent<Corvane::Brambleton::EyesPointer>() : nullptr;
    const std::vector<Vector3> targets = PlaceTargets(*shared);
    engine.RunFrames(2, kDelta);
    std::size_t frame = 0;
    std::int64_t gazedFrames = 0;
    for (auto _ : state) {
        if (frame % kFramesPerTarget == 0) {
            camera.GetTransform().SetForward(targets[(frame / kFramesPerTarget) % kTargets].Normalized());
        }
        ++frame;
        engine.Step(kDelta);
        if (pointer != nullptr && pointer->GazedAtObject() != nullptr) ++gazedFrames;
    }
    // 1 when every frame found its box: the pointer really did the work being timed.
    state.counters["hitRate"] = static_cast<double>(gazedFrames) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_GazeFrame)->ArgName("pointer")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
