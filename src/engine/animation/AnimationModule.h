#pragma once
// The animation subsystem: in frame step 8 it advances every enabled Animator, in the
// order they were enabled, by the frame's game delta. Animators add themselves when
// enabled and leave when disabled; without this module they keep their parameters
// but never move.

#include <cstddef>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/Ref.h"

namespace engine {

class Animator;

class AnimationModule final : public EngineModule {
public:
    // The running engine's animation module, or null when none is installed.
    static AnimationModule* Current();

    // Number of Animators it advances.
    std::size_t AnimatorCount() const { return animators_.size() - holes_; }

    void OnAnimation() override;

private:
    friend class Animator;
    void Add(Animator& animator);
    void Remove(Animator& animator);
    void Compact();

    std::vector<Ref<Animator>> animators_;
    std::size_t holes_ = 0;  // removed entries not yet compacted away
};

}  // namespace engine
