/*
 * Builds, edits, evaluates and serializes keyframed float curves. The code rests on one invariant:
 * keys are sorted by time and no two share a time. The constructor establishes it and AddKey and
 * MoveKey keep it, so Evaluate can find a segment by binary search and divide by its length.
 * Reading goes from ReadCurveMembers through ReadKey to ReadKeyNumber, and a failure is reported
 * to the ReadContext and passed up as false. An infinite tangent stands for "step" in memory.
 */
#include "engine/animation/AnimationCurve.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/math/MathUtil.h"

namespace engine {
namespace {

// The one ordering used for sorting and for both binary searches; they must agree, or the searches
// would miss keys.
bool TimeBefore(const Keyframe& a, const Keyframe& b) {
    return a.time < b.time;
}

// Works relative to the first key and shifts back, so a curve that does not begin at 0 wraps over
// its own span. Evaluate answers Clamp itself before calling this.
float Wrap(CurveWrap wrap, float time, float start, float span) {
    switch (wrap) {
        case CurveWrap::Loop:
            return start + Repeat(time - start, span);
        case CurveWrap::PingPong:
            return start + PingPong(time - start, span);
        case CurveWrap::Clamp:
            break;
    }
    return time;
}

const char* WrapName(CurveWrap wrap) {
    switch (wrap) {
        case CurveWrap::Loop:
            return "Loop";
        case CurveWrap::PingPong:
            return "PingPong";
        case CurveWrap::Clamp:
            break;
    }
    return "Clamp";
}

bool ReadWrap(const Json& value, CurveWrap& out, ReadContext& ctx) {
    if (value == "Clamp") {
        out = CurveWrap::Clamp;
    } else if (value == "Loop") {
        out = CurveWrap::Loop;
    } else if (value == "PingPong") {
        out = CurveWrap::PingPong;
    } else {
        return ctx.Fail("a wrap mode is \"Clamp\", \"Loop\" or \"PingPong\", got " + DescribeJson(value));
    }
    return true;
}

// A key's number; tangents may also be "step" (an infinite slope: the segment holds its start value).
bool ReadKeyNumber(const Json& value, bool tangent, float& out, ReadContext& ctx) {
    // Only tangents accept "step"; for a time or a value the string falls through to the error
    // below.
    if (tangent && value == "step") {
        out = std::numeric_limits<float>::infinity();
        return true;
    }
    // The range is checked as a double before narrowing: 1e300 is a finite double but does not fit
    // a float, and a tangent that became infinite would turn the segment into a step.
    if (!value.is_number() || !std::isfinite(value.get<double>()) ||
        std::abs(value.get<double>()) > static_cast<double>(std::numeric_limits<float>::max())) {
        return ctx.Fail(std::string(tangent ? "a tangent is a number or \"step\"" : "expected a number") +
                        ", got " + DescribeJson(value));
    }
    out = value.get<float>();
    return true;
}

bool ReadKey(const Json& item, Keyframe& key, ReadContext& ctx) {
    if (item.is_array()) {
        // Tangents come as a pair or not at all; with two elements the key keeps its default
        // tangents of 0.
        if (item.size() != 2 && item.size() != 4) {
            return ctx.Fail("a key is [time, value] or [time, value, inTangent, outTangent]");
        }
        // Array positions map to members in this order, so indices 2 and 3 are the ones that may
        // be "step".
        float* targets[4] = {&key.time, &key.value, &key.inTangent, &key.outTangent};
        for (std::size_t i = 0; i < item.size(); ++i) {
            ReadContext::Scope scope(ctx, i);
            if (!ReadKeyNumber(item[i], i >= 2, *targets[i], ctx)) return false;
        }
        return true;
    }
    if (!item.is_object())
        return ctx.Fail("a key is [time, value, inTangent, outTangent], got " + DescribeJson(item));
    if (!item.contains("time") || !item.contains("value"))
        return ctx.Fail("a key needs \"time\" and \"value\"");
    for (const auto& [name, value] : item.items()) {
        ReadContext::Scope scope(ctx, name);
        float* target = name == "time"         ? &key.time
                        : name == "value"      ? &key.value
                        : name == "inTangent"  ? &key.inTangent
                        : name == "outTangent" ? &key.outTangent
                                               : nullptr;
        // A misspelled member is an error, so a typo such as "intangent" cannot quietly leave a
        // flat tangent.
        if (target == nullptr) {
            return ctx.Fail("unknown key \"" + name +
                            "\" of a keyframe (time, value, inTangent, outTangent)");
        }
        if (!ReadKeyNumber(value, name == "inTangent" || name == "outTangent", *target, ctx)) return false;
    }
    return true;
}

Json WriteTangent(float tangent) {
    // JSON has no infinity, so a non-finite slope is written as the word that ReadKeyNumber turns
    // back into one.
    return std::isfinite(tangent) ? Json(tangent) : Json("step");
}

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    // The sort must be stable because unique keeps the first of equal neighbours: keys given at
    // times 1, 0, 1 end as 0 and the earlier-listed 1.
    std::stable_sort(keys_.begin(), keys_.end(), TimeBefore);
    keys_.erase(std::unique(keys_.begin(), keys_.end(),
                            [](const Keyframe& a, const Keyframe& b) { return a.time == b.time; }),
                keys_.end());
}

AnimationCurve AnimationCurve::Linear(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    // Equal times would divide by zero below, so the curve becomes a single key holding the start
    // value.
    if (timeStart == timeEnd) return AnimationCurve({Keyframe(timeStart, valueStart)});
    // With both inner tangents equal to the chord's slope, the cubic reduces to a line: from (0,
    // 0) to (2, 4) the slope is 2, and Evaluate(0.5) gives 1.
    const float slope = (valueEnd - valueStart) / (timeEnd - timeStart);
    return AnimationCurve(
        {Keyframe(timeStart, valueStart, 0.0f, slope), Keyframe(timeEnd, valueEnd, slope, 0.0f)});
}

AnimationCurve AnimationCurve::EaseInOut(float timeStart, float valueStart, float timeEnd, float valueEnd) {
    if (timeStart == timeEnd) return AnimationCurve({Keyframe(timeStart, valueStart)});
    return AnimationCurve({Keyframe(timeStart, valueStart), Keyframe(timeEnd, valueEnd)});
}

AnimationCurve AnimationCurve::Constant(float timeStart, float timeEnd, float value) {
    return AnimationCurve({Keyframe(timeStart, value), Keyframe(timeEnd, value)});
}

AnimationCurve AnimationCurve::Identity() {
    return AnimationCurve({Keyframe(0.0f, 0.0f, 0.0f, 1.0f), Keyframe(1.0f, 1.0f, 1.0f, 0.0f)});
}

float AnimationCurve::Evaluate(float time) const {
    if (keys_.empty()) return 0.0f;
    // One key has no span to wrap over, and NaN has no place in the key order, so both take the
    // first value.
    if (keys_.size() == 1 || std::isnan(time)) return keys_.front().value;
    const float start = keys_.front().time;
    const float end = keys_.back().time;
    if (time < start) {
        if (preWrap_ == CurveWrap::Clamp) return keys_.front().value;
        time = Wrap(preWrap_, time, start, end - start);
    } else if (time > end) {
        if (postWrap_ == CurveWrap::Clamp) return keys_.back().value;
        time = Wrap(postWrap_, time, start, end - start);
    }
    // Finds the first key strictly later than the time, so a time exactly on a key starts the
    // segment leaving that key. On the last key there is no later one, and its value is returned.
    const auto next = std::upper_bound(keys_.begin(), keys_.end(), Keyframe(time, 0.0f), TimeBefore);
    if (next == keys_.end()) return keys_.back().value;
    if (next == keys_.begin()) return keys_.front().value;
    const Keyframe& a = *(next - 1);
    const Keyframe& b = *next;
    // Either end can make the segment a step. The earlier value holds right up to the next key,
    // whose own value applies from its exact time.
    if (!std::isfinite(a.outTangent) || !std::isfinite(b.inTangent)) return a.value;
    const float span = b.time - a.time;
    // Position within the segment, 0 to 1. The tangents are per second, so they are multiplied by
    // span below. For flat keys (0, 0) and (2, 4) at time 0.5, s is 0.25, h01 is 0.15625 and the
    // result is 0.625.
    const float s = (time - a.time) / span;
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    const float h10 = s3 - 2.0f * s2 + s;
    const float h01 = -2.0f * s3 + 3.0f * s2;
    const float h11 = s3 - s2;
    return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

int AnimationCurve::AddKey(const Keyframe& key) {
    // The first key not earlier than the new one is either the clash to refuse or the place to
    // insert before, which keeps the order.
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), key, TimeBefore);
    if (at != keys_.end() && at->time == key.time) return -1;
    return static_cast<int>(keys_.insert(at, key) - keys_.begin());
}

