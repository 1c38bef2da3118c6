// Feeds arbitrary bytes to the controller reader as a ".controller.json" document. A
// refused controller says why, and so does one whose clips are missing; an accepted one runs
// in an Animator for a few frames while every parameter is set, triggered and reset, and
// every state is asked for by name. The clips it may name are the fuzz content folder's
// (Animations/Wave, Hop and Still), whose events copy and destroy objects mid-step.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/core/SceneObject.h"
#include "engine/scenes/ObjectTemplate.h"
#include "support/FuzzSupport.h"

namespace {

engine::Animator* Alive(engine::ObjectHandle handle) {
    return dynamic_cast<engine::Animator*>(engine::ObjectTable::Resolve(handle));
}

// Sets every parameter one way for frame `frame`: triggers on even frames, bools alternating,
// numbers walking through negative, zero and large values.
void SetParameters(engine::Animator& animator, const engine::AnimatorController& controller, int frame) {
    for (const engine::AnimatorParameter& p : controller.Parameters()) {
        switch (p.type) {
            case engine::AnimatorParameterType::Trigger:
                if (frame % 2 == 0) {
                    animator.SetTrigger(p.name);
                } else if (frame == 3) {
                    animator.ResetTrigger(p.name);
                }
                break;
            case engine::AnimatorParameterType::Bool:
                animator.SetBool(p.name, frame % 2 == 1);
                break;
            case engine::AnimatorParameterType::Int:
                animator.SetInteger(p.name, frame * 3 - 4);
                break;
            case engine::AnimatorParameterType::Float:
                animator.SetFloat(p.name, static_cast<float>(frame) * 0.75f - 1.0f);
                break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Json document;
    if (!fuzzsupport::BeginInput(data, size, document)) return 0;
    engine::Engine& engine = fuzzsupport::SharedEngine();

    std::string error;
    const std::shared_ptr<engine::AnimatorControllerData> read =
        engine::ReadAnimatorControllerData(document, "fuzz.controller.json", error);
    if (read == nullptr) {
        fuzzsupport::ExpectReason(error, "a refused controller must say why");
        return 0;
    }
    engine::AnimatorController controller(*read);
    controller.SetPath("Controllers/Fuzz");
    engine::ResourceStore& store = fuzzsupport::Store();
    if (!controller.ResolveClips(
            [&store](std::string_view path) { return store.Load<engine::AnimationClip>(path); }, error)) {
        fuzzsupport::ExpectReason(error, "a controller whose clips are missing must say why");
        return 0;
    }

    const auto* prefab = store.Load<engine::ObjectTemplate>("Prefabs/A");
    if (prefab == nullptr) fuzzsupport::Fail("the fuzz content folder has no Prefabs/A");
    engine::SceneObject* object = engine::Instantiate(*prefab);
    if (object == nullptr) fuzzsupport::Fail("Prefabs/A does not build");
    auto& added = object->AddComponent<engine::Animator>();
    added.SetController(&controller);
    const engine::ObjectHandle handle = added.Handle();

    constexpr double kDeltas[] = {1.0 / 60.0, 1.0 / 60.0, 0.25, 1.0 / 60.0, 3.0, 1.0 / 60.0};
    for (int frame = 0; frame < static_cast<int>(std::size(kDeltas)); ++frame) {
        engine::Animator* animator = Alive(handle);
        if (animator == nullptr) break;  // a clip event destroyed it
        SetParameters(*animator, controller, frame);
        for (int layer = 0; layer < controller.LayerCount(); ++layer) {
            const auto& states = controller.Layers()[static_cast<std::size_t>(layer)].states;
            if (frame == 2 && !states.empty()) animator->Play(states[states.size() - 1].name, layer, 0.5f);
            (void)animator->GetCurrentAnimatorStateInfo(layer);
            (void)animator->GetCurrentAnimatorClipInfo(layer);
        }
        engine.Step(kDeltas[frame]);
    }
    if (engine::Animator* animator = Alive(handle)) {
        animator->SetSpeed(0.0f);
        engine.Step(1.0 / 60.0);
        animator = Alive(handle);
        if (animator != nullptr) animator->GetSceneObject().SetActive(false);
        engine.Step(1.0 / 60.0);
        if ((animator = Alive(handle)) != nullptr) animator->GetSceneObject().SetActive(true);
        engine.Step(1.0 / 60.0);
    }
    fuzzsupport::ClearWorld();
    return 0;
}
