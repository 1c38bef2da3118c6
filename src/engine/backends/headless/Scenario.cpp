/*
 * Reads scenario files into a tree of steps and supplies the built-in actions and expectations
 * those steps use. LoadScenario parses the text, ParseScenario checks it and sorts the steps, and
 * each action is looked up in a shared table that pairs a shape check with a function that
 * performs it. The performing functions rely on the check having passed and read the JSON with few
 * tests of their own. Expectations about events need WatchExpectations before the events happen,
 * since ExpectationFailure only reads the counts; expectations about state look at the world when
 * asked.
 */
#include "engine/backends/headless/Scenario.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>

#include "engine/core/NumberChars.h"
#include "engine/assets/FileBytes.h"
#include "engine/backends/headless/ScenarioRun.h"
#include "engine/core/World.h"
#include "engine/device/DeviceModule.h"
#include "engine/input/DeviceAttitude.h"
#include "engine/input/InputModule.h"
#include "engine/input/KeyCode.h"
#include "engine/reflection/FieldTraits.h"
#include "engine/reflection/JsonLocation.h"
#include "engine/reflection/MemberPath.h"
#include "engine/reflection/Suggest.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/scenes/SceneManager.h"
#include "engine/settings/SettingsStore.h"
#include "engine/time/Time.h"
#include "engine/trace/Trace.h"