int AnimationCurve::MoveKey(int index, const Keyframe& key) {
    if (index < 0 || index >= KeyCount()) return -1;
    // Clashes are looked for before anything is erased, so a refused move changes nothing and the
    // AddKey below finds the time free. The key itself is skipped, so its value can change at the
    // same time.
    for (int i = 0; i < KeyCount(); ++i) {
        if (i != index && keys_[static_cast<std::size_t>(i)].time == key.time) return -1;
    }
    keys_.erase(keys_.begin() + index);
    // The index can shift: with keys at 0, 1 and 2, moving index 0 to time 1.5 returns 1.
    return AddKey(key);
}

void AnimationCurve::RemoveKey(int index) {
    if (index >= 0 && index < KeyCount()) keys_.erase(keys_.begin() + index);
}

bool ReadCurveMembers(const Json& object, AnimationCurve& out, ReadContext& ctx) {
    if (!object.is_object() || !object.contains("keys")) {
        return ctx.Fail("a curve is { \"keys\": [[time, value, inTangent, outTangent], ...] }");
    }
    // Filled locally and moved to the output at the end, so a failed read leaves the caller's
    // curve as it was.
    AnimationCurve curve;
    {
        ReadContext::Scope scope(ctx, "keys");
        const Json& keys = object["keys"];
        if (!keys.is_array()) return ctx.Fail("\"keys\" is a list of keys, got " + DescribeJson(keys));
        std::vector<Keyframe> read;
        read.reserve(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            ReadContext::Scope item(ctx, i);
            Keyframe key;
            if (!ReadKey(keys[i], key, ctx)) return false;
            // Checked here because the constructor would silently reorder the keys and drop
            // duplicates instead of reporting them.
            if (!read.empty() && key.time <= read.back().time) {
                return ctx.Fail("keys go in increasing time order; this one at " + Json(key.time).dump() +
                                " s follows one at " + Json(read.back().time).dump() + " s");
            }
            read.push_back(key);
        }
        curve = AnimationCurve(std::move(read));
    }
    for (const char* name : {"preWrap", "postWrap"}) {
        if (!object.contains(name)) continue;
        ReadContext::Scope scope(ctx, name);
        CurveWrap wrap = CurveWrap::Clamp;
        if (!ReadWrap(object[name], wrap, ctx)) return false;
        // The second letter tells the two names apart: 'r' in "preWrap", 'o' in "postWrap".
        if (name[1] == 'r') {
            curve.SetPreWrap(wrap);
        } else {
            curve.SetPostWrap(wrap);
        }
    }
    out = std::move(curve);
    return true;
}

