/*
 * Reads animator controllers from JSON, checks them, and holds the result as an asset that can
 * also be built in code. Reading goes from parameters to layers to states to transitions and turns
 * names into list indexes on the way, so what a name refers to must be known before it is used.
 * Clips stay paths until ResolveClips looks them up. The editing methods call Touch after a
 * change, and an Animator compares the version to know when to bind again. The resource kind
 * registered at the end joins these steps for files.
 */
#include "engine/animation/AnimatorController.h"

#include <cmath>
#include <limits>

#include "engine/assets/ResourceStore.h"
#include "engine/reflection/FieldTraits.h"
#include "engine/scenes/ContentBuilder.h"

namespace engine {
namespace {

// The error text in ReadLayer spells this limit out, so change both together.
constexpr float kMaxSpeed = 1000.0f;

struct ModeName {
    const char* name;
    AnimatorConditionMode mode;
};
// Spellings accepted in files, matched exactly. A new mode needs a row here, a place in ModeFits
// and ModesFor, and a case in Animator::Holds.
constexpr ModeName kModes[] = {
    {"If", AnimatorConditionMode::If},           {"IfNot", AnimatorConditionMode::IfNot},
    {"Greater", AnimatorConditionMode::Greater}, {"Less", AnimatorConditionMode::Less},
    {"Equals", AnimatorConditionMode::Equals},   {"NotEqual", AnimatorConditionMode::NotEqual},
};

// Keeps conditions to modes that Animator::Holds can answer from the parameter's own field: If and
// IfNot read the bool, the others compare a number. Int is defined by exclusion, so a newly added
// mode would be accepted for ints unless it is ruled out here.
bool ModeFits(AnimatorConditionMode mode, AnimatorParameterType type) {
    switch (type) {
        case AnimatorParameterType::Trigger:
            return mode == AnimatorConditionMode::If;
        case AnimatorParameterType::Bool:
            return mode == AnimatorConditionMode::If || mode == AnimatorConditionMode::IfNot;
        case AnimatorParameterType::Int:
            return mode != AnimatorConditionMode::If && mode != AnimatorConditionMode::IfNot;
        case AnimatorParameterType::Float:
            return mode == AnimatorConditionMode::Greater || mode == AnimatorConditionMode::Less;
    }
    return false;
}

// Wording for ReadCondition's error; it has to list the same modes that ModeFits accepts.
const char* ModesFor(AnimatorParameterType type) {
    switch (type) {
        case AnimatorParameterType::Trigger:
            return "If";
        case AnimatorParameterType::Bool:
            return "If or IfNot";
        case AnimatorParameterType::Int:
            return "Greater, Less, Equals or NotEqual";
        case AnimatorParameterType::Float:
            return "Greater or Less";
    }
    return "";
}

// Reads a finite number from min to max, both included. The range is tested as double before the
// value is narrowed to float, and a failure leaves out unchanged. The text in `what` opens the
// error message, so it should state the rule.
bool ReadNumberIn(const Json& value, double min, double max, float& out, std::string_view what,
                  ReadContext& ctx) {
    if (!value.is_number() || !std::isfinite(value.get<double>()) || value.get<double>() < min ||
        value.get<double>() > max) {
        return ctx.Fail(std::string(what) + ", got " + DescribeJson(value));
    }
    out = value.get<float>();
    return true;
}

bool ReadBool(const Json& value, bool& out, ReadContext& ctx) {
    if (!value.is_boolean()) return ctx.Fail("expected true or false, got " + DescribeJson(value));
    out = value.get<bool>();
    return true;
}

bool ReadName(const Json& value, std::string& out, ReadContext& ctx) {
    if (!value.is_string() || value.get<std::string>().empty())
        return ctx.Fail("a name is a non-empty string");
    out = value.get<std::string>();
    return true;
}

// A name for messages: "Walk" as written, anything else described.
std::string Quoted(const Json& value) {
    return value.is_string() ? "\"" + value.get<std::string>() + "\"" : DescribeJson(value);
}

// The type is read before the other keys, because it decides how "default" is read, and the loop
// over the keys may meet "default" first. A value that is not a string equals none of the four
// type names and ends in the error.
bool ReadParameter(const Json& item, AnimatorParameter& out, ReadContext& ctx) {
    if (!item.is_object() || !item.contains("name") || !item.contains("type")) {
        return ctx.Fail(
            "a parameter is { \"name\": \"Jump\", \"type\": \"trigger\" } (or bool, int, float with "
            "\"default\")");
    }
    {
        ReadContext::Scope scope(ctx, "type");
        const Json& type = item["type"];
        if (type == "trigger") {
            out.type = AnimatorParameterType::Trigger;
        } else if (type == "bool") {
            out.type = AnimatorParameterType::Bool;
        } else if (type == "int") {
            out.type = AnimatorParameterType::Int;
        } else if (type == "float") {
            out.type = AnimatorParameterType::Float;
        } else {
            return ctx.Fail("a parameter's type is \"trigger\", \"bool\", \"int\" or \"float\", got " +
                            DescribeJson(type));
        }
    }
    // Unknown keys are refused, so a misspelt "default" is reported instead of leaving the
    // parameter at its built-in value.
    for (const auto& [key, value] : item.items()) {
        ReadContext::Scope scope(ctx, key);
        if (key == "name") {
            if (!ReadName(value, out.name, ctx)) return false;
        } else if (key == "default") {
            switch (out.type) {
                case AnimatorParameterType::Trigger:
                    return ctx.Fail("a trigger has no default; it starts unset");
                case AnimatorParameterType::Bool:
                    if (!ReadBool(value, out.defaultBool, ctx)) return false;
                    break;
                case AnimatorParameterType::Int:
                    if (!FieldTraits<int>::Read(value, out.defaultInt, ctx)) return false;
                    break;
                case AnimatorParameterType::Float:
                    if (!FieldTraits<float>::Read(value, out.defaultFloat, ctx)) return false;
                    break;
            }
        } else if (key != "type") {
            return ctx.Fail("unknown key \"" + key + "\" of a parameter (name, type, default)");
        }
    }
    return true;
}

// Stores the parameter as an index into `parameters`, so that list must be complete and keep its
// order from here on. Animator::Holds uses the same index for its values without checking it.
bool ReadCondition(const Json& item, const std::vector<AnimatorParameter>& parameters, AnimatorCondition& out,
                   ReadContext& ctx) {
    if (!item.is_object() || !item.contains("parameter") || !item.contains("mode")) {
        return ctx.Fail("a condition is { \"parameter\": \"Name\", \"mode\": \"If\" } or with \"threshold\"");
    }
    for (const auto& [key, value] : item.items()) {
        if (key != "parameter" && key != "mode" && key != "threshold") {
            ReadContext::Scope scope(ctx, key);
            return ctx.Fail("unknown key \"" + key + "\" of a condition (parameter, mode, threshold)");
        }
    }
    {
        ReadContext::Scope scope(ctx, "parameter");
        const Json& name = item["parameter"];
        // A name that is not a string skips the loop, so it ends in the same error as an unknown
        // one. This relies on out.parameter starting below 0.
        for (std::size_t i = 0; i < parameters.size() && name.is_string(); ++i) {
            if (parameters[i].name == name.get<std::string>()) out.parameter = static_cast<int>(i);
        }
        if (out.parameter < 0) {
            return ctx.Fail("no parameter " + Quoted(name) + "; declare it in \"parameters\"");
        }
    }
    const AnimatorParameter& parameter = parameters[static_cast<std::size_t>(out.parameter)];
    {
        ReadContext::Scope scope(ctx, "mode");
        bool known = false;
        for (const ModeName& m : kModes) {
            if (item["mode"] == m.name) {
                out.mode = m.mode;
                known = true;
            }
        }
        if (!known) {
            return ctx.Fail("a mode is If, IfNot, Greater, Less, Equals or NotEqual, got " +
                            DescribeJson(item["mode"]));
        }
        // Needs the parameter's type, hence the lookup above comes first. For example, Equals on a
        // float is refused, while Equals on an int passes.
        if (!ModeFits(out.mode, parameter.type)) {
            return ctx.Fail("\"" + parameter.name + "\" is a " +
                            std::string(AnimatorParameterTypeName(parameter.type)) +
                            ", which takes the mode " + ModesFor(parameter.type));
        }
    }
    const bool numeric =
        parameter.type == AnimatorParameterType::Int || parameter.type == AnimatorParameterType::Float;
    // One comparison catches both mistakes: a number without a threshold (true, false) and a bool
    // or trigger with one (false, true).
    if (numeric != item.contains("threshold")) {
        return ctx.Fail(numeric ? "a condition on a number needs a \"threshold\""
                                : "a condition on a bool or trigger takes no \"threshold\"");
    }
    if (numeric) {
        ReadContext::Scope scope(ctx, "threshold");
        if (!FieldTraits<float>::Read(item["threshold"], out.threshold, ctx)) return false;
    }
    return true;
}

// Resolves "to" against stateNames, whose positions are the state indexes of this layer; a
// transition cannot lead to another layer. Conditions are resolved against data.parameters.
// fromAny tells whether the entry comes from the layer's "anyState" list.
bool ReadTransition(const Json& item, const AnimatorControllerData& data, const Json& stateNames,
                    bool fromAny, AnimatorTransition& out, ReadContext& ctx) {
    if (!item.is_object() || !item.contains("to")) {
        return ctx.Fail(
            "a transition is { \"to\": \"State\", \"conditions\": [...] } and/or \"hasExitTime\": true");
    }
    for (const auto& [key, value] : item.items()) {
        ReadContext::Scope scope(ctx, key);
        if (key == "to") {
            for (std::size_t i = 0; i < stateNames.size(); ++i) {
                if (stateNames[i] == value) out.destination = static_cast<int>(i);
            }
            if (out.destination < 0) {
                return ctx.Fail("no state " + Quoted(value) + " in this layer to go to");
            }
        } else if (key == "conditions") {
            if (!value.is_array()) return ctx.Fail("\"conditions\" is a list of conditions");
            for (std::size_t i = 0; i < value.size(); ++i) {
                ReadContext::Scope cscope(ctx, i);
                AnimatorCondition condition;
                if (!ReadCondition(value[i], data.parameters, condition, ctx)) return false;
                out.conditions.push_back(condition);
            }
        } else if (key == "hasExitTime") {
            if (!ReadBool(value, out.hasExitTime, ctx)) return false;
        } else if (key == "exitTime") {
            // Counted in clip lengths, so values above 1 are meaningful: 2.5 on a looping state
            // means after two and a half passes.
            if (!ReadNumberIn(value, 0, 1e6, out.exitTime, "the exit time is a normalised time, 0 or more",
                              ctx)) {
                return false;
            }
        } else if (key == "duration") {
            if (!ReadNumberIn(value, 0, 1e6, out.duration, "the duration is a number of seconds, 0 or more",
                              ctx)) {
                return false;
            }
        } else if (key == "canTransitionToSelf" && fromAny) {
            // Accepted in an "anyState" list; in a state's own list the same key falls through to
            // the unknown-key error.
            if (!ReadBool(value, out.canTransitionToSelf, ctx)) return false;
        } else {
            return ctx.Fail("unknown key \"" + key +
                            "\" of a transition (to, conditions, hasExitTime, exitTime, duration" +
                            (fromAny ? ", canTransitionToSelf)" : ")"));
        }
    }
    // Checked after the loop because the keys may come in any order. Such a transition would pass
    // both ExitReached and Holds in the first step, so its state would be left as soon as it was
    // entered.
    if (out.conditions.empty() && !out.hasExitTime) {
        return ctx.Fail(
            "a transition without conditions needs \"hasExitTime\": true, or it would fire at once");
    }
    return true;
}

// Goes over the states twice: first to collect and check the names, then to read the rest. That
// way a transition can lead to a state listed later: with Idle and Run in this order, Idle's
// transition to "Run" resolves to index 1. The default state and "anyState" follow, as they need
// the names too.
bool ReadLayer(const Json& item, std::size_t index, AnimatorControllerData& data, AnimatorLayer& layer,
               ReadContext& ctx) {
    if (!item.is_object() || !item.contains("states")) {
        return ctx.Fail(
            "a layer is { \"name\": \"Base Layer\", \"defaultState\": \"Idle\", \"states\": [...] }");
    }
    // The fallback name is set before the keys are read, so "name" can replace it. The third
    // layer, index 2, becomes "Layer 2". The name must be final before the states are read, since
    // it goes into fullPathHash.
    layer.name = index == 0 ? "Base Layer" : "Layer " + std::to_string(index);
    for (const auto& [key, value] : item.items()) {
        ReadContext::Scope scope(ctx, key);
        if (key == "name") {
            if (!ReadName(value, layer.name, ctx)) return false;
        } else if (key == "defaultState") {
            // The type alone is checked here; the name is looked up further down, once the states
            // are known.
            if (!value.is_string()) return ctx.Fail("the default state is a state's name");
        } else if (key != "states" && key != "anyState") {
            return ctx.Fail("unknown key \"" + key + "\" of a layer (name, defaultState, states, anyState)");
        }
    }
    const Json& states = item["states"];
    // Kept as Json strings so they compare directly with values from the document. Position i is
    // the index of state i.
    Json names = Json::array();
    {
        ReadContext::Scope scope(ctx, "states");
        if (!states.is_array() || states.empty())
            return ctx.Fail("\"states\" is a list of at least one state");
        for (std::size_t i = 0; i < states.size(); ++i) {
            ReadContext::Scope sscope(ctx, i);
            const Json& s = states[i];
            if (!s.is_object() || !s.contains("name")) {
                return ctx.Fail(
                    "a state is { \"name\": \"Idle\", \"clip\": \"Animations/Idle\", \"transitions\": [...] "
                    "}");
            }
            ReadContext::Scope nscope(ctx, "name");
            std::string name;
            if (!ReadName(s["name"], name, ctx)) return false;
            // Names must be unique within a layer, because FindState returns the first match and
            // would hide a second one.
            for (const Json& other : names) {
                if (other == name) return ctx.Fail("the layer already has a state \"" + name + "\"");
            }
            names.push_back(name);
        }
        for (std::size_t i = 0; i < states.size(); ++i) {
            ReadContext::Scope sscope(ctx, i);
            AnimatorState state;
            state.name = names[i].get<std::string>();
            state.nameHash = AnimatorStringToHash(state.name);
            // State "Idle" in "Base Layer" is hashed as "Base Layer.Idle", the same form AddState
            // uses and AnimatorStateInfo::IsName compares with.
            state.fullPathHash = AnimatorStringToHash(layer.name + "." + state.name);
            for (const auto& [key, value] : states[i].items()) {
                ReadContext::Scope kscope(ctx, key);
                if (key == "name") continue;
                if (key == "clip") {
                    if (!value.is_string() || value.get<std::string>().empty()) {
                        return ctx.Fail("the clip is a resource path such as \"Animations/Bear/Walk\"");
                    }
                    state.clipPath = value.get<std::string>();
                } else if (key == "speed") {
                    if (!ReadNumberIn(value, 0, kMaxSpeed, state.speed,
                                      "the speed is a number from 0 to 1000", ctx)) {
                        return false;
                    }
                } else if (key == "loop") {
                    bool loop = false;
                    if (!ReadBool(value, loop, ctx)) return false;
                    // Set just when the key is present; left empty, the clip decides in IsLooping.
                    state.loop = loop;
                } else if (key == "transitions") {
                    if (!value.is_array()) return ctx.Fail("\"transitions\" is a list of transitions");
                    for (std::size_t t = 0; t < value.size(); ++t) {
                        ReadContext::Scope tscope(ctx, t);
                        AnimatorTransition transition;
                        if (!ReadTransition(value[t], data, names, false, transition, ctx)) return false;
                        state.transitions.push_back(std::move(transition));
                    }
                } else {
                    return ctx.Fail("unknown key \"" + key +
                                    "\" of a state (name, clip, speed, loop, transitions)");
                }
            }
            layer.states.push_back(std::move(state));
        }
    }
    if (item.contains("defaultState")) {
        ReadContext::Scope scope(ctx, "defaultState");
        // Marks "not found" during the search, so an unknown name is an error instead of quietly
        // keeping the initial default state.
        layer.defaultState = -1;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (names[i] == item["defaultState"]) layer.defaultState = static_cast<int>(i);
        }
        if (layer.defaultState < 0)
            return ctx.Fail("no state " + Quoted(item["defaultState"]) + " in this layer");
    }
    if (item.contains("anyState")) {
        ReadContext::Scope scope(ctx, "anyState");
        const Json& anyList = item["anyState"];
        if (!anyList.is_array()) return ctx.Fail("\"anyState\" is a list of transitions");
        for (std::size_t t = 0; t < anyList.size(); ++t) {
            ReadContext::Scope tscope(ctx, t);
            AnimatorTransition transition;
            if (!ReadTransition(anyList[t], data, names, true, transition, ctx)) return false;
            layer.anyStateTransitions.push_back(std::move(transition));
        }
    }
    return true;
}

}  // namespace

