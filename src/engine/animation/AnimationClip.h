#pragma once
// An animation clip: curves that move the transforms of an object and its children
// over time, and events that call a named operation on the object's components at
// given moments. Clips are assets read from ".anim.json" files (see
// docs/ANIMATION_AND_XR.md for the format); animator controllers play them.

#include <any>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationCurve.h"
#include "engine/core/Asset.h"
#include "engine/math/Vector3.h"
#include "engine/reflection/Json.h"

namespace engine {

class SceneObject;
class Transform;

// The transform values (and the active flag) a clip curve can drive.
enum class AnimatedProperty : std::uint8_t {
    PositionX,  // "localPosition.x"
    PositionY,
    PositionZ,
    EulerX,  // "localEulerAngles.x", degrees
    EulerY,
    EulerZ,
    ScaleX,  // "localScale.x"
    ScaleY,
    ScaleZ,
    Active,  // "active": the object is active while the curve is above 0.5
};
inline constexpr int kAnimatedPropertyCount = 10;

// The property named in content ("localPosition.x"), or nothing for an unknown name.
std::optional<AnimatedProperty> AnimatedPropertyFromName(std::string_view name);
std::string_view AnimatedPropertyName(AnimatedProperty property);

// Curves one clip may hold (tracks keep curve indices in 16 bits); longer files are refused.
inline constexpr std::size_t kMaxClipCurves = 4096;

// One curve of a clip and what it drives.
struct ClipCurve {
    std::string path;  // child path below the animated object ("Arm/Hand"); empty for the object itself
    AnimatedProperty property = AnimatedProperty::PositionX;
    AnimationCurve curve;
};

// A moment in a clip that calls an operation by name on the animated object's components,
// like a named message, with at most one constant argument (int, float or std::string).
struct AnimationEvent {
    float time = 0.0f;
    std::string operation;
    std::any argument;  // empty when the operation is called without one
};

// Everything a clip file holds; plain data, so files can be read on any thread.
struct AnimationClipData {
    std::string name;
    float length = 1.0f;
    float frameRate = 30.0f;
    bool loop = false;
    std::vector<ClipCurve> curves;
    std::vector<AnimationEvent> events;  // sorted by time, authored order kept for equal times
};

// Reads a clip document; null with `error` ("file: /json/path: cause") when it does not fit.
// `defaultName` is used when the document gives no "name".
std::shared_ptr<AnimationClipData> ReadAnimationClipData(const Json& document, const std::string& file,
                                                         const std::string& defaultName, std::string& error);

class AnimationClip final : public Asset {
public:
    // The curves of one target, by property (indices into Curves(), -1 where none).
    struct Track {
        std::string path;
        std::int16_t curve[kAnimatedPropertyCount];
    };

    AnimationClip() : AnimationClip(AnimationClipData{}) {}
    explicit AnimationClip(AnimationClipData data);

    // The clip's name, which animator clip reports carry; its file name unless the file names it.
    // A clip made in code without a name reports its resource path.
    const std::string& Name() const { return data_.name.empty() ? Path() : data_.name; }
    void SetName(std::string name) { data_.name = std::move(name); }
    // Length in seconds, always above 0.
    float Length() const { return data_.length; }
    // Sets the length; values that are not above 0 are refused with a warning.
    void SetLength(float seconds);
    // Frames per second the clip was authored at, always above 0.
    float FrameRate() const { return data_.frameRate; }
    // Sets the frame rate; values that are not above 0 are refused with a warning.
    void SetFrameRate(float framesPerSecond);
    // Whether it repeats from the start after its length.
    bool IsLooping() const { return data_.loop; }
    void SetLooping(bool loop) { data_.loop = loop; }

    const std::vector<ClipCurve>& Curves() const { return data_.curves; }
    // Sets the curve of one property of one target, replacing a curve it had there; a new curve
    // beyond kMaxClipCurves is refused with a warning.
    void SetCurve(std::string path, AnimatedProperty property, AnimationCurve curve);
    // The curves grouped by target, in order of their first curve.
    const std::vector<Track>& Tracks() const { return tracks_; }

    const std::vector<AnimationEvent>& Events() const { return data_.events; }
    // Adds an event, keeping events in time order (after events at the same time).
    void AddEvent(AnimationEvent event);

    // Poses `root` and its children as the clip has them at `time` (clamped to the clip, or
    // wrapped when it loops). Curves whose target is missing are skipped.
    void SampleAnimation(SceneObject& root, float time) const;
    // The clip-local time at which `time` in a state samples it: wrapped for looping clips,
    // clamped to 0..Length() otherwise.
    float WrapTime(double time) const;

private:
    void RebuildTracks();

    AnimationClipData data_;
    std::vector<Track> tracks_;
};

// Applies one track of `clip` at clip time `time` to `target`. A track that turns some rotation
// axes sets the others from `rotationBase` (Euler angles in degrees) when given, otherwise it
// keeps the target's current angles.
void ApplyClipTrack(const AnimationClip& clip, const AnimationClip::Track& track, Transform& target,
                    float time, const Vector3* rotationBase = nullptr);

}  // namespace engine