namespace engine {
namespace {

// The shortest decimal text of a number of seconds or a limit: "2", "0.0001", "86400".
std::string NumberText(double value) {
    // The string is built from the range up to `written.ptr`, so the buffer needs no terminator.
    char text[32];
    const auto written = FloatToChars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

// Built on first use, so actions can be registered from static objects in other files.
// `std::less<>` lets Find search with a string_view without making a string, and the map's
// ordering makes Names alphabetical.
std::map<std::string, ScenarioActions::Action, std::less<>>& ActionMap() {
    static std::map<std::string, ScenarioActions::Action, std::less<>> actions;
    return actions;
}

// Numbers compare with a small tolerance; everything else exactly.
bool JsonMatches(const Json& actual, const Json& expected) {
    if (actual.is_number() && expected.is_number()) {
        const double a = actual.get<double>();
        const double e = expected.get<double>();
        // The tolerance is relative above 1 and absolute below: an expected 200 accepts a
        // difference of 0.02, an expected 0.5 one of 0.0001. Whole numbers are compared as doubles
        // too, so 1 matches 1.0.
        return std::abs(a - e) <= 1e-4 * std::max(1.0, std::abs(e));
    }
    if (actual.is_array() && expected.is_array()) {
        // Lengths are compared first, which also keeps the index into `expected` within its range.
        if (actual.size() != expected.size()) return false;
        for (std::size_t i = 0; i < actual.size(); ++i) {
            if (!JsonMatches(actual[i], expected[i])) return false;
        }
        return true;
    }
    // Records compare field by field: the order of their keys is how they were written, not
    // what they hold.
    if (actual.is_object() && expected.is_object()) {
        // With equal sizes, finding each expected key in `actual` is enough to show that neither
        // side has an extra one.
        if (actual.size() != expected.size()) return false;
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            const auto found = actual.find(it.key());
            if (found == actual.end() || !JsonMatches(*found, it.value())) return false;
        }
        return true;
    }
    // Strings, booleans and nulls end up here, as do values of different kinds: the number 1 does
    // not match the string "1".
    return actual == expected;
}

// The names scene files give a transform's fields (in their "transform" block).
constexpr std::pair<std::string_view, std::string_view> kSceneFileFieldNames[] = {
    {"position", "localPosition"}, {"rotation", "localRotation"}, {"scale", "localScale"}};

// What an expectation counts in the trace; nothing for the kinds that look at the state instead.
struct TraceQuery {
    // The kind of trace event to count; `matches` then decides from the event's fields.
    std::string event;
    std::function<bool(const Json& fields)> matches;
};

bool NamesLanguage(const std::string& text) { return text.find("{language}") != std::string::npos; }

// Returns nothing for "activeScene", "setting", "active" and "field", which ExpectationFailure
// reads from the current state. The order of the tests does not matter, because the shape check
// allows one kind per expectation.
std::optional<TraceQuery> TraceQueryOf(const ScenarioRun& run, const Json& e) {
    // The wanted text may name the run's language ("Audio/S1_INTRO_{language}"); it is known once
    // the run has chosen it, before the first scene, so the matcher resolves it as events come.
    auto byField = [&run](std::string event, const char* field, std::string wanted) {
        // Most texts name no language: they compare as they stand, with no copy per event.
        if (!NamesLanguage(wanted)) {
            // The wanted text is moved into the matcher, which outlives this call. A missing
            // field, or one that is not a string, is simply no match.
            return TraceQuery{std::move(event), [field, wanted = std::move(wanted)](const Json& f) {
                                  const auto it = f.find(field);
                                  return it != f.end() && it->is_string() && it->get_ref<const std::string&>() == wanted;
                              }};
        }
        // The matcher refers to the run and resolves the text for each event, so it must not
        // outlive the run. A missing field reads as empty text.
        return TraceQuery{std::move(event), [&run, field, wanted = std::move(wanted)](const Json& f) {
                              return f.value(field, "") == run.Resolved(wanted);
                          }};
    };
    if (e.contains("sceneLoaded")) return byField("scene-loaded", "scene", e["sceneLoaded"].get<std::string>());
    if (e.contains("clipPlayed")) return byField("clip-played", "clip", e["clipPlayed"].get<std::string>());
    if (e.contains("urlOpened")) return byField("url-opened", "url", e["urlOpened"].get<std::string>());
    if (e.contains("log")) {
        // The text has to occur somewhere in the message, while the level must be equal. Without
        // "level" the empty string lets lines of every level count.
        return TraceQuery{"log", [&run, text = e["log"].get<std::string>(), level = e.value("level", "")](const Json& f) {
                              return f.value("message", "").find(run.Resolved(text)) != std::string::npos &&
                                     (level.empty() || f.value("level", "") == level);
                          }};
    }
    return std::nullopt;
}

// "count": n means exactly n; without it, at least one.
bool CountFits(std::int64_t count, const Json& expectation) {
    // A count of 0 asks that the event has not happened. With "count": 2, three events fail;
    // without a count, three events pass.
    if (expectation.contains("count")) return count == expectation["count"].get<std::int64_t>();
    return count >= 1;
}

// Reading the count as int is possible because the shape check refuses anything above 2147483647.
std::string CountText(const Json& expectation) {
    return expectation.contains("count") ? "exactly " + std::to_string(expectation["count"].get<int>()) : "at least one";
}

}  // namespace

// Evaluates one expectation against the run as it is now and returns the reason it fails, or
// nothing when it holds. It expects a value that CheckExpectationShape has passed. Counting the
// expectation and recording the failure are left to CheckExpectation, so a caller can test a
// condition without failing the run.
std::optional<std::string> ExpectationFailure(ScenarioRun& run, const ScenarioStep& step) {
    const Json& e = step.value;
    // The message is an argument, so callers build it even when the expectation holds; anything
    // used in it has to be valid in both cases.
    const auto fails = [](bool holds, std::string message) -> std::optional<std::string> {
        if (holds) return std::nullopt;
        return message;
    };
    if (e.contains("sceneLoaded")) {
        const std::string name = e["sceneLoaded"].get<std::string>();
        // The count belongs to this very step, for which WatchExpectations registered a matcher.
        // Events from before that registration are not matched by it.
        const std::int64_t n = run.TraceCount(step);
        return fails(CountFits(n, e),
               "expected " + CountText(e) + " load of scene '" + name + "', saw " + std::to_string(n));
    } else if (e.contains("activeScene")) {
        const std::string name = e["activeScene"].get<std::string>();
        const std::string actual = World::Current().ActiveScene().Name();
        return fails(actual == name, "expected the active scene '" + name + "', it is '" + actual + "'");
    } else if (e.contains("clipPlayed")) {
        const std::string clip = run.Resolved(e["clipPlayed"].get<std::string>());
        const std::int64_t n = run.TraceCount(step);
        return fails(CountFits(n, e),
               "expected " + CountText(e) + " play of clip '" + clip + "', saw " + std::to_string(n));
    } else if (e.contains("urlOpened")) {
        const std::string url = e["urlOpened"].get<std::string>();
        const std::int64_t n = run.TraceCount(step);
        return fails(CountFits(n, e), "expected " + CountText(e) + " opening of '" + url + "', saw " + std::to_string(n));
    } else if (e.contains("log")) {
        const std::string text = run.Resolved(e["log"].get<std::string>());
        const std::string level = e.value("level", "");
        const std::int64_t n = run.TraceCount(step);
        return fails(CountFits(n, e),
               "expected " + CountText(e) + " log line containing \"" + text + "\"" +
                   (level.empty() ? "" : " at level " + level) + ", saw " + std::to_string(n));
    } else if (e.contains("setting")) {
        const std::string key = e["setting"].get<std::string>();
        SettingsStore& store = run.Settings();
        // Only a string can name the run's language; other values are taken as written. Indexing
        // "equals" relies on the shape check, since reading a missing key of a const object is
        // undefined.
        const Json expected = e["equals"].is_string() ? Json(run.Resolved(e["equals"].get<std::string>())) : e["equals"];
        Json actual;
        // A key the store does not have leaves `actual` null. "equals": null therefore expects the
        // setting to be absent, and any other value fails with "not set".
        if (store.HasKey(key)) {
            const auto& values = store.Values();
            auto it = values.find(key);
            if (it != values.end()) {
                // The stored value can be one of several types; visiting it turns whichever is
                // held into JSON, so one comparison serves them all.
                std::visit([&](const auto& v) { actual = v; }, it->second);
            }
        }
        return fails(JsonMatches(actual, expected),
               "expected setting '" + key + "' to be " + JsonPreview(expected) + ", it is " +
                   (actual.is_null() ? "not set" : JsonPreview(actual)));
    } else if (e.contains("active")) {
        const std::string who = e["active"].get<std::string>();
        const bool wanted = e.value("equals", true);
        SceneObject* object = ScenarioRun::FindObject(who);
        // An absent object counts as not active, so "equals": false holds both for an object that
        // is switched off and for a known one that is not there. Activity is taken through the
        // hierarchy, so an object under an inactive parent is inactive too.
        const bool actual = object != nullptr && object->ActiveInHierarchy();
        // "Absent" passes only for an object the content has; a misspelt id is absent forever.
        if (object == nullptr && !run.IsKnownObject(who)) {
            return fails(false,
                   "there is no object '" + who +
                       "' in any scene or template of the content folder, nor was there one when a scene "
                       "loaded, so this can never be evaluated (check the id, name or path)");
        }
        return fails(actual == wanted,
               "expected '" + who + "' to be " + (wanted ? "active" : "inactive or absent") + ", it is " +
                   (object == nullptr ? "absent" : actual ? "active" : "inactive"));
    } else if (e.contains("field")) {
        const std::string fieldPath = e["field"].get<std::string>();
        const MemberPath path = ParseMemberPath(fieldPath, true).value();  // the shape check passed it
        const std::string& who = path.object;
        const std::string& typeName = path.type;
        const std::string& fieldName = path.member;
        SceneObject* object = ScenarioRun::FindObject(who);
        const TypeInfo* type = TypeRegistry::Find(typeName);
        // Each lookup runs only when those it needs succeeded. The message below tests them in the
        // same order, object, type, component and field, and so names the first link that is
        // missing.
        Object* component = object != nullptr && type != nullptr ? MemberOwner(*object, *type) : nullptr;
        const FieldInfo* field = type != nullptr ? FindExpectedField(*type, fieldName) : nullptr;
        if (component == nullptr || field == nullptr) {
            return fails(false,
                   "'" + fieldPath + "' names no field: " +
                       (object == nullptr ? "no object '" + who + "'"
                        : type == nullptr ? "no type '" + typeName + "'"
                        : component == nullptr ? "'" + who + "' has no " + typeName
                                               : typeName + " has no field '" + fieldName + "'"));
        }
        // The field is turned into JSON, so it is compared under the same rules as a setting:
        // numbers with a tolerance, arrays element by element.
        const Json actual = field->write(component);
        return fails(JsonMatches(actual, e["equals"]),
               "expected " + fieldPath + " to be " + JsonPreview(e["equals"]) + ", it is " + JsonPreview(actual));
    }
    return std::nullopt;
}

namespace {

void CheckExpectation(ScenarioRun& run, const ScenarioStep& step) {
    // Counted before it is evaluated, so a failed expectation is included in the number.
    run.CountExpectation();
    if (std::optional<std::string> why = ExpectationFailure(run, step)) run.Fail(step, *why);
}

// Whether a whole number fits an int; the parser keeps numbers past the signed 64-bit range as unsigned.
bool FitsInt32(const Json& value) {
    // The unsigned form has to be tested as unsigned. Read as a signed 64-bit number,
    // 18446744073709551615 would become -1 and seem to fit.
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    }
    const auto v = value.get<std::int64_t>();
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// Checks everything ExpectationFailure and TraceQueryOf later take for granted: exactly one kind,
// a string as its value, a readable field path, and options of the right type. Relaxing a rule
// here means adding a test there.
bool CheckExpectationShape(const Json& value, ReadContext& ctx) {
    if (!value.is_object()) return ctx.Fail("an expectation is an object such as { \"sceneLoaded\": \"Forest\" }");
    static const std::vector<std::string> kKinds = {"sceneLoaded", "activeScene", "clipPlayed", "urlOpened",
                                                    "log",         "setting",     "active",     "field"};
    static const std::vector<std::string> kOptions = {"equals", "count", "level"};
    // Unknown keys are refused before the kinds are counted, so a misspelt "sceneLoded" is
    // reported by name rather than as an expectation without a kind.
    for (const auto& [key, item] : value.items()) {
        if (std::find(kKinds.begin(), kKinds.end(), key) != kKinds.end()) continue;
        if (std::find(kOptions.begin(), kOptions.end(), key) == kOptions.end()) {
            ReadContext::Scope scope(ctx, key);
            return ctx.Fail("unknown key \"" + key + "\" of an expectation");
        }
    }
    int kinds = 0;
    for (const std::string& k : kKinds) {
        if (!value.contains(k)) continue;
        ++kinds;
        ReadContext::Scope scope(ctx, k);
        if (!value[k].is_string()) return ctx.Fail("\"" + k + "\" takes a string");
        if (k == "field") {
            const std::string fieldPath = value[k].get<std::string>();
            if (!ParseMemberPath(fieldPath, true)) {
                return ctx.Fail("a field is named \"object/Type.field\", got \"" + fieldPath + "\"");
            }
        }
    }
    // Both none and several are refused: { "count": 1 } names no kind, and of { "sceneLoaded":
    // ..., "log": ... } the evaluation would look at the first only.
    if (kinds != 1) {
        std::string known;
        for (const std::string& k : kKinds) known += (known.empty() ? "" : ", ") + k;
        return ctx.Fail("an expectation names exactly one of " + known);
    }
    if (value.contains("count")) {
        // The tests below run in a set order: first that it is an integer, which refuses 2.0, then
        // that it fits, and only then its sign, read as a signed number.
        const Json& count = value["count"];
        // Counts are compared as int; a larger one would wrap and match a small count.
        if (!count.is_number_integer() || !FitsInt32(count) || count.get<std::int64_t>() < 0) {
            ReadContext::Scope scope(ctx, "count");
            return ctx.Fail("\"count\" is a whole number from 0 to 2147483647");
        }
    }
    if (value.contains("level")) {
        ReadContext::Scope scope(ctx, "level");
        const Json& level = value["level"];
        if (!level.is_string() || (level != "info" && level != "warning" && level != "error")) {
            return ctx.Fail("\"level\" is \"info\", \"warning\" or \"error\"");
        }
    }
    const bool needsEquals = value.contains("setting") || value.contains("field");
    if (needsEquals && !value.contains("equals")) return ctx.Fail("this expectation needs \"equals\"");
    // ExpectationFailure reads this option as a bool that defaults to true, so it may be left out
    // but cannot have another type.
    if (value.contains("active") && value.contains("equals") && !value["equals"].is_boolean()) {
        ReadContext::Scope scope(ctx, "equals");
        return ctx.Fail("\"equals\" is true or false here");
    }
    return true;
}

// Shared by "look" and "loadScene", both of which need a name to search for.
bool CheckString(const Json& value, ReadContext& ctx) {
    return value.is_string() && !value.get<std::string>().empty() ? true : ctx.Fail("expected a non-empty string");
}

bool CheckKey(const Json& value, ReadContext& ctx) {
    if (!value.is_string()) return ctx.Fail("expected a key name such as \"Escape\"");
    if (!KeyCodeFromName(value.get<std::string>())) {
        return ctx.Fail("\"" + value.get<std::string>() + "\" is not a key name (Escape, Return, Space, A, Alpha1, F1, ...)");
    }
    return true;
}

bool CheckTrue(const Json& value, ReadContext& ctx) {
    // "pause" and "resume" ignore their value when performed. Accepting false would make "pause":
    // false pause the run.
    return value == true ? true : ctx.Fail("expected true");
}

// Dereferences the lookup without testing it, which is valid only for steps that passed CheckKey.
// An action using this function has to be registered with that check.
KeyCode KeyOf(const ScenarioStep& step) { return *KeyCodeFromName(step.value.get<std::string>()); }

// "phase" is the one required key. Without "finger" PerformTouch uses finger 0, and without
// "position" it uses a default-constructed Vector2.
bool CheckTouch(const Json& value, ReadContext& ctx) {
    if (!value.is_object()) return ctx.Fail("a touch is { \"finger\": 0, \"phase\": \"began\", \"position\": [x, y] }");
    for (const auto& [key, item] : value.items()) {
        ReadContext::Scope scope(ctx, key);
        if (key == "finger") {
            if (!item.is_number_integer() || item.get<long long>() < 0 || item.get<long long>() > 31) {
                return ctx.Fail("a finger is a whole number in 0..31");
            }
        } else if (key == "phase") {
            if (!item.is_string() || (item != "began" && item != "moved" && item != "ended" && item != "canceled")) {
                return ctx.Fail("a phase is \"began\", \"moved\", \"ended\" or \"canceled\"");
            }
        } else if (key == "position") {
            // The vector read here is thrown away; only whether the value can be read as one
            // counts.
            Vector2 v;
            if (!FieldTraits<Vector2>::Read(item, v, ctx)) return false;
        } else {
            return ctx.Fail("unknown key \"" + key + "\" of a touch");
        }
    }
    if (!value.contains("phase")) return ctx.Fail("a touch needs a \"phase\"");
    return true;
}

void PerformTouch(ScenarioRun& run, const ScenarioStep& step) {
    const Json& t = step.value;
    const int finger = t.value("finger", 0);
    Vector2 position;
    // Both elements are indexed without a test because CheckTouch has already read the value as a
    // Vector2.
    if (t.contains("position")) position = Vector2(t["position"][0].get<float>(), t["position"][1].get<float>());
    // Positions are written for the scenario's screen; a picture of another size (render --size)
    // is another screen, on which the touch lands on the same spot of the layout.
    const Json& device = run.GetScenario().device;
    float authoredWidth = DeviceModule::kDefaultScreenWidth;
    float authoredHeight = DeviceModule::kDefaultScreenHeight;
    if (device.contains("screen")) {
        authoredWidth = device["screen"][0].get<float>();
        authoredHeight = device["screen"][1].get<float>();
    }
    // For a scenario written for 1000 by 500 and run at 2000 by 1000, a touch at [100, 50] lands
    // at [200, 100]. The division is defined because ParseScenario accepts only positive screen
    // sizes.
    position.x *= static_cast<float>(run.Device().ScreenWidth()) / authoredWidth;
    position.y *= static_cast<float>(run.Device().ScreenHeight()) / authoredHeight;
    const std::string phase = t["phase"].get<std::string>();
    // The check allows only these four phases, so exactly one of the lines pushes an event. A
    // cancelled touch carries no position.
    if (phase == "began") run.Input().Push(InputEvent::TouchBegin(finger, position));
    if (phase == "moved") run.Input().Push(InputEvent::TouchMove(finger, position));
    if (phase == "ended") run.Input().Push(InputEvent::TouchEnd(finger, position));
    if (phase == "canceled") run.Input().Push(InputEvent::TouchCancel(finger));
}

void PerformLook(ScenarioRun& run, const ScenarioStep& step) {
    const std::string who = step.value.get<std::string>();
    // Both objects are looked up when the step runs, not when the file is read, since they may
    // exist only in a scene loaded by then. A missing one fails the step and nothing is turned.
    SceneObject* target = ScenarioRun::FindObject(who);
    SceneObject* viewer = ScenarioRun::FindObject(run.GetScenario().viewer);
    if (target == nullptr || viewer == nullptr) {
        run.Fail(step, target == nullptr ? "there is nothing called '" + who + "' to look at"
                                         : "there is no viewer '" + run.GetScenario().viewer + "' to turn");
        return;
    }
    // Turns the viewer once, towards where the target is at this moment; this step does not follow
    // a target that moves afterwards.
    viewer->GetTransform().LookAt(target->GetTransform().Position());
}

bool CheckTimeScale(const Json& value, ReadContext& ctx) {
    // Zero is allowed. The type is tested first because reading a string as a double would throw.
    return value.is_number() && value.get<double>() >= 0 && value.get<double>() <= kMaxTimeScale
               ? true
               : ctx.Fail("the time scale is a number from 0 to " + NumberText(kMaxTimeScale));
}

// One rule for the "settings" block and the "setting" action: what the store can hold exactly.
bool CheckStoredSetting(const std::string& key, const Json& value, ReadContext& ctx) {
    if (key.empty()) return ctx.Fail("a setting's key cannot be empty");
    // Booleans are not numbers in JSON, so true is refused here as well as null, lists and
    // objects.
    if (!value.is_number() && !value.is_string()) return ctx.Fail("a stored setting is a number or a string");
    // ApplySetting reads the value as int, which would silently wrap a larger one: 4294967297
    // would be stored as 1.
    if (value.is_number_integer() && !FitsInt32(value)) return ctx.Fail("an integer setting lies in the 32-bit range");
    if (value.is_number_float() &&
        std::abs(value.get<double>()) > static_cast<double>(std::numeric_limits<float>::max())) {
        return ctx.Fail("a float setting lies in the float range");
    }
    return true;
}

bool CheckSettingValue(const Json& value, ReadContext& ctx) {
    // Exactly one pair is required because the action that performs this reads only the first.
    if (!value.is_object() || value.size() != 1) return ctx.Fail("a setting is { \"key\": value }");
    ReadContext::Scope scope(ctx, value.begin().key());
    return CheckStoredSetting(value.begin().key(), value.begin().value(), ctx);
}

void ApplySetting(SettingsStore& store, const std::string& key, const Json& value) {
    // Whole numbers have to be tested first, since they also count as numbers: 3 is stored as an
    // int and 3.0 as a float. With the tests swapped, every whole number would become a float.
    if (value.is_number_integer()) {
        store.SetInt(key, value.get<int>());
    } else if (value.is_number()) {
        store.SetFloat(key, value.get<float>());
    } else if (value.is_string()) {
        store.SetString(key, value.get<std::string>());
    }
}

// { "object": "id or name", "call": "Type.Operation", "arg": value }: calls an operation as a hook would.
bool CheckCall(const Json& value, ReadContext& ctx) {
    if (!value.is_object() || !value.contains("object") || !value["object"].is_string() || !value.contains("call") ||
        !value["call"].is_string()) {
        return ctx.Fail("a call is { \"object\": \"id\", \"call\": \"Type.Operation\", \"arg\": value }");
    }
    for (const auto& [key, unused] : value.items()) {
        if (key != "object" && key != "call" && key != "arg") {
            ReadContext::Scope scope(ctx, key);
            return ctx.Fail("unknown key \"" + key + "\" of a call");
        }
    }
    const std::string call = value["call"].get<std::string>();
    // The false asks for a path without an object part, since a call names its object in a key of
    // its own. A field expectation passes true and has "object/Type.field".
    const std::optional<MemberPath> path = ParseMemberPath(call, false);
    ReadContext::Scope scope(ctx, "call");
    if (!path) return ctx.Fail("a call names \"Type.Operation\", got \"" + call + "\"");
    // Types and operations are resolved while the scenario is being read, so they have to be
    // registered before that.
    const TypeInfo* type = TypeRegistry::Find(path->type);
    if (type == nullptr) return ctx.Fail("unknown type \"" + path->type + "\"");
    // Whether "arg" is present is part of the lookup, so a name can be right with an argument and
    // unknown without one. The argument's value is not examined here; PerformCall reads it when
    // the step runs.
    if (type->FindOperation(path->member, value.contains("arg")) == nullptr) {
        return ctx.Fail("\"" + call + "\" has no operation of that name " +
                        (value.contains("arg") ? "taking an argument" : "without argument"));
    }
    return true;
}

// Finds the target when the step is due, converts the argument and invokes the operation. Each of
// the three can fail the step with its own message, and a failure before the call means that
// nothing is invoked.
void PerformCall(ScenarioRun& run, const ScenarioStep& step) {
    const std::string who = step.value["object"].get<std::string>();
    const std::string call = step.value["call"].get<std::string>();
    const MemberPath path = ParseMemberPath(call, false).value();  // the shape check passed it
    const TypeInfo* type = TypeRegistry::Find(path.type);
    const bool hasArgument = step.value.contains("arg");
    // Used below without a null test: CheckCall made the same lookup, with the same answer to
    // whether there is an argument.
    const OperationInfo* operation = type->FindOperation(path.member, hasArgument);
    SceneObject* object = ScenarioRun::FindObject(who);
    Object* target = object == nullptr ? nullptr : MemberOwner(*object, *type);
    if (target == nullptr) {
        run.Fail(step, object == nullptr ? "there is no object '" + who + "' to call"
                                         : "'" + who + "' has no " + type->Name());
        return;
    }
    std::any argument;
    if (hasArgument) {
        // Starting the context at the step's own place makes a conversion error point to that step
        // in the file.
        ReadContext context(step.where);
        // Lets an argument that refers to an object be resolved among the objects present now, by
        // the same search that found the target.
        context.findObject = [](std::string_view id) { return ScenarioRun::FindObject(id); };
        if (!operation->readArgument(step.value["arg"], argument, context)) {
            run.Fail(step, context.Error());
            return;
        }
    }
    // Without "arg" the operation receives an empty std::any.
    if (!operation->invoke(target, argument)) run.Fail(step, call + " does not take that argument");
}

// { "turnPhone": [pitch, yaw] }: the phone held so that its view has these angles (degrees).
bool CheckTurnPhone(const Json& value, ReadContext& ctx) {
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) {
        return ctx.Fail("turnPhone is [pitch, yaw] in degrees, for example [0, 90] to face right");
    }
    return true;
}

// Its constructor fills the action table, and Find creates the single instance on its first call.
// A built-in therefore replaces an action registered under the same name before that call, while
// one registered afterwards replaces the built-in.
struct BuiltIns {
    BuiltIns() {
        ScenarioActions::Register({"expect", CheckExpectationShape, CheckExpectation});
        ScenarioActions::Register({"look", CheckString, PerformLook});
        ScenarioActions::Register({"key", CheckKey, [](ScenarioRun& run, const ScenarioStep& step) {
                                       const KeyCode key = KeyOf(step);
                                       run.Input().Push(InputEvent::KeyDown(key));
                                       // The release is deferred rather than pushed along with the
                                       // press, so that the two do not arrive together. The
                                       // function keeps a reference to the run and must not
                                       // outlive it.
                                       run.Later(1, [&run, key] { run.Input().Push(InputEvent::KeyUp(key)); });
                                   }});
        ScenarioActions::Register({"keyDown", CheckKey, [](ScenarioRun& run, const ScenarioStep& step) {
                                       run.Input().Push(InputEvent::KeyDown(KeyOf(step)));
                                   }});
        ScenarioActions::Register({"keyUp", CheckKey, [](ScenarioRun& run, const ScenarioStep& step) {
                                       run.Input().Push(InputEvent::KeyUp(KeyOf(step)));
                                   }});
        ScenarioActions::Register({"type",
                                   [](const Json& v, ReadContext& ctx) {
                                       return v.is_string() ? true : ctx.Fail("expected the text typed");
                                   },
                                   [](ScenarioRun& run, const ScenarioStep& step) {
                                       run.Input().Push(InputEvent::Text(step.value.get<std::string>()));
                                   }});
        ScenarioActions::Register({"touch", CheckTouch, PerformTouch});
        ScenarioActions::Register({"pause", CheckTrue, [](ScenarioRun& run, const ScenarioStep&) {
                                       run.GetEngine().SetPaused(true);
                                   }});
        ScenarioActions::Register({"resume", CheckTrue, [](ScenarioRun& run, const ScenarioStep&) {
                                       run.GetEngine().SetPaused(false);
                                   }});
        ScenarioActions::Register({"timeScale", CheckTimeScale, [](ScenarioRun&, const ScenarioStep& step) {
                                       Time::SetTimeScale(step.value.get<float>());
                                   }});
        ScenarioActions::Register({"loadScene", CheckString, [](ScenarioRun&, const ScenarioStep& step) {
                                       // Without a current scene manager the step does nothing and
                                       // records no failure.
                                       if (SceneManager* scenes = SceneManager::Current()) {
                                           scenes->LoadScene(step.value.get<std::string>());
                                       }
                                   }});
        ScenarioActions::Register({"call", CheckCall, PerformCall});
        ScenarioActions::Register({"turnPhone", CheckTurnPhone, [](ScenarioRun& run, const ScenarioStep& step) {
                                       const Json& v = step.value;
                                       // The step gives the angles of the view, while the input
                                       // event carries the device's attitude, hence the
                                       // conversion. [0, 90] becomes pitch 0 and yaw 90; roll is
                                       // fixed at 0.
                                       const Quaternion view = Quaternion::Euler(v[0].get<float>(), v[1].get<float>(), 0);
                                       run.Input().Push(InputEvent::GyroAttitude(DeviceAttitudeForView(view)));
                                   }});
        ScenarioActions::Register({"setting", CheckSettingValue, [](ScenarioRun& run, const ScenarioStep& step) {
                                       ApplySetting(run.Settings(), step.value.begin().key(), step.value.begin().value());
                                   }});
    }
};

}  // namespace