// The result depends on the bytes of the text alone, so it is the same in each run, which
// std::hash does not promise. Large values come out negative: "a" hashes to 3826002220 and is
// returned as -468965076. Different texts can share a hash.
int AnimatorStringToHash(std::string_view text) {
    std::uint32_t hash = 2166136261u;  // 32-bit FNV-1a
    for (char c : text) {
        // The cast matters for bytes above 127: where char is signed they would be sign-extended
        // and flip the upper bits too, giving another hash than on platforms where it is unsigned.
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return static_cast<int>(hash);
}

std::string_view AnimatorParameterTypeName(AnimatorParameterType type) {
    switch (type) {
        case AnimatorParameterType::Float:
            return "float";
        case AnimatorParameterType::Int:
            return "int";
        case AnimatorParameterType::Bool:
            return "bool";
        case AnimatorParameterType::Trigger:
            return "trigger";
    }
    return "parameter";
}

// Returns the checked data, or null with `error` set; reading stops at the first mistake. Clip
// paths are stored but not looked up, so no resource store is needed. `file` is handed to the
// ReadContext that builds the error text.
std::shared_ptr<AnimatorControllerData> ReadAnimatorControllerData(const Json& document,
                                                                   const std::string& file,
                                                                   std::string& error) {
    ReadContext ctx(file);
    // Returns nullptr so that a failing branch can record its message and leave with "return
    // fail()".
    auto fail = [&] {
        error = ctx.Error();
        return nullptr;
    };
    if (!document.is_object() || !document.contains("layers")) {
        ctx.Fail("a controller is { \"parameters\": [...], \"layers\": [{ \"states\": [...] }] }");
        return fail();
    }
    auto data = std::make_shared<AnimatorControllerData>();
    for (const auto& [key, value] : document.items()) {
        if (key != "parameters" && key != "layers") {
            ReadContext::Scope scope(ctx, key);
            ctx.Fail("unknown key \"" + key + "\" of a controller (parameters, layers)");
            return fail();
        }
    }
    // Optional, but read before the layers wherever it stands in the document, because conditions
    // look their parameters up in data->parameters.
    if (document.contains("parameters")) {
        ReadContext::Scope scope(ctx, "parameters");
        const Json& parameters = document["parameters"];
        if (!parameters.is_array()) {
            ctx.Fail("\"parameters\" is a list of parameters");
            return fail();
        }
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            ReadContext::Scope item(ctx, i);
            AnimatorParameter parameter;
            if (!ReadParameter(parameters[i], parameter, ctx)) return fail();
            for (const AnimatorParameter& other : data->parameters) {
                if (other.name == parameter.name) {
                    ctx.Fail("the controller already has a parameter \"" + parameter.name + "\"");
                    return fail();
                }
            }
            data->parameters.push_back(std::move(parameter));
        }
    }
    ReadContext::Scope scope(ctx, "layers");
    const Json& layers = document["layers"];
    if (!layers.is_array() || layers.empty()) {
        ctx.Fail("\"layers\" is a list of at least one layer");
        return fail();
    }
    for (std::size_t i = 0; i < layers.size(); ++i) {
        ReadContext::Scope item(ctx, i);
        AnimatorLayer layer;
        if (!ReadLayer(layers[i], i, *data, layer, ctx)) return fail();
        data->layers.push_back(std::move(layer));
    }
    return data;
}

