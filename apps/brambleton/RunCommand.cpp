/*
 * Plays a scenario without a window and turns its result into the exit status. Options are parsed
 * into a shared RunArguments; the callback loads the scenario, lays the given options over it, and
 * hands both to engine::ScenarioRun. An engine::FrameTimes observer is attached when frame times
 * or real-time pacing are wanted, and its file is written after the runner is gone. Anything that
 * can be refused beforehand, such as an unreadable scenario or an unwritable frame times file,
 * ends the command with status 2 before a frame is played.
 */
#include "RunCommand.h"

#include <unistd.h>

#include <fstream>
#include <iostream>
#include <memory>

#include "engine/backends/headless/FrameTimes.h"
#include "engine/backends/headless/ScenarioRun.h"
#include "engine/log/Log.h"

namespace brambleton {
namespace {

// This is the reference for the scenario format that users see, so a change to the steps, settings
// or exit statuses needs a change here as well. It is a raw string: quotes need no escapes, but a
// closing bracket directly followed by a double quote would end it early.
constexpr const char* kScenarioHelp = R"(
A scenario file is JSON:
  {
    "startScene": "Forest",             scene to start from (Scenes/<name>.scene.json)
    "delta": 0.016666667,               fixed frame delta in seconds, 0.0001..1 (default 1/60)
    "duration": 12,                     seconds to run (default: last step + 1)
    "viewer": "Main Camera",            object that "look" turns (content id or name)
    "allowErrors": false,               true: error lines and unreadable content do
                                        not fail the run (as --allow-errors)
    "device": { "gyroscope": true, "systemLanguage": "Italian",
                "platform": "Android" | "Desktop" | "Editor", "editor": false,
                "screen": [1920, 1080],
                "microphones": [ { "name": "Mic", "file": "Sounds/clap.wav" } ],
                "xr": { "startupFrames": 3, "fail": false } },
    "settings": { "languagePicked": "Italian", "isFirstOpening": 1 },
    "timeline": [ { "at": seconds, <action>: value }, ... ]
  }
A step at time t acts in the first frame whose time is at least t: inputs before
the frame runs, expectations after it. Times are real (unscaled) seconds.
A run lasts at most 86400 s (one day): "duration" and every step's "at" lie
within it.
Objects are named by content id, by name, or by a path of ids and names from
any object down through its children ("Signpost/Label", "signpost/label" for
the ids inside a placed template copy); active objects are found first.
Settings and language:
  "device"/"systemLanguage" is the language the device reports (default English).
  "settings" are stored before the run starts, in a fresh data folder unless
  --data-dir names one (whose stored values stay, overwritten by these).
  Before the first scene the story's language is chosen as the menu chooses it
  at start-up, on the table of Prefabs/LocalizationSystem: --language NAME
  first (it must be a column of the table; it is then stored as
  "languagePicked", as a pick in the menu would), else the stored
  "languagePicked" as it stands, else the system language when the table has
  it, else Italian, which is then stored as "languagePicked". Content without
  that template has no language to choose. Scenes change the language later
  only through their own hooks, as in play.
  Stored settings the story reads:
    "languagePicked"      string: the picked language (above)
    "firstTimeClapScene"  integer: 1 once a clap scene was completed; the clap
                          scene then only shows its buttons, asking no claps
    "isFirstOpening"      integer: absent or 0, the menu's first opening
    "sliderVRVal"         integer: the menu's VR switch, 1 (the default) on
A run fails (exit 1) when an expectation fails; when an error is logged or a
content file cannot be read, unless a "log" expectation with a count other
than 0 matches that line (at its "level", or any level when none is given),
"allowErrors" is true, or --allow-errors is given; and, before its first
frame, when a step could never be evaluated: after "duration", a scene with no
file, a type or field that does not exist. An expectation on an object that
no scene or template declares (and that was not there when a scene loaded)
fails as a misspelt name.
Actions:
  "look": "id"                   turn the viewer toward an object
  "key": "Escape"                press and release a key (one frame apart)
  "keyDown" / "keyUp": "Space"   press or release a key
  "type": "text"                 characters typed in that frame
  "touch": { "finger": 0, "phase": "began"|"moved"|"ended"|"canceled",
             "position": [x, y] }
  "pause": true, "resume": true  application pause and resume
  "timeScale": 0.5               game-time scale from then on (0..100)
  "loadScene": "Name"            load a scene (single mode)
  "setting": { "key": value }    store a setting (a 32-bit integer, a float or a string)
  "call": { "object": "id", "call": "Type.Operation", "arg": value }
                                 call an operation, as a scene hook would
  "click": "id"                  click a UI button through the event system
  "press": "id"                  press and release the pointer over an object
  "microphone": { "device": "Mic", "file": "..." }   switch a microphone's feed
  "closeViewer": true            press the VR viewer's close control
  "expect": { ... }              one of:
      "sceneLoaded": "Name"            (with "count": n for exactly n, 0..2147483647)
      "activeScene": "Name"
      "clipPlayed": "Audio/Intro_English"
      "urlOpened": "https://..."
      "log": "text", "level": "error"  (count 0: never logged)
      "setting": "key", "equals": value (null: not set)
      "active": "id", "equals": true|false
      "field": "id/Type.field", "equals": value
            (records compare field by field in any key order, lists item by item,
             numbers within 1e-4; a Transform's "position", "rotation" and "scale"
             are its localPosition, localRotation and localScale, as scene files
             name them)
Waiting for what happens (a story whose pace is not known beforehand, such as
its narration in another language):
  { "at": 0, "when": { <expectation> }, "within": 30, "then": [ steps ] }
                                 from "at" on, waits for the expectation to hold
                                 (checked after every frame), then runs its
                                 "then" steps, their "at" counted from that
                                 moment; "within": fail when it has not held
                                 that many seconds after "at" (default: until
                                 the run ends). "then" may hold "when" steps. A
                                 scenario with "when" steps gives "duration".
  "{language}" in "clipPlayed", "log" and a string "equals" stands for the
  language the run chose ("Audio/S1_INTRO_{language}"), so one scenario plays
  in every language with --language.
The run writes a trace (JSON lines: scene loads, clips played, log entries,
settings written, URLs opened) and exits 0 when every expectation held, 1 naming
the first failure, 2 when the run could not start.)";

// An empty string, or zero for delta, means that the option was not given. The callback relies on
// this to tell which of the scenario's own values to override. Only content starts with a real
// default, which the help shows.
struct RunArguments {
    std::string scenario;
    std::string content = "content";
    std::string trace;
    std::string dataDir;
    std::string scene;
    std::string audioOut;
    std::string frameTimes;
    // Zero cannot come from the user, since --delta accepts 0.0001 to 1.
    double delta = 0;
    std::string language;
    bool realTime = false;
    bool quiet = false;
    bool allowErrors = false;
};

}  // namespace