void ScenarioActions::Register(Action action) {
    std::string name = action.name;
    // Registering a name again replaces the action held under it. Pointers from Find to that name
    // then see the new action.
    ActionMap()[name] = std::move(action);
}

const ScenarioActions::Action* ScenarioActions::Find(std::string_view name) {
    // The instance is made on first use only. Its constructor must not call Find, because entering
    // the initialisation of a static again from within itself is undefined.
    static const BuiltIns builtIns;
    auto it = ActionMap().find(name);
    // The pointer leads into the map. Entries of a std::map do not move when others are added, so
    // it stays valid while actions are registered.
    return it == ActionMap().end() ? nullptr : &it->second;
}

std::vector<std::string> ScenarioActions::Names() {
    // Called only for its side effect: it makes sure that the built-ins are registered before the
    // names are listed.
    Find("");
    std::vector<std::string> names;
    for (const auto& [name, unused] : ActionMap()) names.push_back(name);
    return names;
}

namespace {

// Every expectation a step holds: itself, a "when" step's condition, the steps it starts.
template <class Visit>
void ForEachStep(const ScenarioStep& step, const Visit& visit) {
    // The step comes before what it holds, and its condition before the steps it starts. A "when"
    // step with one plain child gives three visits: itself, its condition and the child.
    visit(step);
    for (const ScenarioStep& condition : step.condition) ForEachStep(condition, visit);
    for (const ScenarioStep& child : step.then) ForEachStep(child, visit);
}

}  // namespace

