#pragma once
// Attaches events to animation clips from outside them: each point names a clip and one of
// its frames, and fires on the game frames at which the first layer plays that clip at that
// frame. Clips stay free of story knowledge; the story reaches the characters at exact
// moments of their animations through these points.

#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/events/Callback.h"
#include "engine/events/EventHook.h"
#include "engine/reflection/TypeRegistry.h"

namespace engine {
class Animator;
struct AnimatorClipInfo;
}  // namespace engine

namespace Corvane::Brambleton {

class ExternalAnimationEventManager : public engine::Component {
    REFLECTED_TYPE(ExternalAnimationEventManager);

public:
    class AnimationEventPoint {
        REFLECTED_TYPE(AnimationEventPoint);

    public:
        std::string AnimationName;
        int Frame = 0;
        engine::EventHook<> Event;
    };

    // Code listeners: told the clip name and frame of every point that fires, before the hooks.
    engine::Callback<const std::string&, int> Event;

    void Awake() override;
    void Update() override;

private:
    std::vector<AnimationEventPoint> _points;
    // Authored notification; it hands the clip's name to its calls (hooks carry one value).
    engine::EventHook<std::string> _event;
    std::map<std::string, std::vector<AnimationEventPoint*>, std::less<>> _pointsDict;
    engine::Ref<engine::Animator> _animator;
    std::vector<engine::AnimatorClipInfo> clipsScratch;  // kept so a frame allocates nothing
};

}  // namespace Corvane::Brambleton