void AddRunCommand(CLI::App& app) {
    // The options write into this object by reference during the parse, and the callback reads it
    // afterwards, when this function has long returned. The copy of the pointer in the lambda
    // keeps it alive.
    auto args = std::make_shared<RunArguments>();
    CLI::App* run = app.add_subcommand("run", "Play a content folder headlessly from a scenario file");
    run->add_option("scenario", args->scenario, "Scenario file (JSON; see below)")->required();
    run->add_option("--content", args->content, "Content folder (the resource store's root)")->capture_default_str();
    run->add_option("--trace", args->trace, "Write the trace (JSON lines) to this file");
    run->add_option("--data-dir", args->dataDir,
                    "Folder of the stored settings (default: a fresh temporary folder, removed afterwards)");
    run->add_option("--scene", args->scene, "Start from this scene instead of the scenario's");
    // The range is the same as the one the help text gives for "delta" in a scenario. At the
    // default of 1/60 s, 12 s of story take 720 frames; with --delta 0.1 they take 120.
    run->add_option("--delta", args->delta, "Fixed frame delta in seconds, instead of the scenario's")
        ->check(CLI::Range(1e-4, 1.0));
    run->add_option("--audio-out", args->audioOut, "Write the mixed sound output of the run to this WAV file");
    run->add_option("--frame-times", args->frameTimes,
                    "Write how long every frame took (CSV: frame, time, ms, cpu ms, scene loaded in it) to this file");
    run->add_flag("--real-time", args->realTime,
                  "Start every frame no sooner than its time in the run, as a device's display does");
    run->add_option("--language", args->language,
                    "Play in this language of the story's table, as if picked in the menu (stored as "
                    "\"languagePicked\"; see below)");
    run->add_flag("--allow-errors", args->allowErrors,
                  "Error lines and unreadable content do not fail the run (for scenarios that provoke them)");
    run->add_flag("--quiet", args->quiet, "Show only errors (no progress, no info or warning lines)");
    run->footer(kScenarioHelp);
    // Runs inside app.parse, once the whole command line has been accepted. A thrown
    // CLI::RuntimeError carries the status to RunCommandLine, and a normal return stands for 0.
    run->callback([args] {
        engine::Scenario scenario;
        std::string error;
        // Comes first, so a scenario that cannot be read is reported before the log level is
        // changed or an output file is touched.
        if (!engine::LoadScenario(args->scenario, scenario, error)) {
            std::cerr << "brambleton run: " << error << "\n";
            throw CLI::RuntimeError(2);
        }
        engine::RunOptions options;
        options.content = args->content;
        options.tracePath = args->trace;
        options.dataDirectory = args->dataDir;
        options.audioOut = args->audioOut;
        // The start scene, delta and language are assigned only when given, so that an absent
        // option leaves the run options as they were built. The paths above are copied even when
        // empty.
        if (!args->scene.empty()) options.startScene = args->scene;
        if (args->delta > 0) options.delta = args->delta;
        // Progress needs a terminal on standard error; redirected into a file or a pipe, the run
        // shows none, even without --quiet.
        options.progress = !args->quiet && isatty(STDERR_FILENO) != 0;
        options.allowErrors = args->allowErrors;
        if (!args->language.empty()) options.language = args->language;
        // Set before the runner is built, so that the messages of loading are filtered as well.
        // With --quiet only errors reach the terminal, otherwise info lines and warnings do too.
        engine::Log::SetTerminalLevel(args->quiet ? engine::LogLevel::Error : engine::LogLevel::Info);
        // Declared outside the runner's block because options.observer points to it during the run
        // and its measurements are read afterwards. It is built in either case, but attached only
        // when needed.
        engine::FrameTimes frameTimes(args->realTime);
        // Real-time pacing also goes through this observer, so --real-time attaches it even when
        // no file was asked for. With neither option the observer is left unset.
        if (!args->frameTimes.empty() || args->realTime) options.observer = &frameTimes;
        // Tries the path before the run, so that a mistyped folder is reported at once and not
        // after a long run. Append mode creates a missing file but leaves the contents of an
        // existing one alone, and the temporary stream closes again at the end of the condition.
        if (!args->frameTimes.empty() && !std::ofstream(args->frameTimes, std::ios::app)) {
            std::cerr << "brambleton run: cannot write the frame times to '" << args->frameTimes << "'\n";
            throw CLI::RuntimeError(2);
        }
        int code = 0;
        {
            // The scenario and options are moved in, so neither may be read after this line; the
            // observer had to be set before it. The block ends the runner's life before the frame
            // times are written, while frameTimes, which it points to, is still there.
            engine::ScenarioRun runner(std::move(scenario), std::move(options));
            code = runner.Run(std::cout, std::cerr);
        }
        // Written whatever the status, so the timings of a run with failed expectations are kept
        // as well.
        if (!args->frameTimes.empty()) {
            std::string why;
            if (!frameTimes.Write(args->frameTimes, why)) {
                std::cerr << "brambleton run: " << why << "\n";
                // A failed write turns success into 2 but does not hide a result the run already
                // had: a run that ended with 1 still exits with 1.
                if (code == 0) code = 2;
            }
        }
        if (code != 0) throw CLI::RuntimeError(code);
    });
}

}  // namespace brambleton