// Sets up counting for the expectations about events, conditions of "when" steps and nested steps
// included. Those about state yield no query and are skipped. The matchers refer to the run, which
// therefore has to outlive them.
void WatchExpectations(ScenarioRun& run) {
    for (const ScenarioStep& top : run.GetScenario().timeline) {
        ForEachStep(top, [&run](const ScenarioStep& step) {
            if (step.action != "expect") return;
            if (std::optional<TraceQuery> query = TraceQueryOf(run, step.value)) {
                run.WatchTrace(step, std::move(query->event), std::move(query->matches));
            }
        });
    }
}

// The pointers lead into the scenario's own lists. Sorting or growing a list, or destroying the
// scenario, leaves them pointing at other steps or at nothing.
std::vector<const ScenarioStep*> AllSteps(const Scenario& scenario) {
    std::vector<const ScenarioStep*> steps;
    for (const ScenarioStep& top : scenario.timeline) {
        ForEachStep(top, [&steps](const ScenarioStep& step) { steps.push_back(&step); });
    }
    return steps;
}

// Looks for the type's own field first and only then tries the scene-file names, and those only
// for Transform and types derived from it. Parsing-time hints and the evaluation share this
// function, so they agree on which names exist.
const FieldInfo* FindExpectedField(const TypeInfo& type, std::string_view name) {
    if (const FieldInfo* field = type.FindField(name)) return field;
    const TypeInfo* transform = TypeRegistry::Find("Transform");
    if (transform == nullptr || !type.IsA(*transform)) return nullptr;
    for (const auto& [sceneName, fieldName] : kSceneFileFieldNames) {
        // "position" leads to localPosition, so such an expectation compares the value relative to
        // the parent, not the place in the world.
        if (sceneName == name) return type.FindField(fieldName);
    }
    return nullptr;
}

