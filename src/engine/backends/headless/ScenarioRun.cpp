/*
 * Plays a scenario against a headless engine and turns the outcome into an exit status: 0 passed,
 * 1 failed, 2 not startable. Begin builds the engine and its modules, Advance steps frames, and
 * End settles what is left over and reports; Run chains the three. In each frame, inputs act
 * before the engine steps and expectations are checked after it. A "when" step moves through two
 * lists: waiting_ until its condition holds, then scheduled_ for the steps it starts. Both lists
 * and the trace watches point into scenario_, so its steps must stay in place throughout the run.
 * The first failure recorded in failure_ stops the frames.
 */
#include "engine/backends/headless/ScenarioRun.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>

#include "engine/Engine.h"
#include "engine/assets/ResourceStore.h"
#include "engine/backends/headless/AppStart.h"
#include "engine/backends/headless/HeadlessModules.h"
#include "engine/backends/headless/StoryLanguage.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/device/DeviceModule.h"
#include "engine/input/DeviceAttitude.h"
#include "engine/input/InputModule.h"
#include "engine/log/Log.h"
#include "engine/scenes/ContentBuilder.h"
#include "engine/scenes/SceneManager.h"
#include "engine/settings/Settings.h"
#include "engine/time/Time.h"
#include "engine/trace/Trace.h"

