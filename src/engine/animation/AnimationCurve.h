#pragma once
// A float curve over time made of keyframes. Between two keys the value follows a
// cubic Hermite segment built from the keys' values and their tangents (slopes in
// value per second, so a segment scales them by its own length). A tangent that is
// not finite makes the segment a step: it holds the earlier key's value. Before the
// first key and after the last the curve clamps, loops or ping-pongs as its wrap
// modes say (clamp by default).
//
// Authored in content as
//   { "keys": [[time, value], [time, value, inTangent, outTangent], ...],
//     "preWrap": "Clamp", "postWrap": "Loop" }
// with keys in increasing time order; a key may also be written
//   { "time": t, "value": v, "inTangent": a, "outTangent": b },
// and a tangent may be "step".

#include <cstdint>
#include <string>
#include <vector>

#include "engine/reflection/FieldTraits.h"
#include "engine/reflection/Json.h"
#include "engine/reflection/ReadContext.h"

namespace engine {

struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;   // slope arriving at the key, value per second
    float outTangent = 0.0f;  // slope leaving the key, value per second

    constexpr Keyframe() = default;
    constexpr Keyframe(float time_, float value_, float inTangent_ = 0.0f, float outTangent_ = 0.0f)
        : time(time_), value(value_), inTangent(inTangent_), outTangent(outTangent_) {}
    friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

// What a curve does outside its keys.
enum class CurveWrap : std::uint8_t {
    Clamp,     // holds the first or last key's value
    Loop,      // repeats the keyed span
    PingPong,  // runs the keyed span forwards and backwards in turn
};

class AnimationCurve {
public:
    // An empty curve; it evaluates to 0.
    AnimationCurve() = default;
    // A curve through these keys, sorted by time; of keys sharing a time only the first stays.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    // A straight line from (timeStart, valueStart) to (timeEnd, valueEnd), clamped outside.
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    // An S-shaped ease from (timeStart, valueStart) to (timeEnd, valueEnd): both tangents flat.
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd);
    // A flat line at `value` between the two times.
    static AnimationCurve Constant(float timeStart, float timeEnd, float value);
    // The two-key curve (0, 0, in 0, out 1) and (1, 1, in 1, out 0): it maps every input in
    // 0..1 to itself and clamps outside.
    static AnimationCurve Identity();

    // The value at `time`.
    float Evaluate(float time) const;

    const std::vector<Keyframe>& Keys() const { return keys_; }
    int KeyCount() const { return static_cast<int>(keys_.size()); }
    // Adds a key in time order; returns its index, or -1 when a key already has that time.
    int AddKey(const Keyframe& key);
    int AddKey(float time, float value) { return AddKey(Keyframe(time, value)); }
    // Replaces the key at `index` (re-sorting); returns its new index, or -1 when the index is out
    // of range or another key has the new time (the curve is then unchanged).
    int MoveKey(int index, const Keyframe& key);
    // Removes the key at `index`; out-of-range indices are ignored.
    void RemoveKey(int index);

    CurveWrap PreWrap() const { return preWrap_; }
    void SetPreWrap(CurveWrap wrap) { preWrap_ = wrap; }
    CurveWrap PostWrap() const { return postWrap_; }
    void SetPostWrap(CurveWrap wrap) { postWrap_ = wrap; }

    // Time of the first and the last key (0 for an empty curve).
    float StartTime() const { return keys_.empty() ? 0.0f : keys_.front().time; }
    float EndTime() const { return keys_.empty() ? 0.0f : keys_.back().time; }

    friend bool operator==(const AnimationCurve&, const AnimationCurve&) = default;

private:
    std::vector<Keyframe> keys_;
    CurveWrap preWrap_ = CurveWrap::Clamp;
    CurveWrap postWrap_ = CurveWrap::Clamp;
};

// Reads "keys", "preWrap" and "postWrap" of a curve object; other keys are left to the caller
// (clip files put the curve's target beside them). False after context.Fail(...).
bool ReadCurveMembers(const Json& object, AnimationCurve& out, ReadContext& context);
// The members ReadCurveMembers reads, written back.
Json WriteCurveMembers(const AnimationCurve& curve);

template <>
struct FieldTraits<AnimationCurve> {
    static std::string Name() { return "AnimationCurve"; }
    static bool Read(const Json& j, AnimationCurve& out, ReadContext& ctx);
    static Json Write(const AnimationCurve& curve) { return WriteCurveMembers(curve); }
    static void Copy(AnimationCurve& dst, const AnimationCurve& src, CloneContext&) { dst = src; }
    static Json Schema();
};

}  // namespace engine