namespace {

// What makes a step never evaluable in the content itself, whenever it would run.
std::string ContentNeverEvaluable(const ScenarioStep& step) {
    // Returns an empty string when nothing rules the step out, which does not mean that it will
    // hold. The answer depends on the current scene manager and the registered types, so both need
    // to be in place first.
    const SceneManager* scenes = SceneManager::Current();
    const auto noScene = [&](const Json& name) -> std::string {
        // Without a scene manager nothing can be said about a scene, so none is reported as
        // missing.
        if (scenes == nullptr || !name.is_string() || scenes->SceneExists(name.get<std::string>())) return {};
        return "there is no scene '" + name.get<std::string>() + "' (no Scenes/" + name.get<std::string>() +
               ".scene.json in the content folder), so this can never hold";
    };
    if (step.action == "loadScene") return noScene(step.value);
    if (step.action == "when") {
        // The steps it starts are timed from when it holds: only their content can be judged now.
        for (const ScenarioStep& inner : step.condition) {
            // The first reason found is returned. A condition's reason stands alone, as it belongs
            // to the "when" step itself, while that of a started step is preceded by its own place
            // in the file.
            if (std::string why = ContentNeverEvaluable(inner); !why.empty()) return why;
        }
        for (const ScenarioStep& child : step.then) {
            if (std::string why = ContentNeverEvaluable(child); !why.empty()) return child.where + ": " + why;
        }
        return {};
    }
    if (step.action != "expect") return {};
    const Json& e = step.value;
    if (e.contains("sceneLoaded")) return noScene(e["sceneLoaded"]);
    if (e.contains("activeScene")) return noScene(e["activeScene"]);
    if (e.contains("field")) {
        const MemberPath path =
            ParseMemberPath(e["field"].get<std::string>(), true).value();  // the shape check passed it
        const TypeInfo* type = TypeRegistry::Find(path.type);
        if (type == nullptr) {
            std::vector<std::string_view> names = TypeRegistry::NamesOf(TypeKind::Component);
            // SceneObject is added by hand because the list holds only component types, yet a
            // field path may name it.
            names.push_back("SceneObject");
            return "no type '" + path.type + "' is registered, so this can never hold" +
                   DidYouMean(path.type, names);
        }
        // Uses the lookup that the evaluation uses, so the scene-file names such as "position" are
        // not reported as unknown.
        if (FindExpectedField(*type, path.member) == nullptr) {
            return path.type + " has no field '" + path.member + "', so this can never hold" +
                   DidYouMean(path.member, type->FieldNames());
        }
    }
    return {};
}

}  // namespace