namespace engine {

// Values given in the options win over those in the scenario file. The delta is taken as it comes
// here; Begin checks its range.
ScenarioRun::ScenarioRun(Scenario scenario, RunOptions options)
    : scenario_(std::move(scenario)), options_(std::move(options)) {
    if (options_.delta) scenario_.delta = *options_.delta;
    if (options_.startScene) scenario_.startScene = *options_.startScene;
}

// The log sink goes first because it refers to this run, then the engine, so that its modules are
// gone before their data folder is deleted. Only a folder that SetUp made itself is removed, as
// temporaryData_ stays empty when the caller names a data directory. A failed removal is ignored.
ScenarioRun::~ScenarioRun() {
    errors_.reset();
    engine_.reset();
    if (!temporaryData_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(temporaryData_, ec);
    }
}

// These accessors dereference engine_, which is null until SetUp creates it, and each module
// accessor also needs SetUp to have added its module.
Engine& ScenarioRun::GetEngine() { return *engine_; }
InputModule& ScenarioRun::Input() { return *engine_->GetModule<InputModule>(); }
DeviceModule& ScenarioRun::Device() { return *engine_->GetModule<DeviceModule>(); }
TraceModule& ScenarioRun::Trace() { return *engine_->GetModule<TraceModule>(); }
SettingsStore& ScenarioRun::Settings() { return engine_->GetModule<SettingsModule>()->Store(); }

namespace {

bool Names(const SceneObject& object, std::string_view idOrName) {
    return object.ContentId() == idOrName || object.Name() == idOrName;
}

// The object below `from` that the rest of a path names, each step a child's id or name.
SceneObject* Descend(SceneObject& from, std::string_view path, bool activeOnly) {
    // Without a slash, find gives npos and head becomes the whole path, which marks the last step.
    const auto slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    for (Transform* child : from.GetTransform().Children()) {
        SceneObject& object = child->GetSceneObject();
        if (!Names(object, head)) continue;
        if (slash == std::string_view::npos) {
            // Activity is tested on the last object alone, since being active in the hierarchy
            // already covers its parents. A hidden match does not end the search, because a later
            // sibling may bear the same name.
            if (!activeOnly || object.ActiveInHierarchy()) return &object;
            continue;
        }
        // When the rest of the path fails below this child, the loop goes on to the next sibling
        // of the same name, so "A/B" finds the B under a second A.
        if (SceneObject* found = Descend(object, path.substr(slash + 1), activeOnly)) return found;
    }
    return nullptr;
}

// Every id and name of the object nodes of a scene or template document.
void CollectNodeNames(const Json& node, std::set<std::string, std::less<>>& names) {
    // Walks the document depth first. Entries of an unexpected type are passed over, so an oddly
    // shaped file adds fewer names instead of failing.
    if (!node.is_object()) return;
    for (const char* key : {"id", "name"}) {
        if (auto it = node.find(key); it != node.end() && it->is_string())
            names.insert(it->get<std::string>());
    }
    for (const char* key : {"objects", "children"}) {
        if (auto it = node.find(key); it != node.end() && it->is_array()) {
            for (const Json& child : *it)
                CollectNodeNames(child, names);
        }
    }
}


}  // namespace

// The order decides who wins when several objects match: ids before names, direct matches before
// paths. Null means that nothing now in the world matches.
SceneObject* ScenarioRun::FindObject(std::string_view idOrName) {
    if (SceneObject* byId = SceneObject::FindByContentId(idOrName)) return byId;
    if (SceneObject* byName = World::Current().FindObject(idOrName)) return byName;
    // Inactive objects too, so expectations can say that something is there but hidden.
    for (SceneObject* object : World::Current().Objects()) {
        if (object->ContentId() == idOrName) return object;
    }
    for (SceneObject* object : World::Current().Objects()) {
        if (object->Name() == idOrName) return object;
    }
    // A path starts at any object, so the child of a placed template copy can be named from
    // the copy: "Signpost/Label", "signpost/label" (ids within the copy) or a mix.
    const auto slash = idOrName.find('/');
    // A leading slash would leave an empty first step, which would match objects that have no
    // content id.
    if (slash == std::string_view::npos || slash == 0) return nullptr;
    const std::string_view head = idOrName.substr(0, slash);
    const std::string_view rest = idOrName.substr(slash + 1);
    // The first pass accepts only active targets, the second hidden ones too, so a visible copy is
    // preferred to a hidden one that comes earlier in the world.
    for (const bool activeOnly : {true, false}) {
        for (SceneObject* object : World::Current().Objects()) {
            if (!Names(*object, head)) continue;
            if (SceneObject* found = Descend(*object, rest, activeOnly)) return found;
        }
    }
    return nullptr;
}

// Tells whether a name could ever refer to something: an object alive now, a node declared in a
// scene or prefab file, or one noted at an earlier scene load. Parts of a path are looked up
// separately, so "Signpost/Label" is known when both words are, even if no Label lies below a
// Signpost.
bool ScenarioRun::IsKnownObject(std::string_view idOrName) {
    if (FindObject(idOrName) != nullptr) return true;
    if (!knownNamesRead_) {
        // Set before the scan, so the content folder is walked at most once, even if the walk
        // breaks off with an error.
        knownNamesRead_ = true;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(options_.content, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            const std::string file = it->path().filename().string();
            if (!it->is_regular_file(ec) ||
                (!file.ends_with(".scene.json") && !file.ends_with(".prefab.json")))
                continue;
            Json document;
            std::string error;
            // A document that cannot be read adds no names, and its error text is dropped here.
            if (ReadJsonDocument(it->path(), document, error)) CollectNodeNames(document, knownNames_);
        }
    }
    // Every step of a path must be a known id or name.
    std::string_view rest = idOrName;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        if (knownNames_.find(rest.substr(0, slash)) == knownNames_.end()) return false;
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    // The empty string skips the loop above and must not count as known.
    return !idOrName.empty();
}

void ScenarioRun::NoteLoadedObjects() {
    // Objects that no file declares (model nodes, objects made by code) count as known once seen.
    for (SceneObject* object : World::Current().Objects()) {
        // Many objects may lack a content id, and inserting the empty one would make an empty path
        // step count as known. Names are only added, so an object stays known after its scene is
        // unloaded.
        if (!object->ContentId().empty()) knownNames_.insert(object->ContentId());
        knownNames_.insert(object->Name());
    }
}

void ScenarioRun::Fail(const ScenarioStep& step, const std::string& message) {
    FailRun(step.where, message);
}

void ScenarioRun::FailRun(const std::string& where, const std::string& message) {
    // Only the first failure is kept, since later ones are often its consequences. A non-empty
    // failure_ is also what makes Advance stop.
    if (!failure_.empty()) return;
    char when[64];
    // The time and frame are those of the moment of failure, giving for instance " (at 1.500 s,
    // frame 90)" after the step's place in the file.
    std::snprintf(when, sizeof when, " (at %.3f s, frame %lld)", Time::RealTimeExact(),
                  static_cast<long long>(Time::FrameCount()));
    failure_ = where + when + ": " + message;
}

// An entry matches when its text occurs anywhere in the message. With the text "couldn't be found"
// and an empty level it lets through both errors and warnings; with the level "error" a warning of
// the same text is still refused.
bool ScenarioRun::Allows(const std::string& message, const char* level) const {
    for (const AllowedLog& allowed : allowingLogs_) {
        if ((allowed.level.empty() || allowed.level == level) &&
            message.find(allowed.text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Error lines and content that could not be read fail the run, unless the scenario allows
// errors or a log expectation wants that very line.
void ScenarioRun::Refuse(const std::string& message, const char* level, const std::string& what) {
    // Lines that an expectation asks for are let through first and are not counted, so the total
    // End prints holds only those that the general permission covered.
    if (Allows(message, level)) return;
    if (options_.allowErrors || scenario_.allowErrors) {
        ++allowedErrors_;
        return;
    }
    FailRun(scenario_.file,
            what + ": \"" + message +
                "\" (fix what it names; a scenario that provokes it on purpose expects it with "
                "{ \"log\": \"...\", \"level\": \"" +
                level + "\" }, or says \"allowErrors\": true, or runs with --allow-errors)");
}

// Listens to the log for as long as it exists. Begin creates it before SetUp, so errors logged
// while the engine is being built count against the run as well.
class ScenarioRun::ErrorWatch final : public LogSink {
public:
    explicit ErrorWatch(ScenarioRun& run) : run_(run) { Log::AddSink(this); }
    ~ErrorWatch() override { Log::RemoveSink(this); }
    // A copy would never have been added as a sink, yet its destructor would try to remove one.
    ErrorWatch(const ErrorWatch&) = delete;
    ErrorWatch& operator=(const ErrorWatch&) = delete;

    void Write(const LogEntry& entry) override {
        // Warnings are ignored here; unreadable content reaches Refuse through the resource
        // store's onReadFailed instead.
        if (entry.level != LogLevel::Error) return;
        // The object it concerns, as the terminal shows it, so the message says where.
        const std::string line =
            entry.context.empty() ? entry.message : entry.message + " (" + entry.context + ")";
        run_.Refuse(line, "error", "an error was logged that no expectation allows");
    }

private:
    ScenarioRun& run_;
};

// The watch is filed under the step's address, which TraceCount must be given again. Counting
// begins with this call, so events recorded earlier are missed.
void ScenarioRun::WatchTrace(const ScenarioStep& step, std::string event, std::function<bool(const Json& fields)> matches) {
    watches_[&step] = Trace().Watch(std::move(event), std::move(matches));
}

std::int64_t ScenarioRun::TraceCount(const ScenarioStep& step) const {
    auto it = watches_.find(&step);
    // A step that registered no watch counts as 0 events.
    return it == watches_.end() ? 0 : engine_->GetModule<TraceModule>()->Count(it->second);
}

void ScenarioRun::Later(int frames, std::function<void()> action) {
    // Advance runs the action before the first frame whose number is greater than the stored one.
    // With a frame count of 4, Later(1) stores 5 and the action runs ahead of frame 6.
    later_.emplace_back(Time::FrameCount() + frames, std::move(action));
}

// Builds the engine in an order that matters: the trace before whatever records into it, observers
// before the first scene load, the language before the start hooks and the scene. On false the
// reason is already in err, and what was built so far is left to the destructor.
bool ScenarioRun::SetUp(std::ostream& err) {
    std::error_code ec;
    if (!std::filesystem::is_directory(options_.content, ec)) {
        err << "brambleton run: the content folder '" << options_.content.string() << "' does not exist\n";
        return false;
    }
    std::filesystem::path data = options_.dataDirectory;
    if (data.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "brambleton-run-XXXXXX").string();
        // mkdtemp replaces the X's inside the string itself, so pattern holds the real folder name
        // afterwards.
        if (mkdtemp(pattern.data()) == nullptr) {
            err << "brambleton run: cannot make a temporary data folder\n";
            return false;
        }
        temporaryData_ = pattern;
        data = temporaryData_;
    }

    engine_ = std::make_unique<Engine>();
    auto& trace = engine_->AddModule<TraceModule>(options_.tracePath);
    if (!trace.IsOpen()) {
        err << "brambleton run: cannot write the trace to '" << options_.tracePath << "'\n";
        return false;
    }
    // Needs the trace module just added, and comes before the other modules so that events they
    // record during set-up are counted too.
    WatchExpectations(*this);
    auto& input = engine_->AddModule<InputModule>();
    // The simulated phone is held upright, looking straight ahead, until a step turns it.
    input.Push(InputEvent::GyroAttitude(DeviceAttitudeForView(Quaternion::Identity)));
    auto& device = engine_->AddModule<DeviceModule>();
    const Json& d = scenario_.device;
    device.SetSupportsGyroscope(d.value("gyroscope", true));
    device.SetSystemLanguageName(d.value("systemLanguage", std::string("English")));
    const std::string platform = d.value("platform", std::string("Android"));
    // Names other than "Desktop" and "Editor" give Android.
    device.SetPlatform(platform == "Desktop" ? Platform::Desktop : platform == "Editor" ? Platform::Editor : Platform::Android);
    device.SetEditor(d.value("editor", false));
    // Without a "screen" entry the device module keeps its own size.
    if (d.contains("screen")) device.SetScreenSize(d["screen"][0].get<int>(), d["screen"][1].get<int>());
    device.SetUrlObserver([](const std::string& url) { engine::Trace::Record("url-opened", Json{{"url", url}}); });

    auto& settings = engine_->AddModule<SettingsModule>(data);
    // The starting values are stored and saved before the two observers below are attached, so
    // they leave no "setting-changed" or "settings-written" events and expectations see only what
    // the run itself changes.
    ApplyScenarioSettings(settings.Store(), scenario_.settings);
    settings.Store().Save();
    settings.Store().onWritten = [] { engine::Trace::Record("settings-written"); };
    settings.Store().onChanged = [&settings](const std::string& key) {
        Json fields{{"key", key}};
        const auto& values = settings.Store().Values();
        // A key that is no longer in the store, such as a deleted one, is recorded without a
        // "value" field. Otherwise visit keeps the stored type, so a number stays a number in the
        // trace.
        if (auto it = values.find(key); it != values.end()) {
            std::visit([&](const auto& v) { fields["value"] = v; }, it->second);
        }
        engine::Trace::Record("setting-changed", std::move(fields));
    };

    // Attached before the scene is loaded, so a broken file fails the run from the first read. The
    // level "warning" is what a log expectation must name, or leave empty, to let it through.
    engine_->AddModule<ResourcesModule>(options_.content).Store().onReadFailed =
        [this](const std::string& message) { Refuse(message, "warning", "content could not be read"); };
    auto& scenes = engine_->AddModule<SceneManager>();
    scenes.sceneLoaded += [this](Scene& scene, LoadSceneMode mode) {
        // Comes before the event is recorded, so the scene's objects are already known names by
        // the time the trace shows it loaded.
        NoteLoadedObjects();
        engine::Trace::Record("scene-loaded",
                              Json{{"scene", scene.Name()}, {"mode", mode == LoadSceneMode::Single ? "single" : "additive"}});
    };
    scenes.sceneUnloaded += [](const std::string& name) { engine::Trace::Record("scene-unloaded", Json{{"scene", name}}); };
    scenes.activeSceneChanged += [](Scene& scene) { engine::Trace::Record("scene-activated", Json{{"scene", scene.Name()}}); };
    // Checked ahead of the load, so a wrong name ends set-up with a message that says where the
    // file was looked for.
    if (!scenes.SceneExists(scenario_.startScene)) {
        err << "brambleton run: there is no scene '" << scenario_.startScene << "' in '" << options_.content.string()
            << "' (looked for Scenes/" << scenario_.startScene << ".scene.json)\n";
        return false;
    }
    HeadlessSetup setup;
    setup.device = scenario_.device;
    setup.audioOut = options_.audioOut;
    std::string error;
    if (!HeadlessModules::InstallAll(*engine_, setup, error)) {
        err << "brambleton run: " << scenario_.file << ": /device: " << error << "\n";
        return false;
    }
    if (!ApplyLanguage(err)) return false;
    AppStart::Run();
    scenes.LoadScene(scenario_.startScene);
    return true;
}

// Besides applying the choice, this fills language_, which Resolved puts in place of "{language}".
bool ScenarioRun::ApplyLanguage(std::ostream& err) {
    std::string error;
    if (StoryLanguage::Apply(options_.language, error, &language_)) return true;
    err << "brambleton: " << error << "\n";
    return false;
}

std::string ScenarioRun::Resolved(const std::string& text) const {
    static constexpr std::string_view kLanguage = "{language}";
    std::string out = text;
    // The search resumes behind the inserted text, so a replacement is never scanned again and the
    // loop must end. For "Audio/S2_BEAR_{language}" and "Italian" the mark is found at 14, and the
    // next search starts at 21.
    for (std::size_t at = out.find(kLanguage); at != std::string::npos; at = out.find(kLanguage, at + language_.language.size())) {
        out.replace(at, kLanguage.size(), language_.language);
    }
    return out;
}

void ScenarioRun::Perform(const ScenarioStep& step, double now) {
    if (step.action == "when") {
        // A "when" step at 10 s with "within" 30 gets the deadline 40. Without a limit the
        // deadline is infinite, and End reports the step if it is still waiting.
        waiting_.push_back({&step, step.within > 0 ? now + step.within : std::numeric_limits<double>::infinity()});
        return;
    }
    // A step whose action is not registered does nothing here.
    if (const ScenarioActions::Action* action = ScenarioActions::Find(step.action)) action->perform(*this, step);
}

// Called twice for each frame, first for inputs and then for checks. next_ stays put during the
// input pass, because due expectations before and between the inputs have yet to run; it moves
// past all due steps only after the second pass.
void ScenarioRun::RunDue(double now, bool expectations) {
    for (std::size_t i = next_; i < scenario_.timeline.size(); ++i) {
        const ScenarioStep& step = scenario_.timeline[i];
        // The timeline is sorted, so the first step that is not due ends the scan. The small
        // margin absorbs rounding: a step at 1 s is due when the frame time comes out as
        // 0.9999999999.
        if (step.at > now + 1e-9) break;
        // A "when" step starts waiting where expectations are checked: after the frame.
        const bool isExpectation = step.action == "expect" || step.action == "when";
        if (isExpectation != expectations) continue;
        Perform(step, now);
    }
    if (expectations) {
        while (next_ < scenario_.timeline.size() && scenario_.timeline[next_].at <= now + 1e-9) ++next_;
        // Runs before RunScheduled, so a condition that holds now can have its checks at 0 s done
        // in the same pass. A "when" met in the loop above also gets its first check here, in the
        // frame it became due.
        CheckWaiting(now);
    }
    RunScheduled(now, expectations);
}

// Entries come from different "when" steps and are not ordered by time, so the whole list is
// looked through. A "when" started from here is first checked after the next frame.
void ScenarioRun::RunScheduled(double now, bool expectations) {
    for (auto it = scheduled_.begin(); it != scheduled_.end();) {
        const ScenarioStep& step = *it->second;
        const bool isExpectation = step.action == "expect" || step.action == "when";
        if (it->first > now + 1e-9 || isExpectation != expectations) {
            ++it;
            continue;
        }
        // The step lives in the scenario, not in the list, so the reference stays valid after its
        // entry is erased.
        it = scheduled_.erase(it);
        Perform(step, now);
    }
}

void ScenarioRun::CheckWaiting(double now) {
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        const ScenarioStep& step = *it->step;
        // The condition is tried before the deadline, so a frame in which both are met counts as
        // success.
        const std::optional<std::string> why = ExpectationFailure(*this, step.condition.front());
        if (!why) {
            CountExpectation();
            // Steps at 0 act at once if they are checks, before the next frame if they are inputs.
            for (const ScenarioStep& child : step.then) scheduled_.emplace_back(now + child.at, &child);
            it = waiting_.erase(it);
        } else if (now > it->deadline + 1e-9) {
            char within[32];
            std::snprintf(within, sizeof within, "%g", step.within);
            Fail(step, std::string("waited ") + within + " s for this to hold, and it did not: " + *why);
            it = waiting_.erase(it);
        } else {
            ++it;
        }
    }
}

void ScenarioRun::ShowProgress(double now, double end, bool last) {
    if (!options_.progress) return;
    // Draws at most once per second of run time, not of wall-clock time; the final call from End
    // is drawn regardless.
    if (!last && now - lastProgress_ < 1.0) return;
    lastProgress_ = now;
    char text[96];
    std::snprintf(text, sizeof text, "[run] %7.1f s of %.1f s (frame %lld)", now, end,
                  static_cast<long long>(Time::FrameCount()));
    // Drawn by the log's terminal, which keeps it below the log lines.
    Log::SetTerminalStatus(text, last);
}

int ScenarioRun::Run(std::ostream& out, std::ostream& err) {
    // A run that does not start returns here without End, so it records no "run-ended" event.
    if (const int status = Begin(err); status != kStarted) return status;
    // The frame limit is out of reach, so a single call plays to the end or to the first failure.
    while (Advance(std::numeric_limits<std::int64_t>::max())) {
    }
    return End(out, err);
}

int ScenarioRun::Begin(std::ostream& err) {
    // The file's delta was checked when it was read; one given on the command line or by a caller
    // is held to the same range, so the frame count below always fits.
    if (!(scenario_.delta >= kMinFrameDelta && scenario_.delta <= kMaxFrameDelta)) {
        err << "brambleton run: the frame delta " << scenario_.delta << " s lies outside " << kMinFrameDelta << " to "
            << kMaxFrameDelta << " s\n";
        return 2;
    }
    // Collected before the watch exists and from nested steps as well, so a line expected late in
    // the run is already allowed during set-up.
    for (const ScenarioStep* step : AllSteps(scenario_)) {
        if (std::optional<AllowedLog> allowed = AllowedLogOf(*step))
            allowingLogs_.push_back(std::move(*allowed));
    }
    errors_ = std::make_unique<ErrorWatch>(*this);
    if (!SetUp(err)) return 2;
    // Needs the finished set-up, because the steps are judged against the loaded content. Problems
    // found here are failures of the scenario, hence status 1 rather than 2.
    if (!ReportNeverEvaluable(err)) return 1;
    if (options_.observer != nullptr) {
        std::string error;
        if (!options_.observer->OnStarted(*engine_, error)) {
            err << "brambleton: " << error << "\n";
            return 2;
        }
    }
    end_ = scenario_.duration;
    // With no duration, a timeline whose last step is at 10 s runs to 11 s, and an empty one runs
    // for 1 s.
    if (end_ <= 0) end_ = (scenario_.timeline.empty() ? 0.0 : scenario_.timeline.back().at) + 1.0;
    // Rounds up so that the last frame reaches the end time. The subtraction keeps rounding noise
    // from adding a frame: a quotient of 660.0000000001 stays 660 instead of becoming 661.
    frames_ = static_cast<std::int64_t>(std::ceil(end_ / scenario_.delta - 1e-9));
    frame_ = 1;
    played_ = true;
    return kStarted;
}

// Plays up to `frames` more frames and returns whether the run can go on, so a caller may play it
// in slices. A failure lets the current frame finish and then ends the loop; one recorded during
// set-up means no frame is played at all.
bool ScenarioRun::Advance(std::int64_t frames) {
    for (std::int64_t n = 0; n < frames && frame_ <= frames_ && failure_.empty(); ++n, ++frame_) {
        const std::int64_t f = frame_;
        // Multiplied rather than summed up, so rounding errors do not build up over a long run.
        const double frameTime = static_cast<double>(f) * scenario_.delta;
        // Steps due in this frame act before it runs; later_ holds follow-ups such as key releases.
        for (auto it = later_.begin(); it != later_.end();) {
            if (it->first < f) {
                // The action is moved out first, because erasing the entry destroys it.
                auto action = std::move(it->second);
                it = later_.erase(it);
                action();
            } else {
                ++it;
            }
        }
        RunDue(frameTime, false);
        if (options_.observer != nullptr) options_.observer->OnFrameStarting(f, frameTime);
        engine_->Step(scenario_.delta);
        if (options_.observer != nullptr) options_.observer->OnFrame(Time::FrameCount(), frameTime);
        RunDue(frameTime, true);
        ShowProgress(frameTime, end_, false);
    }
    return frame_ <= frames_ && failure_.empty();
}

int ScenarioRun::End(std::ostream& out, std::ostream& err) {
    // Every step lies within the run, so this only guards the frame arithmetic: a run that left a
    // step unrun has not checked everything and cannot pass.
    if (failure_.empty() && next_ < scenario_.timeline.size()) {
        Fail(scenario_.timeline[next_], "the run ended before this step's time");
    }
    if (failure_.empty() && !waiting_.empty()) {
        const ScenarioStep& step = *waiting_.front().step;
        // A "when" started in the last frame by RunScheduled was never checked, so its condition
        // may hold by now and give no reason; the fallback words stand in for it.
        Fail(step, "the run ended while this step still waited: " +
                       ExpectationFailure(*this, step.condition.front()).value_or("its condition"));
    }
    if (failure_.empty() && !scheduled_.empty()) {
        Fail(*scheduled_.front().second, "the run ended before this step's time (counted from its \"when\")");
    }
    ShowProgress(Time::RealTimeExact(), end_, true);
    // Recorded after the leftover checks above, so "passed" takes unfinished steps into account.
    engine::Trace::Record("run-ended", Json{{"frames", Time::FrameCount()}, {"passed", failure_.empty()}});
    if (options_.observer != nullptr) options_.observer->OnEnded(failure_.empty());
    errors_.reset();
    if (!failure_.empty()) {
        err << "FAILED " << failure_ << "\n";
        return 1;
    }
    out << "passed: " << checked_ << " expectations held over " << Time::FrameCount() << " frames ("
        << Time::RealTimeExact() << " s)";
    if (allowedErrors_ > 0) {
        // When both permissions are set, the command-line one is named.
        out << "; " << allowedErrors_ << (allowedErrors_ == 1 ? " error" : " errors") << " let through by "
            << (options_.allowErrors ? "--allow-errors" : "\"allowErrors\"");
    }
    out << "\n";
    return 0;
}

// Prints every such step of the timeline instead of using Fail, which would keep only the first,
// so a scenario's mistakes can be mended in one go.
bool ScenarioRun::ReportNeverEvaluable(std::ostream& err) {
    int found = 0;
    for (const ScenarioStep& step : scenario_.timeline) {
        const std::string why = NeverEvaluable(scenario_, step);
        if (why.empty()) continue;
        err << "FAILED " << step.where << ": " << why << "\n";
        ++found;
    }
    if (found > 0) {
        err << "brambleton run: " << found << (found == 1 ? " step" : " steps")
            << " could never be evaluated; the run did not start\n";
    }
    return found == 0;
}

}  // namespace engine