AnimatorController::AnimatorController(AnimatorControllerData data) : data_(std::move(data)) {}

// Replaces clip paths by clips, found through the caller's function. A state without a path is
// passed over and keeps the clip it has, if it has one. It stops at the first clip that is
// missing; states before that one are already filled in, so treat the controller as unusable after
// false. An empty findClip counts as finding nothing.
bool AnimatorController::ResolveClips(const std::function<AnimationClip*(std::string_view path)>& findClip,
                                      std::string& error) {
    for (AnimatorLayer& layer : data_.layers) {
        for (AnimatorState& state : layer.states) {
            if (state.clipPath.empty()) continue;
            AnimationClip* clip = findClip ? findClip(state.clipPath) : nullptr;
            if (clip == nullptr) {
                error = "layer \"" + layer.name + "\", state \"" + state.name +
                        "\": there is no animation clip at \"" + state.clipPath + "\" (a file " +
                        state.clipPath + ".anim.json in the content folder)";
                return false;
            }
            state.clip = clip;
        }
    }
    // Animator::Bind compares versions, so without this an Animator already bound would go on with
    // targets found for the old clips.
    Touch();
    return true;
}

// The index returned is the one conditions store and Animators use for their values. It stays
// valid because parameters are appended here and not removed or reordered.
int AnimatorController::FindParameter(std::string_view name) const {
    for (std::size_t i = 0; i < data_.parameters.size(); ++i) {
        if (data_.parameters[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// Returns the new index, or -1 for an empty or taken name. An Animator already running this
// controller binds again afterwards, so its parameters return to their defaults and its layers
// start over.
int AnimatorController::AddParameter(AnimatorParameter parameter) {
    if (parameter.name.empty() || FindParameter(parameter.name) >= 0) return -1;
    data_.parameters.push_back(std::move(parameter));
    Touch();
    return static_cast<int>(data_.parameters.size()) - 1;
}

// The layer starts without states, and Animators pass over it until AddState gives it one. The
// name is part of the states' full path hashes, so it has to be right before they are added.
int AnimatorController::AddLayer(std::string name) {
    AnimatorLayer layer;
    layer.name = std::move(name);
    data_.layers.push_back(std::move(layer));
    Touch();
    return LayerCount() - 1;
}

// Returns the new state's index, or -1 for a bad layer, an empty name or one the layer already
// has. The path is copied from the clip, so a later ResolveClips looks up the same one.
int AnimatorController::AddState(int layer, std::string name, AnimationClip* clip, float speed,
                                 std::optional<bool> loop) {
    if (layer < 0 || layer >= LayerCount() || name.empty() || FindState(layer, name) >= 0) return -1;
    AnimatorLayer& l = data_.layers[static_cast<std::size_t>(layer)];
    AnimatorState state;
    // Both hashes are taken before the name is moved into the state.
    state.nameHash = AnimatorStringToHash(name);
    state.fullPathHash = AnimatorStringToHash(l.name + "." + name);
    state.name = std::move(name);
    state.clip = clip;
    if (clip != nullptr) state.clipPath = clip->Path();
    // Negative speeds become 0, and so does NaN, because the comparison is false for it.
    state.speed = speed >= 0.0f ? speed : 0.0f;
    state.loop = loop;
    l.states.push_back(std::move(state));
    Touch();
    return static_cast<int>(l.states.size()) - 1;
}

int AnimatorController::FindState(int layer, std::string_view name) const {
    if (layer < 0 || layer >= LayerCount()) return -1;
    const auto& states = data_.layers[static_cast<std::size_t>(layer)].states;
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i].name == name) return static_cast<int>(i);
    }
    return -1;
}

// MutableState serves as the range check here; a pair of indexes that does not exist is ignored
// without a message.
void AnimatorController::SetDefaultState(int layer, int state) {
    if (MutableState(layer, state) == nullptr) return;
    data_.layers[static_cast<std::size_t>(layer)].defaultState = state;
    Touch();
}

// Adds a transition to state `to` and returns it so the caller can fill in conditions and times. A
// `from` of -1 means the any-state list; lower values and states that do not exist give null. The
// pointer leads into a vector, so finish with it before adding another transition to the same
// list. Animators read transitions straight from the controller, so what is filled in through the
// pointer reaches them without a further Touch.
AnimatorTransition* AnimatorController::AddTransition(int layer, int from, int to) {
    if (MutableState(layer, to) == nullptr) return nullptr;
    AnimatorLayer& l = data_.layers[static_cast<std::size_t>(layer)];
    std::vector<AnimatorTransition>* list = &l.anyStateTransitions;
    if (from >= 0) {
        AnimatorState* source = MutableState(layer, from);
        if (source == nullptr) return nullptr;
        list = &source->transitions;
    } else if (from != -1) {
        return nullptr;
    }
    AnimatorTransition transition;
    transition.destination = to;
    list->push_back(std::move(transition));
    Touch();
    return &list->back();
}

// The state's own setting wins, even when it is false on a looping clip. Without a setting and
// without a clip the state does not loop.
bool AnimatorController::IsLooping(const AnimatorState& state) const {
    if (state.loop) return *state.loop;
    const AnimationClip* clip = state.clip.Get();
    return clip != nullptr && clip->IsLooping();
}

// Null for indexes out of range, which the editing methods use as their check. The pointer is good
// until the layer gains another state, since the vector may move its elements.
AnimatorState* AnimatorController::MutableState(int layer, int state) {
    if (layer < 0 || layer >= LayerCount()) return nullptr;
    auto& states = data_.layers[static_cast<std::size_t>(layer)].states;
    if (state < 0 || state >= static_cast<int>(states.size())) return nullptr;
    return &states[static_cast<std::size_t>(state)];
}

namespace {

// Carries the parsed data from the file-reading step to the step that makes the asset.
struct ControllerPayload {
    std::shared_ptr<AnimatorControllerData> data;
};

// Registered while static objects are initialised, before anything asks for a controller by type.
// Loading has two steps: the first parses the file without touching the resource store, the second
// makes the asset and loads its clips. A lookup for the base type Asset matches this kind too.
// Either step reports failure by returning null with the error set.
const std::size_t kControllerKind = ResourceStore::RegisterKind(AssetKind{
    "animator controller",
    {".controller.json"},
    [](std::type_index type) { return type == typeid(AnimatorController) || type == typeid(Asset); },
    [](const std::filesystem::path& file, std::string& error) -> AssetPayload {
        Json document;
        if (!ReadJsonDocument(file, document, error)) return nullptr;
        auto payload = std::make_shared<ControllerPayload>();
        payload->data = ReadAnimatorControllerData(document, file.filename().string(), error);
        if (!payload->data) return nullptr;
        return payload;
    },
    [](const AssetPayload& payload, std::string& error) -> std::unique_ptr<Asset> {
        // The constructor gets a copy of the data, so the payload itself stays unchanged.
        auto controller =
            std::make_unique<AnimatorController>(*std::static_pointer_cast<ControllerPayload>(payload)->data);
        ResourceStore* store = Resources::Current();
        // Loading a controller therefore loads the clips it names. Without a current store the
        // lookup returns null, so a controller that names a clip fails, while one without clips
        // still loads.
        const bool resolved = controller->ResolveClips(
            [store](std::string_view path) {
                return store != nullptr ? store->Load<AnimationClip>(path) : nullptr;
            },
            error);
        if (!resolved) return nullptr;
        return controller;
    },
});

}  // namespace
}  // namespace engine
