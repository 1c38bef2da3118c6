#pragma once
// A scenario file drives a headless run: how the device is set up, which stored
// settings exist at start, and a timeline of inputs and expectations.
//
// {
//   "startScene": "Forest",                // required
//   "delta": 0.016666667,                  // fixed frame delta in seconds, 0.0001..1 (default 1/60)
//   "duration": 12,                        // seconds to run, at most 86400 (default: last step + 1)
//   "viewer": "Main Camera",               // the object "look" turns (id or name)
//   "allowErrors": false,                  // true: error log lines do not fail the run
//   "device": { "gyroscope": true, "systemLanguage": "Italian", "platform": "Android",
//               "editor": false, "screen": [1920, 1080] },
//   "settings": { "languagePicked": "Italian", "isFirstOpening": 1, "volume": 0.5 },
//   "timeline": [
//     { "at": 1.0, "look": "next" },
//     { "at": 2.0, "key": "Escape" },        // down this frame, up the next
//     { "at": 2.0, "keyDown": "Space" }, { "at": 2.5, "keyUp": "Space" },
//     { "at": 3.0, "type": "debug" },
//     { "at": 3.0, "touch": { "finger": 0, "phase": "began", "position": [100, 200] } },
//     { "at": 4.0, "pause": true }, { "at": 5.0, "resume": true }, { "at": 6.0, "timeScale": 0.5 },
//     { "at": 7.0, "turnPhone": [10, 90] },  // the phone's view pitched 10 down, turned 90 right
//     { "at": 9.0, "expect": { "sceneLoaded": "Forest" } },
//     { "at": 9.0, "expect": { "log": "couldn't be found", "level": "error", "count": 0 } },
//     { "at": 9.0, "expect": { "setting": "languagePicked", "equals": "Italian" } },
//     { "at": 9.0, "expect": { "active": "nextButton", "equals": true } },
//     { "at": 9.0, "expect": { "field": "story/Corvane.Brambleton.Storyteller.hasNextScene", "equals": true } },
//     { "at": 10, "when": { "active": "next" }, "within": 30, "then": [   // waits for it to hold,
//         { "at": 0.5, "look": "next" },                                  // then times from there
//         { "at": 4, "expect": { "clipPlayed": "Audio/S2_BEAR_{language}" } } ] }
//   ]
// }
//
// "{language}" in a clip, log text or expected setting stands for the language the run chose.
// Times are real (unscaled) seconds from the start; a step at time t takes effect in
// the first frame whose time is at least t: inputs before that frame runs,
// expectations after it. Subsystems add their own actions (ScenarioActions).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/reflection/Json.h"
#include "engine/reflection/ReadContext.h"

namespace engine {

// The one limit on a run's length: its duration and every step's time lie within it, so a run
// always ends and its frame count always fits. `brambleton run --help` states it.
inline constexpr double kMaxRunSeconds = 86400;
// The fixed frame delta lies in this range, in the file and on the command line alike.
inline constexpr double kMinFrameDelta = 1e-4;
inline constexpr double kMaxFrameDelta = 1;
// The largest game-time scale a step may set; beyond it game time stops being meaningful.
inline constexpr double kMaxTimeScale = 100;

struct ScenarioStep {
    double at = 0;       // from the start; inside a "when" step's "then", from when it held
    std::string action;  // "look", "key", "expect", ..., "when"
    Json value;
    std::string where;   // "scenario.json: /timeline/3", for messages
    // A "when" step waits from `at` until its condition (one "expect" step) holds, at most
    // `within` seconds (0: until the run ends), then starts its `then` steps.
    std::vector<ScenarioStep> condition;
    std::vector<ScenarioStep> then;
    double within = 0;
};

struct Scenario {
    std::string file;
    std::string startScene;
    double delta = 1.0 / 60.0;
    double duration = 0;  // 0: the last step's time + 1 s
    std::string viewer = "Main Camera";
    bool allowErrors = false;  // error log lines that no expectation allows do not fail the run
    Json device = Json::object();
    Json settings = Json::object();
    std::vector<ScenarioStep> timeline;  // sorted by time, stable
};

class ScenarioRun;

// Actions a timeline step may name. Subsystems register theirs from their own source files.
class ScenarioActions {
public:
    struct Action {
        std::string name;
        // Checks the step's value when the file is read; false after context.Fail(...).
        std::function<bool(const Json& value, ReadContext& context)> check;
        // Performs it before the frame in which it is due.
        std::function<void(ScenarioRun& run, const ScenarioStep& step)> perform;
    };
    static void Register(Action action);
    static const Action* Find(std::string_view name);
    static std::vector<std::string> Names();
};

// Why the expectation does not hold at this moment, or nothing when it does; counts nothing.
std::optional<std::string> ExpectationFailure(ScenarioRun& run, const ScenarioStep& step);
// Every step of the scenario: the timeline's, and inside "when" steps their conditions and the
// steps they start (whose addresses stay as long as the scenario does).
std::vector<const ScenarioStep*> AllSteps(const Scenario& scenario);

// Has the trace count, from the start of the run, the events each expectation of the timeline
// will ask about, so the trace itself never has to be kept.
void WatchExpectations(ScenarioRun& run);

// Why a step could never take effect in the content being run (after "duration"; a scene
// that has no file; a type or field that does not exist), or empty when it can. Asked once
// the run is set up, before its first frame.
std::string NeverEvaluable(const Scenario& scenario, const ScenarioStep& step);
// What a log expectation that wants its line to happen (a count other than 0) lets through:
// error lines, and content that could not be read, whose text holds `text`, at `level` ("error"
// or "warning") or at any level when `level` is empty. Such lines do not fail the run.
struct AllowedLog {
    std::string text;
    std::string level;
};
std::optional<AllowedLog> AllowedLogOf(const ScenarioStep& step);
class TypeInfo;
struct FieldInfo;
// The field an expectation names, by its registered name or by the name scene files give it
// ("position", "rotation", "scale" of a Transform); null when the type has no such field.
const FieldInfo* FindExpectedField(const TypeInfo& type, std::string_view name);

class SettingsStore;
// Stores a scenario's "settings" object (numbers and strings) in a settings store.
void ApplyScenarioSettings(SettingsStore& store, const Json& settings);

// Reads a scenario document; false with `error` ("file: /json/path: cause").
bool ParseScenario(const Json& document, const std::string& file, Scenario& scenario, std::string& error);
// Reads a scenario file; false with `error` for a missing file or a JSON syntax error too.
bool LoadScenario(const std::string& path, Scenario& scenario, std::string& error);

}  // namespace engine
