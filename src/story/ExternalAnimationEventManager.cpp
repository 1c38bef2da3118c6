/*
 * Fires authored points when the clips on the animator's first layer stand at their frames. Awake
 * builds an index from clip name to points sorted by frame; Update turns the animator state's
 * normalized time into a frame number and looks that frame up for each playing clip. A match is
 * announced in a fixed order: the code callback, the component's hook, then the point's own hook.
 */
#include "story/ExternalAnimationEventManager.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/log/Log.h"
#include "engine/reflection/Registration.h"

namespace Corvane::Brambleton {

void ExternalAnimationEventManager::Awake() {
    _animator = GetComponent<engine::Animator>();
    if (!_animator) {
        engine::Log::Warning(
            "ExternalAnimationEventManager: no Animator on this object, so no point fires; add the "
            "relay beside the character's Animator",
            this);
    }
    // Starts from an empty index, so running Awake again does not enter the points twice.
    _pointsDict.clear();
    // The index holds addresses of elements inside _points, so that vector must not be resized or
    // reassigned afterwards without rebuilding it.
    for (AnimationEventPoint& point : _points)
        _pointsDict[point.AnimationName].push_back(&point);
    for (auto& [name, points] : _pointsDict) {
        // Update relies on ascending frames to stop early. The stable sort keeps points of equal
        // frame in their authored order.
        std::stable_sort(
            points.begin(), points.end(),
            [](const AnimationEventPoint* a, const AnimationEventPoint* b) { return a->Frame < b->Frame; });
    }
}

void ExternalAnimationEventManager::Update() {
    engine::Animator* animator = _animator.Get();
    if (animator == nullptr || _pointsDict.empty()) return;
    animator->GetCurrentAnimatorClipInfo(0, clipsScratch);
    if (clipsScratch.empty()) return;
    const engine::AnimatorStateInfo state = animator->GetCurrentAnimatorStateInfo(0);
    for (const engine::AnimatorClipInfo& info : clipsScratch) {
        const engine::AnimationClip* clip = info.clip.Get();
        if (clip == nullptr) continue;
        const auto found = _pointsDict.find(clip->Name());
        if (found == _pointsDict.end()) continue;
        // Cut down to a whole frame: a 2 second clip at 30 frames per second and normalized time
        // 0.26 gives 15.6, so frame 15.
        const int currentFrame = static_cast<int>(clip->Length() * state.normalizedTime * clip->FrameRate());
        for (AnimationEventPoint* point : found->second) {
            // Once one point lies ahead, all those after it do too.
            if (point->Frame > currentFrame) break;
            if (point->Frame != currentFrame) continue;
            const std::string& name = found->first;
            Event(name, currentFrame);
            _event.Invoke(name);
            point->Event.Invoke();
            break;
        }
    }
}

REGISTER_RECORD(ExternalAnimationEventManager::AnimationEventPoint,
                "Corvane.Brambleton.ExternalAnimationEventManager.AnimationEventPoint") {
    type.Field("AnimationName", &ExternalAnimationEventManager::AnimationEventPoint::AnimationName)
        .Field("Frame", &ExternalAnimationEventManager::AnimationEventPoint::Frame)
        .Field("Event", &ExternalAnimationEventManager::AnimationEventPoint::Event);
}

REGISTER_COMPONENT(ExternalAnimationEventManager, "Corvane.Brambleton.ExternalAnimationEventManager") {
    type.Field("_points", &ExternalAnimationEventManager::_points)
        .Field("_event", &ExternalAnimationEventManager::_event);
}

}  // namespace Corvane::Brambleton
