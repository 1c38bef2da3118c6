#pragma once
// The Animator component: runs an animator controller on its scene object. Every
// frame (step 8) the animation module advances each enabled Animator by the game
// delta times its speed: the current state's clip time moves on, clip events whose
// moment was passed are delivered, transitions are tried, and the clip poses the
// object and its children.
//
// Within one step, per layer: time advances, then events fire, then at most one
// transition is taken (any-state transitions first, then the state's own, each in
// authored order), then the pose is applied. A transition switches at once: the new
// state starts at time 0 and its pose shows in the same frame. Parameters set before
// the step (in Update, routines, hooks) count in that step; a trigger stays set until
// a transition that tests it is taken, or until ResetTrigger.
//
// Disabling the Animator (or its object) rewinds it: when enabled again it starts in
// the default state and finds its animated children again. Parameter values are kept.
// A clip that turns some rotation axes of a target owns that target's rotation: the
// axes it leaves out hold the angles the target had when the Animator found it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimatorController.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"

namespace engine {

// A clip a layer plays, and how much it counts in the pose (0..1).
struct AnimatorClipInfo {
    Ref<AnimationClip> clip;
    float weight = 0.0f;
};

// The state a layer is in.
struct AnimatorStateInfo {
    std::string_view name;  // valid while the controller stays loaded
    int nameHash = 0;
    int fullPathHash = 0;  // of "Layer Name.State Name"
    // Time in the state over the clip's length: whole passes of a looping state count in the
    // integer part; a state that does not loop keeps counting past 1 after its clip ended.
    float normalizedTime = 0.0f;
    float length = 0.0f;  // seconds of one pass of its clip (1 for a state without a clip)
    float speed = 0.0f;   // the state's speed times the Animator's
    bool loop = false;

    // Whether this is the state called `stateName`, or "Layer Name.State Name".
    bool IsName(std::string_view stateName) const;
};

class Animator final : public Component {
    REFLECTED_TYPE(Animator);

public:
    Animator();
    ~Animator() override;

    // The controller it runs; null when none is set.
    AnimatorController* Controller() const { return controller_.Get(); }
    // Runs another controller: parameters take its defaults and the layers start over.
    void SetController(AnimatorController* controller);
    // Playback speed multiplier, 0 or more.
    float Speed() const { return speed_; }
    // Sets the speed; negative values are refused with a warning.
    void SetSpeed(float speed);

    // Whether the controller has a parameter with this name.
    bool HasParameter(std::string_view name) const;
    // Parameter access by name. A name the controller does not have, or one of another kind,
    // logs the warning 'Animator parameter "Name" does not exist in "Controllers/X"; ...' (or
    // '... is a bool, not an int; ...') and changes nothing; getters then return false / 0.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;

    // Number of layers of its controller (0 without one).
    int LayerCount() const;
    // The state `layer` is in; before its first step, the default state at time 0. An empty info
    // without a controller; a warning for a layer that does not exist.
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // The clips `layer` plays, with their weights (one clip at weight 1, none for an empty state).
    std::vector<AnimatorClipInfo> GetCurrentAnimatorClipInfo(int layer) const;
    // The same into `out` (cleared first), without allocating once `out` has room.
    void GetCurrentAnimatorClipInfo(int layer, std::vector<AnimatorClipInfo>& out) const;
    int GetCurrentAnimatorClipInfoCount(int layer) const;

    // Switches `layer` to the named state at `normalizedTime` now; it plays from the next step.
    // A state that does not exist is refused with a warning.
    void Play(std::string_view stateName, int layer = 0, float normalizedTime = 0.0f);

    // One animation step of `deltaSeconds` (before the speed), as the animation module runs it.
    void Advance(float deltaSeconds);

    // The hash state infos carry for a name.
    static int StringToHash(std::string_view name) { return AnimatorStringToHash(name); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AnimationModule;

    struct Value {
        float f = 0.0f;
        int i = 0;
        bool b = false;  // bools and triggers
    };
    struct LayerRun {
        int state = -1;     // -1: not entered yet
        double time = 0.0;  // seconds into the state, after speeds
        bool fresh = true;  // entered since the last step: events at its start time are due
    };
    struct ClipBinding {
        Ref<AnimationClip> clip;
        std::vector<Ref<Transform>> targets;  // one per clip track
        std::vector<Vector3> rotationBases;   // each target's Euler angles when bound
    };

    AnimatorController* Bind() const;
    void BindTargets(const AnimatorController& controller);
    int Parameter(std::string_view name, AnimatorParameterType type) const;
    void Enter(const AnimatorController& controller, int layer, int state, float normalizedTime);
    const AnimatorTransition* FindTransition(const AnimatorController& controller, int layer, double previous,
                                             double now, bool fresh) const;
    bool Holds(const AnimatorController& controller, const AnimatorTransition& transition) const;
    // False when an event disabled, destroyed or re-routed this Animator; the step then stops.
    bool DeliverEvents(const AnimationClip& clip, double previous, double now, bool fresh, bool loop);
    bool Fire(const Ref<AnimationClip>& clip, const AnimationEvent& event);
    bool ApplyPose(const AnimatorController& controller, int layer);
    bool StillRunning(std::uint32_t generation) const;
    void Rewind();

    // Registered operations (content passes strings).
    void SetTriggerByName(const std::string& name) { SetTrigger(name); }
    void ResetTriggerByName(const std::string& name) { ResetTrigger(name); }
    void PlayByName(const std::string& name) { Play(name); }

    Ref<AnimatorController> controller_;
    float speed_ = 1.0f;
    bool enabledField_ = true;  // the authored "enabled"; applied in Awake

    // Run-time state, bound lazily to the controller (parameters may be set before Awake).
    mutable ObjectHandle boundController_;
    mutable std::uint32_t boundVersion_ = 0;
    mutable std::vector<Value> values_;
    mutable std::vector<LayerRun> layers_;
    mutable std::uint32_t generation_ = 0;  // bumped by every state change and rebind
    std::vector<ClipBinding> bindings_;
    std::vector<std::vector<int>> stateBindings_;  // per layer, per state: index into bindings_ or -1
    mutable bool targetsBound_ = false;
    std::vector<std::string> warnedOperations_;  // "clip/operation" without a receiver, warned once
    std::uint32_t moduleSlot_ = 0;               // 1-based place in the animation module's list
};

}  // namespace engine
