/*
 * Runs an animator controller's state machine for one scene object and writes the resulting pose.
 * Advance drives a step: Bind syncs the run-time vectors with the controller, BindTargets finds
 * the animated transforms, then for each layer time moves on, DeliverEvents calls out,
 * FindTransition picks a switch, Enter makes it and ApplyPose writes the transforms. Parameter
 * calls and queries also go through Bind, so they work before the first step. Event handlers and
 * object activation can re-enter this code, so generation_ and Ref checks follow those calls.
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/AnimationModule.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/reflection/Registration.h"
#include "engine/trace/Trace.h"

namespace engine {
namespace {

// However small a looping clip and long a frame, one step delivers at most this many passes of
// its events (the latest ones), so a stalled frame cannot turn into an endless burst of calls.
constexpr long long kMaxPassesPerStep = 1000;

std::string WithArticle(AnimatorParameterType type) {
    return (type == AnimatorParameterType::Int ? "an " : "a ") + std::string(AnimatorParameterTypeName(type));
}

std::string ControllerName(const AnimatorController& controller) {
    return controller.Path().empty() ? std::string("its controller") : "\"" + controller.Path() + "\"";
}

}  // namespace

// Compares hashes, not text. "Walk" is met by nameHash and "Base Layer.Walk" by fullPathHash, so
// one call serves both spellings.
bool AnimatorStateInfo::IsName(std::string_view stateName) const {
    const int hash = AnimatorStringToHash(stateName);
    return hash == nameHash || hash == fullPathHash;
}

Animator::Animator() = default;

Animator::~Animator() {
    if (moduleSlot_ == 0) return;
    if (AnimationModule* module = AnimationModule::Current()) module->Remove(*this);
}

// Binds at once, so parameters set right after this call land in the new controller's values. Null
// makes Bind clear the old run-time state; the controller already bound, at the same version,
// changes nothing.
void Animator::SetController(AnimatorController* controller) {
    controller_ = controller;
    Bind();
}

void Animator::SetSpeed(float speed) {
    // The negated comparison also refuses NaN, for which >= is false; isfinite then refuses
    // infinity. Zero is accepted and holds the clip time still.
    if (!(speed >= 0.0f) || !std::isfinite(speed)) {
        Log::Warning("An Animator's speed is 0 or more; it stays " + Json(speed_).dump(), this);
        return;
    }
    speed_ = speed;
}

// Brings values_ and layers_ in line with the current controller and returns it, or null without
// one. Getters call it too, hence the const and the mutable fields. An unchanged handle and
// version return early; otherwise parameters take their defaults and layers become "not entered".
// Call it before indexing either vector.
AnimatorController* Animator::Bind() const {
    AnimatorController* controller = controller_.Get();
    if (controller == nullptr) {
        if (!boundController_.IsNull()) {
            boundController_ = {};
            values_.clear();
            layers_.clear();
            targetsBound_ = false;
            ++generation_;
        }
        return nullptr;
    }
    // The handle alone would miss a controller edited in place: after AddParameter or AddLayer the
    // vectors here would be shorter than its lists.
    if (controller->Handle() == boundController_ && controller->Version() == boundVersion_) return controller;
    boundController_ = controller->Handle();
    boundVersion_ = controller->Version();
    const auto& parameters = controller->Parameters();
    values_.assign(parameters.size(), Value{});
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        values_[i].f = parameters[i].defaultFloat;
        values_[i].i = parameters[i].defaultInt;
        values_[i].b = parameters[i].type == AnimatorParameterType::Bool && parameters[i].defaultBool;
    }
    layers_.assign(static_cast<std::size_t>(controller->LayerCount()), LayerRun{});
    // The old targets belong to the old clips, so the next Advance looks them up again. The new
    // generation ends an event or pose loop in progress.
    targetsBound_ = false;
    ++generation_;
    return controller;
}

// Finds the transform behind each clip track and notes its angles. States that play the same clip
// share one ClipBinding: states on clips A, B, A give two bindings and the indexes 0, 1, 0. It
// runs again after a rebind or rewind, so a child added in between is not picked up until then.
void Animator::BindTargets(const AnimatorController& controller) {
    bindings_.clear();
    stateBindings_.assign(static_cast<std::size_t>(controller.LayerCount()), {});
    Transform& root = GetTransform();
    for (std::size_t l = 0; l < controller.Layers().size(); ++l) {
        for (const AnimatorState& state : controller.Layers()[l].states) {
            const AnimationClip* clip = state.clip.Get();
            int index = -1;
            if (clip != nullptr) {
                for (std::size_t b = 0; b < bindings_.size() && index < 0; ++b) {
                    if (bindings_[b].clip.Get() == clip) index = static_cast<int>(b);
                }
                if (index < 0) {
                    ClipBinding binding;
                    binding.clip = state.clip;
                    for (const AnimationClip::Track& track : clip->Tracks()) {
                        Transform* target = track.path.empty() ? &root : root.Find(track.path);
                        if (target == nullptr) {
                            Log::Warning(
                                "Animation clip \"" + clip->Name() + "\" animates \"" + track.path +
                                    "\", which '" + Name() +
                                    "' does not have; those curves are skipped (check the child's name)",
                                this);
                        }
                        // A missing target is stored as null rather than left out, because
                        // ApplyPose uses the track number as index into both vectors.
                        binding.targets.emplace_back(target);
                        binding.rotationBases.push_back(target != nullptr ? target->LocalEulerAngles()
                                                                          : Vector3());
                    }
                    bindings_.push_back(std::move(binding));
                    index = static_cast<int>(bindings_.size()) - 1;
                }
            }
            stateBindings_[l].push_back(index);
        }
    }
    targetsBound_ = true;
}

// Turns a name into an index into values_, or logs the reason and returns -1. A result of 0 or
// more means that Bind has run, the index is in range and the type is the expected one. Types must
// match exactly: an int is not read as a float.
int Animator::Parameter(std::string_view name, AnimatorParameterType type) const {
    const AnimatorController* controller = Bind();
    if (controller == nullptr) {
        Log::Warning("Animator on '" + Name() + "' has no controller, so parameter \"" + std::string(name) +
                         "\" cannot be used; give it a controller",
                     this);
        return -1;
    }
    const int index = controller->FindParameter(name);
    if (index < 0) {
        Log::Warning("Animator parameter \"" + std::string(name) + "\" does not exist in " +
                         ControllerName(*controller) + "; add it to the controller or fix the name",
                     this);
        return -1;
    }
    const AnimatorParameterType actual = controller->Parameters()[static_cast<std::size_t>(index)].type;
    if (actual != type) {
        Log::Warning("Animator parameter \"" + std::string(name) + "\" is " + WithArticle(actual) + ", not " +
                         WithArticle(type) + "; use the call made for " + WithArticle(actual),
                     this);
        return -1;
    }
    return index;
}

bool Animator::HasParameter(std::string_view name) const {
    const AnimatorController* controller = Bind();
    return controller != nullptr && controller->FindParameter(name) >= 0;
}

void Animator::SetTrigger(std::string_view name) {
    const int i = Parameter(name, AnimatorParameterType::Trigger);
    if (i >= 0) values_[static_cast<std::size_t>(i)].b = true;
}

void Animator::ResetTrigger(std::string_view name) {
    const int i = Parameter(name, AnimatorParameterType::Trigger);
    if (i >= 0) values_[static_cast<std::size_t>(i)].b = false;
}

void Animator::SetBool(std::string_view name, bool value) {
    const int i = Parameter(name, AnimatorParameterType::Bool);
    if (i >= 0) values_[static_cast<std::size_t>(i)].b = value;
}

bool Animator::GetBool(std::string_view name) const {
    const int i = Parameter(name, AnimatorParameterType::Bool);
    return i >= 0 && values_[static_cast<std::size_t>(i)].b;
}

void Animator::SetInteger(std::string_view name, int value) {
    const int i = Parameter(name, AnimatorParameterType::Int);
    if (i >= 0) values_[static_cast<std::size_t>(i)].i = value;
}

int Animator::GetInteger(std::string_view name) const {
    const int i = Parameter(name, AnimatorParameterType::Int);
    return i >= 0 ? values_[static_cast<std::size_t>(i)].i : 0;
}

void Animator::SetFloat(std::string_view name, float value) {
    const int i = Parameter(name, AnimatorParameterType::Float);
    if (i >= 0) values_[static_cast<std::size_t>(i)].f = value;
}

float Animator::GetFloat(std::string_view name) const {
    const int i = Parameter(name, AnimatorParameterType::Float);
    return i >= 0 ? values_[static_cast<std::size_t>(i)].f : 0.0f;
}

int Animator::LayerCount() const {
    const AnimatorController* controller = Bind();
    return controller != nullptr ? controller->LayerCount() : 0;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    const AnimatorController* controller = Bind();
    if (controller == nullptr) return info;
    if (layer < 0 || layer >= controller->LayerCount()) {
        Log::Warning("Animator layer " + std::to_string(layer) + " does not exist; " +
                         ControllerName(*controller) + " has " + std::to_string(controller->LayerCount()) +
                         " (the first is 0)",
                     this);
        return info;
    }
    const AnimatorLayer& l = controller->Layers()[static_cast<std::size_t>(layer)];
    // A layer just made by AddLayer has no states, and defaultState would then index an empty
    // list.
    if (l.states.empty()) return info;
    const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    const AnimatorState& state =
        l.states[static_cast<std::size_t>(run.state >= 0 ? run.state : l.defaultState)];
    const AnimationClip* clip = state.clip.Get();
    // A state without a clip counts as one second long, so its normalised time equals its seconds.
    // Enter and Advance use the same rule and must agree with this one.
    const double length = clip != nullptr ? clip->Length() : 1.0;
    info.name = state.name;
    info.nameHash = state.nameHash;
    info.fullPathHash = state.fullPathHash;
    // Three seconds into a 2 second clip gives 1.5: one whole pass and half of the next.
    info.normalizedTime = run.state >= 0 ? static_cast<float>(run.time / length) : 0.0f;
    info.length = static_cast<float>(length);
    info.speed = state.speed * speed_;
    info.loop = controller->IsLooping(state);
    return info;
}

void Animator::GetCurrentAnimatorClipInfo(int layer, std::vector<AnimatorClipInfo>& out) const {
    out.clear();
    const AnimatorController* controller = Bind();
    if (controller == nullptr) return;
    if (layer < 0 || layer >= controller->LayerCount()) {
        GetCurrentAnimatorStateInfo(layer);  // logs the warning
        return;
    }
    const AnimatorLayer& l = controller->Layers()[static_cast<std::size_t>(layer)];
    if (l.states.empty()) return;
    const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    const AnimatorState& state =
        l.states[static_cast<std::size_t>(run.state >= 0 ? run.state : l.defaultState)];
    if (state.clip) out.push_back(AnimatorClipInfo{state.clip, 1.0f});
}

std::vector<AnimatorClipInfo> Animator::GetCurrentAnimatorClipInfo(int layer) const {
    std::vector<AnimatorClipInfo> out;
    GetCurrentAnimatorClipInfo(layer, out);
    return out;
}

int Animator::GetCurrentAnimatorClipInfoCount(int layer) const {
    std::vector<AnimatorClipInfo> out;
    GetCurrentAnimatorClipInfo(layer, out);
    return static_cast<int>(out.size());
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    AnimatorController* controller = Bind();
    if (controller == nullptr) {
        Log::Warning("Animator on '" + Name() + "' has no controller, so it cannot play \"" +
                         std::string(stateName) + "\"; give it a controller",
                     this);
        return;
    }
    // FindState checks the layer as well, so a negative result covers a bad layer and an unknown
    // name; the message below tells them apart.
    const int state = controller->FindState(layer, stateName);
    if (state < 0) {
        const std::string where =
            layer >= 0 && layer < controller->LayerCount()
                ? "layer \"" + controller->Layers()[static_cast<std::size_t>(layer)].name + "\""
                : "layer " + std::to_string(layer);
        Log::Warning("Animator state \"" + std::string(stateName) + "\" does not exist in " + where + " of " +
                         ControllerName(*controller) + "; check the state's name",
                     this);
        return;
    }
    // NaN and infinite start times become 0, and negative ones are raised to 0. Values above 1 are
    // kept: 1.5 on a 2 second clip starts at 3 seconds.
    Enter(*controller, layer, state, std::isfinite(normalizedTime) ? std::max(normalizedTime, 0.0f) : 0.0f);
}

// Play, the default entry and transitions all change a layer's state through here. The fresh flag
// makes events at the start time due, and the new generation makes a DeliverEvents loop in
// progress stop. Both indexes must be valid and Bind must have sized layers_, as nothing is
// checked here.
void Animator::Enter(const AnimatorController& controller, int layer, int state, float normalizedTime) {
    const AnimatorLayer& l = controller.Layers()[static_cast<std::size_t>(layer)];
    const AnimatorState& s = l.states[static_cast<std::size_t>(state)];
    const AnimationClip* clip = s.clip.Get();
    LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    run.state = state;
    run.time = static_cast<double>(normalizedTime) * (clip != nullptr ? clip->Length() : 1.0);
    run.fresh = true;
    ++generation_;
    if (Trace::Current() != nullptr) {
        Trace::Record("animator-state", Json{{"object", Name()}, {"layer", l.name}, {"state", s.name}});
    }
}

// Every condition has to hold. An empty list holds too, which lets a transition with an exit time
// alone pass.
bool Animator::Holds(const AnimatorController& controller, const AnimatorTransition& transition) const {
    for (const AnimatorCondition& c : transition.conditions) {
        const auto index = static_cast<std::size_t>(c.parameter);
        const Value& v = values_[index];
        const float number =
            controller.Parameters()[index].type == AnimatorParameterType::Int ? static_cast<float>(v.i) : v.f;
        bool holds = false;
        switch (c.mode) {
            case AnimatorConditionMode::If:
                holds = v.b;
                break;
            case AnimatorConditionMode::IfNot:
                holds = !v.b;
                break;
            case AnimatorConditionMode::Greater:
                holds = number > c.threshold;
                break;
            case AnimatorConditionMode::Less:
                holds = number < c.threshold;
                break;
            case AnimatorConditionMode::Equals:
                holds = number == c.threshold;
                break;
            case AnimatorConditionMode::NotEqual:
                holds = number != c.threshold;
                break;
        }
        if (!holds) return false;
    }
    return true;
}

namespace {

// Whether the source state reached the transition's exit time in this step.
bool ExitReached(const AnimatorTransition& t, double previous, double now, bool fresh, bool loop) {
    if (!t.hasExitTime) return true;
    const double exit = t.exitTime;
    if (loop && exit < 1.0) {
        // With exit 0.75 and now 1.8 this gives floor(1.05) + 0.75 = 1.75, reached in this step if
        // previous was 1.6. At now 1.7 it gives 0.75, a point of the pass before, so the
        // transition waits.
        const double point = std::floor(now - exit) + exit;  // the latest pass's exit point not after now
        if (point < 0.0) return false;
        // An exit point counts in the step that crosses it. A fresh state also accepts a point
        // equal to its start time, so an exit time of 0 works on entry.
        return point > previous || (fresh && point >= previous);
    }
    // Without looping, or from exit time 1 up, this is a threshold that stays met, so a condition
    // that turns true later can still take the transition. Exit 2.5 on a looping state means after
    // two and a half passes.
    return now >= exit;
}

}  // namespace

// Returns the first transition that may be taken, or null. Times are in clip lengths, not seconds,
// to match exitTime. The layer must have been entered, and the pointer leads into the controller's
// own list, so use it before the controller is edited.
const AnimatorTransition* Animator::FindTransition(const AnimatorController& controller, int layer,
                                                   double previous, double now, bool fresh) const {
    const AnimatorLayer& l = controller.Layers()[static_cast<std::size_t>(layer)];
    const int current = layers_[static_cast<std::size_t>(layer)].state;
    const AnimatorState& state = l.states[static_cast<std::size_t>(current)];
    const bool loop = controller.IsLooping(state);
    for (const AnimatorTransition& t : l.anyStateTransitions) {
        // Without this skip, a condition that stays true would restart the destination state in
        // step after step.
        if (!t.canTransitionToSelf && t.destination == current) continue;
        if (ExitReached(t, previous, now, fresh, loop) && Holds(controller, t)) return &t;
    }
    for (const AnimatorTransition& t : state.transitions) {
        if (ExitReached(t, previous, now, fresh, loop) && Holds(controller, t)) return &t;
    }
    return nullptr;
}

// Asked after calling out to components: a different generation means a Play, rebind or rewind
// happened meanwhile, so the loop that asks must stop.
bool Animator::StillRunning(std::uint32_t generation) const {
    return generation_ == generation && targetsBound_;
}

// Delivers one event to the scene object's components. False means that a handler destroyed this
// Animator, after which the caller must not touch its members; self is taken beforehand to detect
// that.
bool Animator::Fire(const Ref<AnimationClip>& clip, const AnimationEvent& event) {
    const Ref<Animator> self(this);
    const int received =
        GetSceneObject().DeliverMessage(event.operation, event.argument.has_value() ? &event.argument : nullptr);
    if (!self) return false;
    // The handler may have destroyed the clip that owns the event, so the event is read again just
    // when the clip still resolves.
    const AnimationClip* source = clip.Get();
    if (received == 0 && source != nullptr) {
        const std::string& clipName = source->Name();
        std::string key = clipName + "/" + event.operation;
        if (std::find(warnedOperations_.begin(), warnedOperations_.end(), key) == warnedOperations_.end()) {
            warnedOperations_.push_back(std::move(key));
            Log::Warning("Animation event \"" + event.operation + "\" of clip \"" + clipName +
                             "\" has no receiver on '" + Name() + "'; add a component with that operation" +
                             (event.argument.has_value() ? " (taking the event's argument)" : "") +
                             " or remove the event",
                         this);
        }
    }
    return true;
}

// Fires the events between previous and now. A looping clip's times count on across passes instead
// of wrapping. When a handler moves the Animator on, the remaining events of the step are dropped.
bool Animator::DeliverEvents(const AnimationClip& clip, double previous, double now, bool fresh, bool loop) {
    const Ref<AnimationClip> keep(const_cast<AnimationClip*>(&clip));
    const std::uint32_t generation = generation_;
    const auto& events = clip.Events();
    const double length = clip.Length();
    // Leaving out the start keeps an event from firing twice: with steps 0.4 to 0.5 and 0.5 to
    // 0.6, an event at 0.5 fires in the first. A fresh state has no earlier step, so its start is
    // included.
    auto due = [&](double t) { return (t > previous || (fresh && t >= previous)) && t <= now; };
    // The order matters: once Fire reports the Animator destroyed, StillRunning must not read its
    // members.
    auto fire = [&](const AnimationEvent& e) { return Fire(keep, e) && keep && StillRunning(generation); };
    if (!loop) {
        if (previous > length) return true;
        for (std::size_t i = 0; i < events.size(); ++i) {
            if (due(events[i].time) && !fire(events[i])) return false;
        }
        return true;
    }
    // For a 2 second clip and a step from 3.5 to 6.5, passes 1 to 3 are visited. An event at 0.5
    // maps to 2.5, 4.5 and 6.5, of which the last two are due.
    long long first = static_cast<long long>(std::floor(previous / length));
    const long long last = static_cast<long long>(std::floor(now / length));
    first = std::max(first, last - kMaxPassesPerStep);
    for (long long pass = first; pass <= last; ++pass) {
        const double start = static_cast<double>(pass) * length;
        for (std::size_t i = 0; i < events.size(); ++i) {
            const double t = start + static_cast<double>(events[i].time);
            // Leaving the pass here relies on the clip's events being in time order.
            if (t > now) break;
            if (due(t) && !fire(events[i])) return false;
        }
    }
    return true;
}

// Writes the current state's clip to the transforms found by BindTargets, which must have run.
// True lets the step go on, also when there is nothing to pose; false ends it for the remaining
// layers too.
bool Animator::ApplyPose(const AnimatorController& controller, int layer) {
    const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    const AnimatorState& state =
        controller.Layers()[static_cast<std::size_t>(layer)].states[static_cast<std::size_t>(run.state)];
    const AnimationClip* clip = state.clip.Get();
    if (clip == nullptr) return true;
    const int b = stateBindings_[static_cast<std::size_t>(layer)][static_cast<std::size_t>(run.state)];
    if (b < 0) return true;
    const ClipBinding& binding = bindings_[static_cast<std::size_t>(b)];
    const float time = clip->WrapTime(run.time);
    const auto& tracks = clip->Tracks();
    const std::size_t count = std::min(tracks.size(), binding.targets.size());
    const std::uint32_t generation = generation_;
    const Ref<Animator> self(this);
    for (std::size_t i = 0; i < count; ++i) {
        Transform* target = binding.targets[i].Get();
        if (target == nullptr) continue;
        ApplyClipTrack(*clip, tracks[i], *target, time, &binding.rotationBases[i]);
        // Switching an object on or off runs its components, which may stop this Animator.
        if (tracks[i].curve[static_cast<std::size_t>(AnimatedProperty::Active)] >= 0 &&
            (!self || !StillRunning(generation))) {
            return false;
        }
    }
    return true;
}

// A step of zero time still enters the default state, tries transitions and applies the pose, so
// an Animator at speed 0 keeps reacting to parameters.
void Animator::Advance(float deltaSeconds) {
    AnimatorController* controller = Bind();
    if (controller == nullptr) return;
    if (!targetsBound_) BindTargets(*controller);
    const double step = std::isfinite(deltaSeconds) && deltaSeconds > 0.0f && speed_ > 0.0f
                            ? static_cast<double>(deltaSeconds) * static_cast<double>(speed_)
                            : 0.0;
    const Ref<Animator> self(this);
    for (std::size_t l = 0; l < layers_.size(); ++l) {
        const int layer = static_cast<int>(l);
        const AnimatorLayer& layerData = controller->Layers()[l];
        if (layerData.states.empty()) continue;
        if (layers_[l].state < 0) Enter(*controller, layer, layerData.defaultState, 0.0f);
        LayerRun& run = layers_[l];
        const AnimatorState& state = layerData.states[static_cast<std::size_t>(run.state)];
        const AnimationClip* clip = state.clip.Get();
        const double length = clip != nullptr ? clip->Length() : 1.0;
        // Copied before events fire, because a handler that calls Play rewrites the run.
        const double previous = run.time;
        const bool fresh = run.fresh;
        run.time += step * static_cast<double>(state.speed);
        // Cleared before the events go out, so that a Play made by a handler can set it again for
        // the next step.
        run.fresh = false;
        const double now = run.time;
        bool rerouted = false;
        if (clip != nullptr && !clip->Events().empty() &&
            !DeliverEvents(*clip, previous, now, fresh, controller->IsLooping(state))) {
            // An event disabled or destroyed this Animator, or gave it another controller: stop here.
            if (!self || !IsActiveAndEnabled() || Bind() != controller || !targetsBound_) return;
            rerouted = true;  // it played another state: keep that one and pose it
        }
        // After a re-route no transition is tried, so the state a handler chose is not replaced in
        // the same step.
        if (!rerouted) {
            if (const AnimatorTransition* t =
                    FindTransition(*controller, layer, previous / length, now / length, fresh)) {
                // Uses up the triggers this transition tested; other triggers stay set.
                for (const AnimatorCondition& c : t->conditions) {
                    if (controller->Parameters()[static_cast<std::size_t>(c.parameter)].type ==
                        AnimatorParameterType::Trigger) {
                        values_[static_cast<std::size_t>(c.parameter)].b = false;
                    }
                }
                // Time past the exit point is not carried over: leaving a 1 second clip at 1.3
                // starts the next state at 0, not at 0.3.
                Enter(*controller, layer, t->destination, 0.0f);
            }
        }
        if (!ApplyPose(*controller, layer)) return;
    }
}

// Leaves values_ alone. The new generation also ends an event or pose loop whose own call caused
// the disabling.
void Animator::Rewind() {
    for (LayerRun& run : layers_)
        run = LayerRun{};
    targetsBound_ = false;
    ++generation_;
}

void Animator::Awake() {
    if (!enabledField_) SetEnabled(false);
}

void Animator::OnEnable() {
    enabledField_ = true;
    if (AnimationModule* module = AnimationModule::Current()) module->Add(*this);
}

void Animator::OnDisable() {
    // Reads the component's own switch instead of storing false, since this also runs when the
    // object is switched off and the Animator itself stays enabled.
    enabledField_ = Enabled();
    if (AnimationModule* module = AnimationModule::Current()) module->Remove(*this);
    Rewind();
}

// These are the names content uses. Play takes a state name alone here, so it acts on layer 0 and
// starts at time 0.
REGISTER_COMPONENT(Animator, "Animator") {
    type.Doc("The Animator component: runs an animator controller on its scene object.");
    type.Field("controller", &Animator::controller_)
        .Field("enabled", &Animator::enabledField_)
        .Field("speed", &Animator::speed_)
        .Operation("SetTrigger", &Animator::SetTriggerByName)
        .Operation("ResetTrigger", &Animator::ResetTriggerByName)
        .Operation("Play", &Animator::PlayByName);
}

}  // namespace engine