std::string NeverEvaluable(const Scenario& scenario, const ScenarioStep& step) {
    // A duration of 0 sets no limit here. With a duration of 10, a step at 10 is accepted and one
    // at 10.5 is refused.
    if (scenario.duration > 0 && step.at > scenario.duration) {
        return "the step at " + NumberText(step.at) +
               " s comes after the run ends (\"duration\": " + NumberText(scenario.duration) +
               " s), so it would never run";
    }
    return ContentNeverEvaluable(step);
}

std::optional<AllowedLog> AllowedLogOf(const ScenarioStep& step) {
    if (step.action != "expect" || !step.value.contains("log")) return std::nullopt;
    const Json& e = step.value;
    // "count": 0 demands that the line does not appear, so it cannot serve as permission for it.
    if (e.contains("count") && e["count"].get<std::int64_t>() == 0) return std::nullopt;
    // The text is passed on as written, with "{language}" still unresolved; an empty level means
    // that the step named none.
    return AllowedLog{e["log"].get<std::string>(), e.value("level", "")};
}

void ApplyScenarioSettings(SettingsStore& store, const Json& settings) {
    // Values go to the store without another check, so they should have passed CheckStoredSetting,
    // as ParseScenario ensures for the "settings" block.
    for (const auto& [key, value] : settings.items()) ApplySetting(store, key, value);
}

