#pragma once
// Runs a content folder headlessly from a scenario: sets up the engine with the
// headless backend, plays the timeline and checks its expectations.

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/backends/headless/RunObserver.h"
#include "engine/backends/headless/Scenario.h"
#include "engine/backends/headless/StoryLanguage.h"

namespace engine {

class Engine;
class SceneObject;
class InputModule;
class DeviceModule;
class TraceModule;
class SettingsStore;

struct RunOptions {
    std::filesystem::path content = "content";
    std::string tracePath;              // empty: no trace file (expectations count what they need)
    std::filesystem::path dataDirectory;  // empty: a fresh temporary folder, removed afterwards
    std::optional<double> delta;        // overrides the scenario's
    std::optional<std::string> startScene;  // overrides the scenario's
    bool progress = false;              // show progress on the terminal
    bool allowErrors = false;  // error log lines do not fail the run (as the scenario's "allowErrors")
    std::optional<std::string> language;  // play in this language of the table, as if picked in the menu
    std::string audioOut;               // write the mixed sound output here (WAV), when set
    RunObserver* observer = nullptr;    // told about the run's start, frames and end, when set
};

class ScenarioRun {
public:
    ScenarioRun(Scenario scenario, RunOptions options);
    ~ScenarioRun();
    ScenarioRun(const ScenarioRun&) = delete;
    ScenarioRun& operator=(const ScenarioRun&) = delete;

    // Runs to the end or to the first failure. 0 when everything held; 1 when an expectation
    // failed, an error was logged that no expectation allows, or a step could never be
    // evaluated; 2 when the run could not start (the reason goes to `err`).
    int Run(std::ostream& out, std::ostream& err);

    // The same run in pieces, for a caller that must return to its own loop between frames (a
    // browser page): Begin sets up and answers kStarted, or the status Run would have ended
    // with; Advance runs at most `frames` frames and says whether any are left; End checks what
    // is left over and answers Run's status.
    static constexpr int kStarted = -1;
    int Begin(std::ostream& err);
    bool Advance(std::int64_t frames);
    int End(std::ostream& out, std::ostream& err);
    // Whether the run got as far as its first frame (it did not stop before it started).
    bool Played() const { return played_; }

    // --- For actions ---
    // The object with this content id, name, or path of ids and names ("Signpost/Label", from any
    // object down through its children); active objects first, then inactive ones; null when none.
    static SceneObject* FindObject(std::string_view idOrName);
    // Whether an object of this id, name or path is declared in a scene or template of the
    // content folder, or was there when a scene finished loading, though it may be gone now.
    bool IsKnownObject(std::string_view idOrName);
    // Records a failed expectation; the run stops after this frame.
    void Fail(const ScenarioStep& step, const std::string& message);
    // Runs `action` right before the frame `frames` frames from now.
    void Later(int frames, std::function<void()> action);
    Engine& GetEngine();
    InputModule& Input();
    DeviceModule& Device();
    TraceModule& Trace();
    SettingsStore& Settings();
    const Scenario& GetScenario() const { return scenario_; }
    int ExpectationsChecked() const { return checked_; }
    // Counts the trace events of a step's kind that `matches` accepts, from now on.
    void WatchTrace(const ScenarioStep& step, std::string event, std::function<bool(const Json& fields)> matches);
    // How many events the step's watch has counted; 0 for a step without one.
    std::int64_t TraceCount(const ScenarioStep& step) const;
    void CountExpectation() { ++checked_; }
    // `text` with every "{language}" replaced by the language the run chose before its first
    // scene (empty for content without a language table).
    std::string Resolved(const std::string& text) const;

private:
    class ErrorWatch;
    bool SetUp(std::ostream& err);
    bool ApplyLanguage(std::ostream& err);
    bool ReportNeverEvaluable(std::ostream& err);
    void FailRun(const std::string& where, const std::string& message);
    void NoteLoadedObjects();
    void RunDue(double now, bool expectations);
    void Perform(const ScenarioStep& step, double now);
    void RunScheduled(double now, bool expectations);
    void CheckWaiting(double now);
    void ShowProgress(double now, double end, bool last);

    Scenario scenario_;
    RunOptions options_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<ErrorWatch> errors_;  // from Begin to End
    std::filesystem::path temporaryData_;
    double end_ = 0;          // the run's length in seconds
    std::int64_t frames_ = 0;  // its number of frames
    std::int64_t frame_ = 1;   // the next frame to run
    std::size_t next_ = 0;
    // "when" steps waiting for their condition, with the time they give up at (infinite: never).
    struct Waiting {
        const ScenarioStep* step;
        double deadline;
    };
    std::vector<Waiting> waiting_;
    // Steps a "when" step started, at the time each is due; in the order they were started.
    std::vector<std::pair<double, const ScenarioStep*>> scheduled_;
    StoryLanguage::Choice language_;  // its language is what "{language}" stands for
    std::vector<std::pair<std::int64_t, std::function<void()>>> later_;
    std::map<const ScenarioStep*, std::size_t> watches_;  // steps of scenario_.timeline, which never changes
    std::string failure_;
    std::vector<AllowedLog> allowingLogs_;  // what the log expectations let through
    bool Allows(const std::string& message, const char* level) const;
    void Refuse(const std::string& message, const char* level, const std::string& what);
    std::int64_t allowedErrors_ = 0;
    std::set<std::string, std::less<>> knownNames_;  // ids and names, filled when first asked
    bool knownNamesRead_ = false;
    bool played_ = false;
    int checked_ = 0;
    double lastProgress_ = -1;
};

}  // namespace engine
