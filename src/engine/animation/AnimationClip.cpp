/*
 * Loads animation clips from JSON and poses scene objects with them. The reader checks a document
 * into AnimationClipData, which an AnimationClip then owns, keeping its events sorted by time and
 * its curves indexed by tracks_, one track per child path. SampleAnimation wraps the time, finds
 * each track's child below the root and lets ApplyClipTrack write the curve values into its
 * transform and active state. Tracks refer to curves by index, so adding a curve has to rebuild
 * them. The resource kind registered at the end connects the reader to files ending in .anim.json.
 */
#include "engine/animation/AnimationClip.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/assets/ResourceStore.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/scenes/ContentBuilder.h"

namespace engine {
namespace {

// The position in this list is the AnimatedProperty value, so both must keep the same order.
// ApplyClipTrack also counts on it: 0 to 2 are position, 3 to 5 angles, 6 to 8 scale and 9 is the
// active state.
constexpr std::array<std::string_view, kAnimatedPropertyCount> kPropertyNames = {
    "localPosition.x",    "localPosition.y", "localPosition.z", "localEulerAngles.x", "localEulerAngles.y",
    "localEulerAngles.z", "localScale.x",    "localScale.y",    "localScale.z",       "active",
};

constexpr float kMaxFrameRate = 1000.0f;
constexpr float kMaxLength = 86400.0f;

bool ReadPositive(const Json& value, float max, float& out, std::string_view what, ReadContext& ctx) {
    // Written as not above 0 so that NaN fails too. The limit is compared as a double, before the
    // value is narrowed to float.
    if (!value.is_number() || !(value.get<double>() > 0) || value.get<double>() > static_cast<double>(max)) {
        return ctx.Fail(std::string(what) + " is a number above 0 and at most " + Json(max).dump() +
                        ", got " + DescribeJson(value));
    }
    out = value.get<float>();
    return true;
}

// Reads the path and property here and leaves the keys and wrap modes to ReadCurveMembers. Those
// names are still listed in the loop, since a key it doesn't know is an error. A missing path
// keeps the default of ClipCurve, while a missing property is refused.
bool ReadCurve(const Json& item, ClipCurve& out, ReadContext& ctx) {
    if (!item.is_object()) {
        return ctx.Fail(
            "a clip curve is { \"path\": \"Child\", \"property\": \"localPosition.x\", \"keys\": [...] }");
    }
    for (const auto& [key, value] : item.items()) {
        ReadContext::Scope scope(ctx, key);
        if (key == "path") {
            if (!value.is_string()) return ctx.Fail("the path is a child path such as \"Arm/Hand\", or \"\"");
            out.path = value.get<std::string>();
            if (!out.path.empty() && (out.path.front() == '/' || out.path.back() == '/')) {
                return ctx.Fail(
                    "a child path neither starts nor ends with '/'; use \"\" for the object itself");
            }
        } else if (key == "property") {
            const auto property =
                value.is_string() ? AnimatedPropertyFromName(value.get<std::string>()) : std::nullopt;
            if (!property) {
                std::string names;
                for (std::string_view n : kPropertyNames)
                    names += (names.empty() ? "" : ", ") + std::string(n);
                return ctx.Fail("the property is one of " + names + ", got " + DescribeJson(value));
            }
            out.property = *property;
        } else if (key != "keys" && key != "preWrap" && key != "postWrap") {
            return ctx.Fail("unknown key \"" + key +
                            "\" of a clip curve (path, property, keys, preWrap, postWrap)");
        }
    }
    if (!item.contains("property"))
        return ctx.Fail("a clip curve needs a \"property\" such as \"localPosition.x\"");
    return ReadCurveMembers(item, out.curve, ctx);
}

bool ReadEvent(const Json& item, float frameRate, AnimationEvent& out, ReadContext& ctx) {
    if (!item.is_object())
        return ctx.Fail("a clip event is { \"time\": seconds, \"operation\": \"Name\", \"arg\": value }");
    // Equal answers mean that both are given or neither is, and both cases are refused.
    if (item.contains("time") == item.contains("frame"))
        return ctx.Fail("a clip event gives either \"time\" or \"frame\"");
    if (!item.contains("operation")) return ctx.Fail("a clip event needs the \"operation\" it calls");
    for (const auto& [key, value] : item.items()) {
        ReadContext::Scope scope(ctx, key);
        if (key == "time") {
            if (!value.is_number() || value.get<double>() < 0 || value.get<double>() > kMaxLength) {
                return ctx.Fail("an event's time is a number of seconds, 0 or more, got " +
                                DescribeJson(value));
            }
            out.time = value.get<float>();
        } else if (key == "frame") {
            if (!value.is_number_integer() || value.get<long long>() < 0 ||
                value.get<long long>() > 10'000'000) {
                return ctx.Fail("an event's frame is a whole number, 0 or more, got " + DescribeJson(value));
            }
            // Frames become seconds at the clip's own rate: frame 45 at 30 frames per second is
            // 1.5 s.
            out.time = static_cast<float>(static_cast<double>(value.get<long long>()) /
                                          static_cast<double>(frameRate));
        } else if (key == "operation") {
            if (!value.is_string() || value.get<std::string>().empty()) {
                return ctx.Fail("the operation is the name of a component operation such as \"Blink\"");
            }
            out.operation = value.get<std::string>();
        } else if (key == "arg") {
            // The JSON type picks the argument's type: 3 is stored as an int and 3.0 as a float. A
            // whole number outside the 32-bit range, such as 3000000000, matches no branch and is
            // refused rather than rounded to a float.
            if (value.is_number_integer() && value.get<long long>() >= INT32_MIN &&
                value.get<long long>() <= INT32_MAX) {
                out.argument = value.get<int>();
            } else if (value.is_number_float() && std::isfinite(value.get<double>())) {
                out.argument = value.get<float>();
            } else if (value.is_string()) {
                out.argument = value.get<std::string>();
            } else if (value.is_boolean()) {
                out.argument = value.get<bool>();
            } else {
                return ctx.Fail("an event's argument is a number, a string or true/false, got " +
                                DescribeJson(value));
            }
        } else {
            return ctx.Fail("unknown key \"" + key + "\" of a clip event (time or frame, operation, arg)");
        }
    }
    return true;
}

}  // namespace

// Matches the whole name, case included; the index found is the enum value. An unknown name gives
// nullopt, which ReadCurve turns into an error listing the valid names.
std::optional<AnimatedProperty> AnimatedPropertyFromName(std::string_view name) {
    for (std::size_t i = 0; i < kPropertyNames.size(); ++i) {
        if (kPropertyNames[i] == name) return static_cast<AnimatedProperty>(i);
    }
    return std::nullopt;
}

std::string_view AnimatedPropertyName(AnimatedProperty property) {
    return kPropertyNames[static_cast<std::size_t>(property)];
}

// Stops at the first problem, returning null with the message in `error`. The plain members are
// read in a first pass, and curves and events after it, because JSON keys come in no dependable
// order and ReadEvent needs the final frame rate to convert frames to seconds.
std::shared_ptr<AnimationClipData> ReadAnimationClipData(const Json& document, const std::string& file,
                                                         const std::string& defaultName, std::string& error) {
    ReadContext ctx(file);
    auto fail = [&] {
        error = ctx.Error();
        return nullptr;
    };
    if (!document.is_object()) {
        ctx.Fail(
            "a clip is { \"length\": seconds, \"frameRate\": 30, \"loop\": false, \"curves\": [...], "
            "\"events\": [...] }");
        return fail();
    }
    auto data = std::make_shared<AnimationClipData>();
    data->name = defaultName;
    bool hasLength = false;
    for (const auto& [key, value] : document.items()) {
        ReadContext::Scope scope(ctx, key);
        if (key == "name") {
            if (!value.is_string() || value.get<std::string>().empty()) {
                ctx.Fail("the name is a non-empty string");
                return fail();
            }
            data->name = value.get<std::string>();
        } else if (key == "length") {
            if (!ReadPositive(value, kMaxLength, data->length, "the length", ctx)) return fail();
            hasLength = true;
        } else if (key == "frameRate") {
            if (!ReadPositive(value, kMaxFrameRate, data->frameRate, "the frame rate", ctx)) return fail();
        } else if (key == "loop") {
            if (!value.is_boolean()) {
                ctx.Fail("\"loop\" is true or false");
                return fail();
            }
            data->loop = value.get<bool>();
        } else if (key != "curves" && key != "events") {
            ctx.Fail("unknown key \"" + key + "\" of a clip (name, length, frameRate, loop, curves, events)");
            return fail();
        }
    }
    if (document.contains("curves")) {
        ReadContext::Scope scope(ctx, "curves");
        const Json& curves = document["curves"];
        if (!curves.is_array()) {
            ctx.Fail("\"curves\" is a list of clip curves");
            return fail();
        }
        if (curves.size() > kMaxClipCurves) {
            ctx.Fail("a clip has at most " + std::to_string(kMaxClipCurves) + " curves, this one has " +
                     std::to_string(curves.size()));
            return fail();
        }
        for (std::size_t i = 0; i < curves.size(); ++i) {
            ReadContext::Scope item(ctx, i);
            ClipCurve curve;
            if (!ReadCurve(curves[i], curve, ctx)) return fail();
            // A second curve for the same path and property is refused, since a track has a single
            // slot for each property. Comparing with the curves read so far stays affordable
            // because kMaxClipCurves limits the list.
            for (const ClipCurve& other : data->curves) {
                if (other.path == curve.path && other.property == curve.property) {
                    ctx.Fail("the clip already has a curve for " +
                             std::string(AnimatedPropertyName(curve.property)) + " of \"" + curve.path +
                             "\"");
                    return fail();
                }
            }
            data->curves.push_back(std::move(curve));
        }
    }
    if (document.contains("events")) {
        ReadContext::Scope scope(ctx, "events");
        const Json& events = document["events"];
        if (!events.is_array()) {
            ctx.Fail("\"events\" is a list of clip events");
            return fail();
        }
        for (std::size_t i = 0; i < events.size(); ++i) {
            ReadContext::Scope item(ctx, i);
            AnimationEvent event;
            if (!ReadEvent(events[i], data->frameRate, event, ctx)) return fail();
            data->events.push_back(std::move(event));
        }
    }
    // Without a given length the clip ends at its last key or event, whichever is later: keys up
    // to 1.2 s and an event at 1.5 s give 1.5 s. A clip with nothing after time 0 is refused,
    // because WrapTime needs a length above 0.
    if (!hasLength) {
        float latest = 0.0f;
        for (const ClipCurve& c : data->curves)
            latest = std::max(latest, c.curve.EndTime());
        for (const AnimationEvent& e : data->events)
            latest = std::max(latest, e.time);
        if (!(latest > 0.0f)) {
            ctx.Fail("the clip has no length: give \"length\" in seconds or keys after time 0");
            return fail();
        }
        data->length = latest;
    }
    // Runs before the sort so that i is still the event's position in the document, which the
    // error scope reports. A length derived above covers its events already, so this can only fail
    // for a given one.
    for (std::size_t i = 0; i < data->events.size(); ++i) {
        if (data->events[i].time > data->length) {
            ReadContext::Scope scope(ctx, "events");
            ReadContext::Scope item(ctx, i);
            ctx.Fail("the event at " + Json(data->events[i].time).dump() + " s lies after the clip's end (" +
                     Json(data->length).dump() + " s)");
            return fail();
        }
    }
    // Stable, so events at the same time keep the order in which the document lists them.
    std::stable_sort(data->events.begin(), data->events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    return data;
}

// Data may also come from code that never went through the reader, so the rules are set up again
// here: a length or frame rate that is not above 0, NaN included, becomes 1 s or 30, and the
// events are sorted.
AnimationClip::AnimationClip(AnimationClipData data) : data_(std::move(data)) {
    if (!(data_.length > 0.0f)) data_.length = 1.0f;
    if (!(data_.frameRate > 0.0f)) data_.frameRate = 30.0f;
    std::stable_sort(data_.events.begin(), data_.events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    RebuildTracks();
}

// Refuses zero, negative, NaN and infinite values with a warning and keeps the old length, so
// WrapTime can divide by it. Curves and events are not rescaled or removed.
void AnimationClip::SetLength(float seconds) {
    if (!(seconds > 0.0f) || !std::isfinite(seconds)) {
        Log::Warning(
            "An animation clip's length must be above 0 seconds; it stays " + Json(data_.length).dump(),
            this);
        return;
    }
    data_.length = seconds;
}

void AnimationClip::SetFrameRate(float framesPerSecond) {
    if (!(framesPerSecond > 0.0f) || !std::isfinite(framesPerSecond)) {
        Log::Warning(
            "An animation clip's frame rate must be above 0; it stays " + Json(data_.frameRate).dump(), this);
        return;
    }
    data_.frameRate = framesPerSecond;
}

// Replaces the curve for this path and property, or adds one. Replacing works even when the clip
// is full; only a new curve is turned away, with a warning.
void AnimationClip::SetCurve(std::string path, AnimatedProperty property, AnimationCurve curve) {
    for (ClipCurve& c : data_.curves) {
        if (c.path == path && c.property == property) {
            // The curve keeps its index, so the tracks stay right without a rebuild.
            c.curve = std::move(curve);
            return;
        }
    }
    if (data_.curves.size() >= kMaxClipCurves) {
        Log::Warning("An animation clip has at most " + std::to_string(kMaxClipCurves) +
                         " curves; the curve for " + std::string(AnimatedPropertyName(property)) + " of \"" +
                         path + "\" is not added",
                     this);
        return;
    }
    data_.curves.push_back(ClipCurve{std::move(path), property, std::move(curve)});
    RebuildTracks();
}

// Inserts behind events of the same time, the order the stable sort also gives: adding one at 1 s
// to events at 0.5, 1 and 1 puts it last. AddEvent thus keeps the list sorted without sorting it
// again.
void AnimationClip::AddEvent(AnimationEvent event) {
    const auto at = std::upper_bound(data_.events.begin(), data_.events.end(), event.time,
                                     [](float t, const AnimationEvent& e) { return t < e.time; });
    data_.events.insert(at, std::move(event));
}

// Groups the curves by path so that sampling looks each child up once, however many of its
// properties are animated. Curves for "Arm" x, "Hand" y and "Arm" z give two tracks, and the one
// for "Arm" holds indices 0 and 2.
void AnimationClip::RebuildTracks() {
    tracks_.clear();
    for (std::size_t i = 0; i < data_.curves.size(); ++i) {
        const ClipCurve& c = data_.curves[i];
        auto track =
            std::find_if(tracks_.begin(), tracks_.end(), [&](const Track& t) { return t.path == c.path; });
        if (track == tracks_.end()) {
            Track fresh;
            fresh.path = c.path;
            // -1 marks a property without a curve. Indices are stored in 16 bits, so
            // kMaxClipCurves has to stay within that range.
            std::fill(std::begin(fresh.curve), std::end(fresh.curve), static_cast<std::int16_t>(-1));
            tracks_.push_back(std::move(fresh));
            // push_back may move the tracks and invalidate the iterator, so it is taken anew.
            track = tracks_.end() - 1;
        }
        track->curve[static_cast<std::size_t>(c.property)] = static_cast<std::int16_t>(i);
    }
}

// Turns a running time into one inside the clip. With a length of 2 s, time 5 becomes 1 when
// looping and 2 when not; exactly 2 becomes 0 when looping and stays 2 otherwise. Times at or
// below 0 give 0 in both modes.
float AnimationClip::WrapTime(double time) const {
    const double length = data_.length;
    if (time <= 0) return 0.0f;
    if (data_.loop) return static_cast<float>(std::fmod(time, length));
    return static_cast<float>(std::min(time, length));
}

void AnimationClip::SampleAnimation(SceneObject& root, float time) const {
    const float local = WrapTime(time);
    const Ref<SceneObject> keep(&root);
    for (const Track& track : tracks_) {
        // An earlier track may have switched objects on or off through SetActive, so the root is
        // checked again before each track instead of being assumed to outlast the loop.
        if (!keep) return;
        Transform* target = track.path.empty() ? &root.GetTransform() : root.GetTransform().Find(track.path);
        // A path that matches no child is skipped, and the other tracks still apply.
        if (target != nullptr) ApplyClipTrack(*this, track, *target, local);
    }
}

// Writes one track's values at `time`, which must already be wrapped, into a target the caller has
// found. Each vector is read, changed on the axes that have curves and written back, so a lone
// localPosition.y curve leaves x and z as they were. Groups without a curve are not touched.
void ApplyClipTrack(const AnimationClip& clip, const AnimationClip::Track& track, Transform& target,
                    float time, const Vector3* rotationBase) {
    const auto& curves = clip.Curves();
    const std::int16_t* c = track.curve;
    auto value = [&](int property) {
        return curves[static_cast<std::size_t>(c[property])].curve.Evaluate(time);
    };
    auto set = [&](Vector3& v, int first) {
        if (c[first] >= 0) v.x = value(first);
        if (c[first + 1] >= 0) v.y = value(first + 1);
        if (c[first + 2] >= 0) v.z = value(first + 2);
    };
    auto animates = [&](int first) { return c[first] >= 0 || c[first + 1] >= 0 || c[first + 2] >= 0; };
    if (animates(0)) {
        Vector3 p = target.LocalPosition();
        set(p, 0);
        target.SetLocalPosition(p);
    }
    if (animates(3)) {
        // Reading the angles back costs more than the rest of the track; skip it when possible.
        Vector3 e = rotationBase != nullptr               ? *rotationBase
                    : c[3] >= 0 && c[4] >= 0 && c[5] >= 0 ? Vector3()
                                                          : target.LocalEulerAngles();
        set(e, 3);
        target.SetLocalEulerAngles(e);
    }
    if (animates(6)) {
        Vector3 s = target.LocalScale();
        set(s, 6);
        target.SetLocalScale(s);
    }
    // Comes last, so the transform already holds this sample when the object is switched. Values
    // above 0.5 mean on and exactly 0.5 means off; SetActive is called only on a change, not for
    // every sample.
    if (c[9] >= 0) {
        const bool on = value(9) > 0.5f;
        SceneObject& object = target.GetSceneObject();
        if (object.ActiveSelf() != on) object.SetActive(on);
    }
}

namespace {

// What loading hands to asset creation: checked clip data, not yet an Asset.
struct AnimationClipPayload {
    std::shared_ptr<AnimationClipData> data;
};

// Registered during static initialisation, before the kind is first looked up at run time. Asset
// is accepted beside AnimationClip so that a request for the base type finds clips too. The first
// function reads and checks the file, and the second makes the asset from its payload.
const std::size_t kClipKind = ResourceStore::RegisterKind(AssetKind{
    "animation clip",
    {".anim.json"},
    [](std::type_index type) { return type == typeid(AnimationClip) || type == typeid(Asset); },
    [](const std::filesystem::path& file, std::string& error) -> AssetPayload {
        Json document;
        if (!ReadJsonDocument(file, document, error)) return nullptr;
        const std::string fileName = file.filename().string();
        // Cuts off the full double suffix, so "Blink.anim.json" gives the default name "Blink";
        // path::stem would leave "Blink.anim". This relies on the file name ending in that suffix.
        const std::string stem = fileName.substr(0, fileName.size() - std::string_view(".anim.json").size());
        auto payload = std::make_shared<AnimationClipPayload>();
        payload->data = ReadAnimationClipData(document, fileName, stem, error);
        if (!payload->data) return nullptr;
        return payload;
    },
    [](const AssetPayload& payload, std::string&) -> std::unique_ptr<Asset> {
        // The data is copied out of the payload, so changes to the clip never reach it.
        return std::make_unique<AnimationClip>(*std::static_pointer_cast<AnimationClipPayload>(payload)->data);
    },
});

}  // namespace
}  // namespace engine