namespace {

// One step of a timeline, or of a "when" step's "then" list (whose times count from the moment
// its condition held): { "at": s, action: value }, or { "at": s, "when": expectation,
// "within": s, "then": [steps] }.
bool ParseStep(const Json& item, const std::string& where, ReadContext& ctx, ScenarioStep& step) {
    // Fills `step` from one JSON item and calls itself for the steps inside "then". On false the
    // step may be half filled and should be dropped; the cause is in `ctx`.
    if (!item.is_object() || !item.contains("at")) return ctx.Fail("a step is { \"at\": seconds, action: value }");
    if (!item["at"].is_number() || item["at"].get<double>() < 0 || item["at"].get<double>() > kMaxRunSeconds) {
        ReadContext::Scope ascope(ctx, "at");
        return ctx.Fail("\"at\" is a number of seconds from 0 to " + NumberText(kMaxRunSeconds) + " (the longest run)");
    }
    step.at = item["at"].get<double>();
    step.where = where;
    // Handled before the rule of a single action, because a "when" step may have up to four keys.
    if (item.contains("when")) {
        for (const auto& [key, unused] : item.items()) {
            if (key != "at" && key != "when" && key != "within" && key != "then") {
                ReadContext::Scope kscope(ctx, key);
                return ctx.Fail("a \"when\" step has \"at\", \"when\", \"within\" and \"then\", not \"" + key + "\"");
            }
        }
        {
            ReadContext::Scope wscope(ctx, "when");
            if (!CheckExpectationShape(item["when"], ctx)) return false;
        }
        step.action = "when";
        step.value = item["when"];
        // The condition is also stored as an ordinary "expect" step of its own. That is how
        // ForEachStep reaches it, WatchExpectations counts events for it and ExpectationFailure
        // can evaluate it without a special case.
        step.condition.push_back(ScenarioStep{0, "expect", item["when"], where + "/when", {}, {}, 0});
        if (item.contains("within")) {
            ReadContext::Scope wscope(ctx, "within");
            const Json& within = item["within"];
            // Zero is refused here, although "at" accepts it. When "within" is left out, the step
            // keeps its default.
            if (!within.is_number() || within.get<double>() <= 0 || within.get<double>() > kMaxRunSeconds) {
                return ctx.Fail("\"within\" is a number of seconds above 0: how long the condition may take to hold");
            }
            step.within = within.get<double>();
        }
        if (item.contains("then")) {
            ReadContext::Scope tscope(ctx, "then");
            const Json& then = item["then"];
            if (!then.is_array()) return ctx.Fail("\"then\" is a list of steps, timed from the moment the condition holds");
            for (std::size_t j = 0; j < then.size(); ++j) {
                ReadContext::Scope jscope(ctx, j);
                ScenarioStep child;
                // A started step may itself be a "when" step, so the nesting has no fixed depth.
                // Its place grows with each level, as in "/timeline/2/then/0".
                if (!ParseStep(then[j], where + "/then/" + std::to_string(j), ctx, child)) return false;
                step.then.push_back(std::move(child));
            }
            // Steps due at the same time keep the order in which they were written. Each place was
            // fixed from the index in the file beforehand, so sorting does not change what
            // messages point to.
            std::stable_sort(step.then.begin(), step.then.end(),
                             [](const ScenarioStep& a, const ScenarioStep& b) { return a.at < b.at; });
        }
        return true;
    }
    // Since "at" is known to be present, two keys mean exactly one action: { "at": 1 } has none
    // and is refused, as is a step with two.
    if (item.size() != 2) return ctx.Fail("a step names exactly one action besides \"at\"");
    for (const auto& [action, actionValue] : item.items()) {
        if (action == "at") continue;
        ReadContext::Scope actionScope(ctx, action);
        const ScenarioActions::Action* known = ScenarioActions::Find(action);
        if (known == nullptr) {
            std::string names;
            for (const std::string& n : ScenarioActions::Names()) names += (names.empty() ? "" : ", ") + n;
            return ctx.Fail("unknown action \"" + action + "\" (this build knows " + names + ", and \"when\")");
        }
        // The value is stored only after the action's own check accepted it, which is what allows
        // the performing functions to read it without testing.
        if (!known->check(actionValue, ctx)) return false;
        step.action = action;
        step.value = actionValue;
    }
    return true;
}

}  // namespace

