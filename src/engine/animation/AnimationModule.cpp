/*
 * Advances the registered animators once per animation step. Each animator stores its list
 * position plus one in moduleSlot_, with 0 meaning unregistered, so Remove needs no search.
 * Removal leaves a null hole, and Compact closes holes only before a step, so positions stay put
 * while the loop runs.
 */
#include "engine/animation/AnimationModule.h"

#include "engine/animation/Animator.h"
#include "engine/backends/headless/HeadlessModules.h"
#include "engine/time/Time.h"

namespace engine {

AnimationModule* AnimationModule::Current() {
    return Engine::HasCurrent() ? Engine::Current().GetModule<AnimationModule>() : nullptr;
}

void AnimationModule::Add(Animator& animator) {
    if (animator.moduleSlot_ != 0) return;
    animators_.push_back(Ref<Animator>(&animator));
    animator.moduleSlot_ = static_cast<std::uint32_t>(animators_.size());
}

void AnimationModule::Remove(Animator& animator) {
    const std::uint32_t slot = animator.moduleSlot_;
    if (slot == 0 || slot > animators_.size()) return;
    animators_[slot - 1] = nullptr;
    animator.moduleSlot_ = 0;
    ++holes_;
}

void AnimationModule::Compact() {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < animators_.size(); ++i) {
        Animator* animator = animators_[i].Get();
        if (animator == nullptr) continue;
        // Shifts survivors down in order and renumbers them: with A, a hole and C, C's slot goes
        // from 3 to 2.
        animators_[kept] = animators_[i];
        animator->moduleSlot_ = static_cast<std::uint32_t>(++kept);
    }
    animators_.resize(kept);
    holes_ = 0;
}

void AnimationModule::OnAnimation() {
    if (holes_ > 0) Compact();
    const float delta = Time::DeltaTime();
    // Animators enabled by an event during this step join in the next frame.
    const std::size_t count = animators_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Indexed afresh each time, since an Add during Advance can reallocate the list.
        if (Animator* animator = animators_[i].Get()) animator->Advance(delta);
    }
}

namespace {

const bool kHeadlessRegistered = [] {
    HeadlessModules::Register(300, "animation", [](Engine& engine, const HeadlessSetup&, std::string&) {
        engine.AddModule<AnimationModule>();
        return true;
    });
    return true;
}();

}  // namespace
}  // namespace engine