Json WriteCurveMembers(const AnimationCurve& curve) {
    Json keys = Json::array();
    for (const Keyframe& k : curve.Keys()) {
        keys.push_back(Json::array({k.time, k.value, WriteTangent(k.inTangent), WriteTangent(k.outTangent)}));
    }
    Json out{{"keys", std::move(keys)}};
    // Clamp is left out because a missing wrap mode reads back as Clamp.
    if (curve.PreWrap() != CurveWrap::Clamp) out["preWrap"] = WrapName(curve.PreWrap());
    if (curve.PostWrap() != CurveWrap::Clamp) out["postWrap"] = WrapName(curve.PostWrap());
    return out;
}

bool FieldTraits<AnimationCurve>::Read(const Json& j, AnimationCurve& out, ReadContext& ctx) {
    // Stricter than ReadCurveMembers, which tolerates extra members for its other callers. A value
    // that is not an object skips this loop and is refused there.
    if (j.is_object()) {
        for (const auto& [name, unused] : j.items()) {
            if (name != "keys" && name != "preWrap" && name != "postWrap") {
                ReadContext::Scope scope(ctx, name);
                return ctx.Fail("unknown key \"" + name + "\" of a curve (keys, preWrap, postWrap)");
            }
        }
    }
    return ReadCurveMembers(j, out, ctx);
}

// Describes the accepted shape and must change along with ReadKey and ReadWrap. The increasing
// order of key times is not expressed here; reading checks it.
Json FieldTraits<AnimationCurve>::Schema() {
    const Json number{{"type", "number"}};
    const Json tangent{{"oneOf", {number, {{"const", "step"}}}}};
    const Json wrap{{"enum", {"Clamp", "Loop", "PingPong"}}};
    const Json keyArray{{"type", "array"},
                        {"prefixItems", {number, number, tangent, tangent}},
                        {"minItems", 2},
                        {"maxItems", 4}};
    const Json keyObject{
        {"type", "object"},
        {"properties",
         {{"time", number}, {"value", number}, {"inTangent", tangent}, {"outTangent", tangent}}},
        {"required", {"time", "value"}},
        {"additionalProperties", false}};
    return Json{{"type", "object"},
                {"properties",
                 {{"keys", {{"type", "array"}, {"items", {{"oneOf", {keyArray, keyObject}}}}}},
                  {"preWrap", wrap},
                  {"postWrap", wrap}}},
                {"required", {"keys"}},
                {"additionalProperties", false}};
}

}  // namespace engine
