// Feeds arbitrary bytes to the clip reader as an ".anim.json" document. A refused clip
// says why; an accepted one poses a small tree at any time, and plays in an Animator for a
// few frames of very different lengths, its events calling the probe's operations (which
// copy, destroy and move objects while the animation step runs).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/core/SceneObject.h"
#include "engine/scenes/ObjectTemplate.h"
#include "support/FuzzSupport.h"

namespace {

// Clip times worth sampling: before the start, inside, at the end, past it, far past it.
float SampleTime(const engine::AnimationClip& clip, int which) {
    const float length = clip.Length();
    switch (which) {
        case 0:
            return -1.0f;
        case 1:
            return 0.0f;
        case 2:
            return length * 0.37f;
        case 3:
            return length;
        case 4:
            return length * 2.5f;
        case 5:
            return 1e30f;
        default:
            return std::numeric_limits<float>::quiet_NaN();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Json document;
    if (!fuzzsupport::BeginInput(data, size, document)) return 0;
    engine::Engine& engine = fuzzsupport::SharedEngine();

    std::string error;
    const std::shared_ptr<engine::AnimationClipData> read =
        engine::ReadAnimationClipData(document, "fuzz.anim.json", "Fuzz", error);
    if (read == nullptr) {
        fuzzsupport::ExpectReason(error, "a refused clip must say why");
        return 0;
    }
    if (!(read->length > 0.0f) || !std::isfinite(read->length) || !(read->frameRate > 0.0f))
        fuzzsupport::Fail("an accepted clip has no usable length or frame rate");
    for (std::size_t i = 0; i < read->events.size(); ++i) {
        if (read->events[i].time < 0.0f || read->events[i].time > read->length ||
            (i > 0 && read->events[i].time < read->events[i - 1].time))
            fuzzsupport::Fail("an accepted clip's events are outside the clip or out of order");
    }

    engine::AnimationClip clip(*read);
    clip.SetPath("Animations/Fuzz");

    // The tree of Prefabs/A: a root with a Fuzz.Probe and a child "Eye" with a Fuzz.Beacon.
    const auto* prefab = fuzzsupport::Store().Load<engine::ObjectTemplate>("Prefabs/A");
    if (prefab == nullptr) fuzzsupport::Fail("the fuzz content folder has no Prefabs/A");
    engine::SceneObject* posed = engine::Instantiate(*prefab);
    if (posed == nullptr) fuzzsupport::Fail("Prefabs/A does not build");
    const engine::ObjectHandle posedHandle = posed->Handle();
    for (int which = 0; which < 7; ++which) {
        auto* alive = dynamic_cast<engine::SceneObject*>(engine::ObjectTable::Resolve(posedHandle));
        if (alive == nullptr) break;
        clip.SampleAnimation(*alive, SampleTime(clip, which));
    }

    // Played by an Animator: one state holding the clip, frames of a sixtieth, a half, and many seconds.
    engine::AnimatorController controller;
    const int layer = controller.AddLayer("Base Layer");
    controller.AddState(layer, "Play", &clip);
    engine::SceneObject* played = engine::Instantiate(*prefab);
    if (played == nullptr) fuzzsupport::Fail("Prefabs/A does not build");
    played->AddComponent<engine::Animator>().SetController(&controller);
    for (const double delta : {1.0 / 60.0, 1.0 / 60.0, 0.5, 7.0, 1.0 / 60.0})
        engine.Step(delta);

    fuzzsupport::ClearWorld();
    return 0;
}
