#pragma once
// An animator controller: the state machine an Animator runs. Parameters (triggers,
// bools, ints, floats) steer transitions between states; each state plays one clip.
// Controllers are assets read from ".controller.json" files (format in
// docs/ANIMATION_AND_XR.md) and may also be built in code.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/core/Asset.h"
#include "engine/core/Ref.h"
#include "engine/reflection/Json.h"

namespace engine {

// The hash that animator state reports carry for a name; the same text always gives the same hash.
int AnimatorStringToHash(std::string_view text);

enum class AnimatorParameterType : std::uint8_t { Float, Int, Bool, Trigger };
// "float", "int", "bool" or "trigger".
std::string_view AnimatorParameterTypeName(AnimatorParameterType type);

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    float defaultFloat = 0.0f;
    int defaultInt = 0;
    bool defaultBool = false;
};

enum class AnimatorConditionMode : std::uint8_t {
    If,        // a bool is true, a trigger is set
    IfNot,     // a bool is false
    Greater,   // an int or float is above the threshold
    Less,      // an int or float is below the threshold
    Equals,    // an int equals the threshold
    NotEqual,  // an int differs from the threshold
};

struct AnimatorCondition {
    int parameter = -1;  // index into the controller's parameters
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0.0f;
};

struct AnimatorTransition {
    int destination = -1;                       // state index within the layer
    std::vector<AnimatorCondition> conditions;  // all must hold
    bool hasExitTime = false;
    // Normalised time of the source state at which the transition may happen. Below 1 on a
    // looping state it is reached once per pass; otherwise from that time on.
    float exitTime = 1.0f;
    // Cross-fade length in seconds as authored. Animators switch states at once; the value is
    // kept for tools and for a later blending renderer.
    float duration = 0.0f;
    // Any-state transitions only: whether it may restart the state it leads to.
    bool canTransitionToSelf = true;
};

struct AnimatorState {
    std::string name;
    int nameHash = 0;          // of the name
    int fullPathHash = 0;      // of "Layer Name.State Name"
    Ref<AnimationClip> clip;   // may be absent: the state then poses nothing and lasts 1 s
    std::string clipPath;      // the clip's resource path as authored
    float speed = 1.0f;        // 0 or more
    std::optional<bool> loop;  // overrides the clip's own loop flag when set
    std::vector<AnimatorTransition> transitions;
};

struct AnimatorLayer {
    std::string name;
    int defaultState = 0;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> anyStateTransitions;  // tried before the current state's own
};

// What a controller file holds; plain data (clips not yet loaded), so files can be read on any thread.
struct AnimatorControllerData {
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorLayer> layers;
};

// Reads a controller document; null with `error` ("file: /json/path: cause") when it does not fit.
std::shared_ptr<AnimatorControllerData> ReadAnimatorControllerData(const Json& document,
                                                                   const std::string& file,
                                                                   std::string& error);

class AnimatorController final : public Asset {
public:
    AnimatorController() = default;
    explicit AnimatorController(AnimatorControllerData data);

    // Loads the clips the states name through `findClip`; false with `error` naming the first
    // state whose clip is missing.
    bool ResolveClips(const std::function<AnimationClip*(std::string_view path)>& findClip,
                      std::string& error);

    const std::vector<AnimatorParameter>& Parameters() const { return data_.parameters; }
    // Index of the parameter with this name, or -1.
    int FindParameter(std::string_view name) const;
    // Adds a parameter; returns its index, or -1 when the name is taken.
    int AddParameter(AnimatorParameter parameter);

    const std::vector<AnimatorLayer>& Layers() const { return data_.layers; }
    int LayerCount() const { return static_cast<int>(data_.layers.size()); }
    // Adds a layer and returns its index.
    int AddLayer(std::string name);
    // Adds a state to a layer; returns its index, or -1 for a missing layer or a taken name.
    int AddState(int layer, std::string name, AnimationClip* clip, float speed = 1.0f,
                 std::optional<bool> loop = std::nullopt);
    // Index of the state with this name in a layer, or -1.
    int FindState(int layer, std::string_view name) const;
    // Makes a state its layer's default; missing layers and states are ignored.
    void SetDefaultState(int layer, int state);
    // Adds a transition from state `from` (-1: from any state) to `to`; null for a missing layer
    // or state. The reference stays valid until the controller changes again.
    AnimatorTransition* AddTransition(int layer, int from, int to);

    // Whether a state repeats: its own loop setting, else its clip's.
    bool IsLooping(const AnimatorState& state) const;
    // Changes whenever the structure changes, so animators playing it start over.
    std::uint32_t Version() const { return version_; }

private:
    AnimatorState* MutableState(int layer, int state);
    void Touch() { ++version_; }

    AnimatorControllerData data_;
    std::uint32_t version_ = 1;
};

}  // namespace engine
