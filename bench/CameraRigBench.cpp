// Per-frame cost of the world around the child: the camera rig (gyroscope camera, and in VR
// the culling volume widened before every camera renders), the look-direction arrow and the
// gaze outline on 100 lookable objects, with the gaze moving to the next object every few
// frames. The targets: under 20 µs a frame on the CPU and no allocation in steady state.
// range(0): 1 in VR mode, 0 held in the hand; range(1): 0 for the baseline without them. The gaze pointer's
// own cost is in GazeBench.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/assets/ResourceStore.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/device/DeviceModule.h"
#include "engine/input/DeviceAttitude.h"
#include "engine/input/InputModule.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderModule.h"
#include "engine/xr/XRModule.h"
#include "gaze/LookTriggeredOutline.h"
#include "shell/XRManager.h"
#include "support/AllocationCounter.h"
#include "support/Authoring.h"
#include "support/TempContent.h"

namespace {

constexpr int kTargets = 100;
constexpr int kFramesPerTarget = 5;
constexpr double kDelta = 1.0 / 60.0;

// The rig, the arrow pointing to the first target, and 100 outlined boxes on rings around the camera.
engine::Json Scene(bool withRig) {
    engine::Json doc = engine::Json::parse(R"({ "objects": [
      { "id": "head", "name": "Head", "components": [ { "type": "Corvane.Brambleton.GyroCamera", "transformToMove": "#head" } ],
        "children": [ { "id": "cam", "name": "Main Camera", "components": [
            { "type": "Camera", "tag": "MainCamera" }, { "type": "Corvane.Brambleton.EyesPointer", "_maxDistance": 10 } ] } ] },
      { "id": "rig", "name": "Rig", "components": [ { "type": "Corvane.Brambleton.CameraManager", "standardCamera": "#head" } ] },
      { "id": "canvas", "name": "Canvas", "components": [ { "type": "RectTransform" }, { "type": "Canvas" } ],
        "children": [ { "id": "arrow", "name": "Arrow", "components": [ { "type": "RectTransform" }, { "type": "Image" } ] } ] },
      { "id": "help", "name": "Help", "components": [ { "type": "Corvane.Brambleton.ArrowHelper", "canvas": "#canvas",
          "arrow": "#arrow", "objectToPointTo": "#t0", "helperEnabled": true, "countdownShowHelp": 0 } ] } ] })");
    if (!withRig) {
        // The baseline: the same camera, pointer, canvas and boxes, without rig, arrow or outline.
        doc["objects"][0].erase("components");
        doc["objects"].erase(3);
        doc["objects"].erase(1);
    }
    for (int i = 0; i < kTargets; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i % 25) / 25.0f;
        doc["objects"].push_back({{"id", "t" + std::to_string(i)},
                                  {"name", "Lookable"},
                                  {"transform",
                                   {{"position",
                                     {8.0f * std::cos(angle), -3.0f + 2.0f * static_cast<float>(i / 25),
                                      8.0f * std::sin(angle)}}}},
                                  {"components",
                                   {{{"type", "BoxCollider"}},
                                    {{"type", "MeshRenderer"}},
                                    {{"type", withRig ? "Corvane.Brambleton.LookTriggeredOutline"
                                                      : "Corvane.Brambleton.LookableObject"},
                                     {"outlineMaterial", "Materials/Outline"}}}}});
        if (!withRig) doc["objects"].back()["components"][2].erase("outlineMaterial");
    }
    return doc;
}

void BM_RigArrowOutlineFrame(benchmark::State& state) {
    testsupport::TempContent content;
    content.Write("Materials/Outline.asset.json",
                  R"({ "type": "Material", "shader": "Brambleton/Outline" })");
    engine::Engine engine;
    engine.AddModule<engine::ResourcesModule>(content.Root());
    engine.AddModule<engine::Physics>();
    engine.AddModule<engine::RenderModule>();
    engine.AddModule<engine::XRModule>();
    auto& input = engine.AddModule<engine::InputModule>();
    engine.AddModule<engine::DeviceModule>().SetSupportsGyroscope(true);
    input.Push(engine::InputEvent::GyroAttitude(engine::DeviceAttitudeForView(engine::Quaternion::Identity)));
    Corvane::Brambleton::XRManager::Instance()->SetXREnabled(state.range(0) != 0);
    std::string error;
    if (!testsupport::BuildSceneDocument(Scene(state.range(1) != 0), error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    engine::SceneObject* camera = engine::SceneObject::Find("Main Camera");
    std::vector<engine::Vector3> targets;
    for (engine::SceneObject* object : engine::World::Current().Objects()) {
        if (object->Name() == "Lookable" && object->GetTransform().Parent() == nullptr) {
            targets.push_back(object->GetTransform().Position());
        }
    }
    // Every object looked at once first: its copies made and the lists warmed up.
    std::size_t frame = 0;
    const auto lookNext = [&] {
        if (frame % kFramesPerTarget == 0) {
            camera->GetTransform().SetForward(targets[(frame / kFramesPerTarget) % kTargets].Normalized());
        }
        ++frame;
        engine.Step(kDelta);
    };
    for (int i = 0; i < kTargets * kFramesPerTarget; ++i)
        lookNext();
    const std::uint64_t before = benchsupport::Allocations();
    for (auto _ : state)
        lookNext();
    state.counters["allocationsPerFrame"] =
        static_cast<double>(benchsupport::Allocations() - before) / static_cast<double>(state.iterations());
}
// range(1): 1 with the rig, the arrow and the outlines; 0 the baseline to subtract.
BENCHMARK(BM_RigArrowOutlineFrame)
    ->ArgNames({"vr", "rig"})
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