// Fills `scenario` from a parsed document, stopping at the first problem. On false `error` holds
// the cause and `scenario` may be partly filled, so it should not be run.
bool ParseScenario(const Json& document, const std::string& file, Scenario& scenario, std::string& error) {
    ReadContext ctx(file);
    // Records a cause and copies the full message out. Checks that take `ctx` have already
    // recorded theirs, so after them the code copies `ctx.Error()` directly instead of calling
    // this.
    auto fail = [&](const std::string& cause) {
        ctx.Fail(cause);
        error = ctx.Error();
        return false;
    };
    if (!document.is_object()) return fail("a scenario is an object { \"startScene\": ..., \"timeline\": [...] }");
    // Starts from the defaults, so nothing is left over from an earlier use and keys the document
    // omits keep their default values.
    scenario = Scenario{};
    scenario.file = file;
    for (const auto& [key, value] : document.items()) {
        ReadContext::Scope scope(ctx, key);
        if (key == "startScene") {
            if (!value.is_string() || value.get<std::string>().empty()) return fail("expected a scene name");
            scenario.startScene = value.get<std::string>();
        } else if (key == "delta") {
            if (!value.is_number() || value.get<double>() < kMinFrameDelta || value.get<double>() > kMaxFrameDelta) {
                return fail("the frame delta is a number of seconds from " + NumberText(kMinFrameDelta) + " to " +
                            NumberText(kMaxFrameDelta));
            }
            scenario.delta = value.get<double>();
        } else if (key == "duration") {
            if (!value.is_number() || value.get<double>() <= 0 || value.get<double>() > kMaxRunSeconds) {
                return fail("the duration is a number of seconds above 0 and at most " + NumberText(kMaxRunSeconds) +
                            " (the longest run)");
            }
            scenario.duration = value.get<double>();
        } else if (key == "viewer") {
            if (!value.is_string() || value.get<std::string>().empty()) return fail("expected an object's id or name");
            scenario.viewer = value.get<std::string>();
        } else if (key == "allowErrors") {
            if (!value.is_boolean()) return fail("\"allowErrors\" is true or false");
            scenario.allowErrors = value.get<bool>();
        } else if (key == "device") {
            if (!value.is_object()) return fail("the device is an object of its settings");
            for (const auto& [dkey, dvalue] : value.items()) {
                ReadContext::Scope dscope(ctx, dkey);
                if (dkey == "gyroscope" || dkey == "editor") {
                    if (!dvalue.is_boolean()) return fail("expected true or false");
                } else if (dkey == "systemLanguage") {
                    if (!dvalue.is_string()) return fail("expected a language name such as \"Italian\"");
                } else if (dkey == "platform") {
                    // A value that is not a string is unequal to all three names and is refused by
                    // the same test.
                    if (dvalue != "Android" && dvalue != "Desktop" && dvalue != "Editor") {
                        return fail("the platform is \"Android\", \"Desktop\" or \"Editor\"");
                    }
                } else if (dkey == "screen") {
                    if (!dvalue.is_array() || dvalue.size() != 2 || !dvalue[0].is_number_integer() ||
                        !dvalue[1].is_number_integer() || dvalue[0].get<long long>() <= 0 ||
                        dvalue[1].get<long long>() <= 0 || dvalue[0].get<long long>() > 100000 ||
                        dvalue[1].get<long long>() > 100000) {
                        return fail("the screen is [width, height] in pixels");
                    }
                } else if (dkey == "microphones" || dkey == "xr") {
                    // Read by the audio and XR subsystems when they are present.
                } else {
                    return fail("unknown device setting \"" + dkey + "\"");
                }
            }
            // The whole object is kept as JSON, so subsystems and PerformTouch read their settings
            // from it later.
            scenario.device = value;
        } else if (key == "settings") {
            if (!value.is_object()) return fail("stored settings are an object { \"key\": value }");
            for (const auto& [skey, svalue] : value.items()) {
                ReadContext::Scope sscope(ctx, skey);
                if (!CheckStoredSetting(skey, svalue, ctx)) {
                    error = ctx.Error();
                    return false;
                }
            }
            scenario.settings = value;
        } else if (key == "timeline") {
            if (!value.is_array()) return fail("the timeline is a list of steps");
            for (std::size_t i = 0; i < value.size(); ++i) {
                ReadContext::Scope iscope(ctx, i);
                ScenarioStep step;
                // The place uses the index in the file, taken before the timeline is sorted, so it
                // still names the right item afterwards.
                if (!ParseStep(value[i], file + ": /timeline/" + std::to_string(i), ctx, step)) {
                    error = ctx.Error();
                    return false;
                }
                scenario.timeline.push_back(std::move(step));
            }
        } else {
            return fail("unknown key \"" + key + "\" of a scenario");
        }
    }
    // Tested after the loop, since the keys may come in any order. The same holds for the test of
    // "when" against "duration".
    if (scenario.startScene.empty()) return fail("a scenario needs \"startScene\"");
    // These pointers lead into the timeline, so they have to be used before the sort at the end
    // moves the steps.
    const std::vector<const ScenarioStep*> steps = AllSteps(scenario);
    // Nested steps are searched as well, so a "when" inside another step's "then" list is found.
    const bool waits = std::any_of(steps.begin(), steps.end(), [](const ScenarioStep* s) { return s->action == "when"; });
    if (waits && scenario.duration <= 0) {
        return fail("a scenario with \"when\" steps needs \"duration\": when their steps act is known only as it runs");
    }
    // A step after "duration" is read all the same: the run fails on it before it starts
    // (NeverEvaluable), with every other step that could never be evaluated.
    std::stable_sort(scenario.timeline.begin(), scenario.timeline.end(),
                     [](const ScenarioStep& a, const ScenarioStep& b) { return a.at < b.at; });
    return true;
}

bool LoadScenario(const std::string& path, Scenario& scenario, std::string& error) {
    // Scenario files are small; anything larger is refused rather than parsed.
    constexpr std::uintmax_t kMaxScenarioBytes = 64u * 1024u * 1024u;
    std::string text;
    if (!ReadFileBytes(path, kMaxScenarioBytes, text, error)) {
        // One cause is recognised by its exact wording and replaced by a message that speaks of
        // the scenario file. If that wording changes where it is produced, the general message
        // appears instead.
        error = path + ": " + (error == "the file cannot be opened" ? "the scenario file cannot be opened" : error);
        return false;
    }
    Json document;
    if (!ParseJson(text, document, error)) {
        error = path + ": " + error;
        return false;
    }
    // Messages about the file and its steps name the line, as authors find them in an editor.
    if (!ParseScenario(document, path, scenario, error)) {
        // The message still holds a path into the JSON at this point; the original text is needed
        // to turn that path into a line.
        error = PlaceJsonPointer(error, path, text);
        return false;
    }
    // A lambda cannot name itself, so it receives itself as a parameter in order to go down into
    // conditions and started steps.
    const auto place = [&](auto& self, ScenarioStep& step) -> void {
        // Done only after the parse succeeded, because ParseStep builds the place of an inner step
        // by extending that of its parent.
        step.where = PlaceJsonPointer(step.where, path, text);
        for (ScenarioStep& condition : step.condition) self(self, condition);
        for (ScenarioStep& child : step.then) self(self, child);
    };
    for (ScenarioStep& step : scenario.timeline) place(place, step);
    return true;
}

}  // namespace engine
