#include "engine/backends/headless/ScenarioRun.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <ostream>

#include "engine/Engine.h"
#include "engine/assets/ResourceStore.h"
#include "engine/backends/headless/HeadlessModules.h"
#include "engine/core/World.h"
#include "engine/device/DeviceModule.h"
#include "engine/input/InputModule.h"
#include "engine/scenes/SceneManager.h"
#include "engine/settings/Settings.h"
#include "engine/time/Time.h"
#include "engine/trace/Trace.h"

namespace engine {

ScenarioRun::ScenarioRun(Scenario scenario, RunOptions options)
    : scenario_(std::move(scenario)), options_(std::move(options)) {
    if (options_.delta) scenario_.delta = *options_.delta;
    if (options_.startScene) scenario_.startScene = *options_.startScene;
}

ScenarioRun::~ScenarioRun() {
    engine_.reset();
    if (!temporaryData_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(temporaryData_, ec);
    }
}

Engine& ScenarioRun::GetEngine() { return *engine_; }
InputModule& ScenarioRun::Input() { return *engine_->GetModule<InputModule>(); }
DeviceModule& ScenarioRun::Device() { return *engine_->GetModule<DeviceModule>(); }
TraceModule& ScenarioRun::Trace() { return *engine_->GetModule<TraceModule>(); }
SettingsStore& ScenarioRun::Settings() { return engine_->GetModule<SettingsModule>()->Store(); }

SceneObject* ScenarioRun::FindObject(std::string_view idOrName) {
    if (SceneObject* byId = SceneObject::FindByContentId(idOrName)) return byId;
    if (SceneObject* byName = SceneObject::Find(idOrName)) return byName;
    // Inactive objects too, so expectations can say that something is there but hidden.
    for (SceneObject* object : World::Current().Objects()) {
        if (object->ContentId() == idOrName) return object;
    }
    for (SceneObject* object : World::Current().Objects()) {
        if (object->Name() == idOrName) return object;
    }
    return nullptr;
}

void ScenarioRun::Fail(const ScenarioStep& step, const std::string& message) {
    if (!failure_.empty()) return;
    char when[64];
    std::snprintf(when, sizeof when, " (at %.3f s, frame %lld)", Time::RealTimeExact(),
                  static_cast<long long>(Time::FrameCount()));
    failure_ = step.where + when + ": " + message;
}

void ScenarioRun::WatchTrace(const ScenarioStep& step, std::string event, std::function<bool(const Json& fields)> matches) {
    watches_[&step] = Trace().Watch(std::move(event), std::move(matches));
}

std::int64_t ScenarioRun::TraceCount(const ScenarioStep& step) const {
    auto it = watches_.find(&step);
    return it == watches_.end() ? 0 : engine_->GetModule<TraceModule>()->Count(it->second);
}

void ScenarioRun::Later(int frames, std::function<void()> action) {
    later_.emplace_back(Time::FrameCount() + frames, std::move(action));
}

bool ScenarioRun::SetUp(std::ostream& err) {
    std::error_code ec;
    if (!std::filesystem::is_directory(options_.content, ec)) {
        err << "brambleton run: the content folder '" << options_.content.string() << "' does not exist\n";
        return false;
    }
    std::filesystem::path data = options_.dataDirectory;
    if (data.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "brambleton-run-XXXXXX").string();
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
    WatchExpectations(*this);
    engine_->AddModule<InputModule>();
    auto& device = engine_->AddModule<DeviceModule>();
    const Json& d = scenario_.device;
    device.SetSupportsGyroscope(d.value("gyroscope", true));
    device.SetSystemLanguageName(d.value("systemLanguage", std::string("English")));
    const std::string platform = d.value("platform", std::string("Android"));
    device.SetPlatform(platform == "Desktop" ? Platform::Desktop : platform == "Editor" ? Platform::Editor : Platform::Android);
    device.SetEditor(d.value("editor", false));
    if (d.contains("screen")) device.SetScreenSize(d["screen"][0].get<int>(), d["screen"][1].get<int>());
    device.SetUrlObserver([](const std::string& url) { engine::Trace::Record("url-opened", Json{{"url", url}}); });

    auto& settings = engine_->AddModule<SettingsModule>(data);
    ApplyScenarioSettings(settings.Store(), scenario_.settings);
    settings.Store().Save();
    settings.Store().onWritten = [] { engine::Trace::Record("settings-written"); };
    settings.Store().onChanged = [&settings](const std::string& key) {
        Json fields{{"key", key}};
        const auto& values = settings.Store().Values();
        if (auto it = values.find(key); it != values.end()) {
            std::visit([&](const auto& v) { fields["value"] = v; }, it->second);
        }
        engine::Trace::Record("setting-changed", std::move(fields));
    };

    engine_->AddModule<ResourcesModule>(options_.content);
    auto& scenes = engine_->AddModule<SceneManager>();
    scenes.sceneLoaded += [](Scene& scene, LoadSceneMode mode) {
        engine::Trace::Record("scene-loaded",
                              Json{{"scene", scene.Name()}, {"mode", mode == LoadSceneMode::Single ? "single" : "additive"}});
    };
    scenes.sceneUnloaded += [](const std::string& name) { engine::Trace::Record("scene-unloaded", Json{{"scene", name}}); };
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
    scenes.LoadScene(scenario_.startScene);
    return true;
}

void ScenarioRun::RunDue(double now, bool expectations) {
    for (std::size_t i = next_; i < scenario_.timeline.size(); ++i) {
        const ScenarioStep& step = scenario_.timeline[i];
        if (step.at > now + 1e-9) break;
        const bool isExpectation = step.action == "expect";
        if (isExpectation != expectations) continue;
        if (const ScenarioActions::Action* action = ScenarioActions::Find(step.action)) action->perform(*this, step);
    }
    if (expectations) {
        while (next_ < scenario_.timeline.size() && scenario_.timeline[next_].at <= now + 1e-9) ++next_;
    }
}

void ScenarioRun::ShowProgress(double now, double end, bool last) {
    if (!options_.progress) return;
    if (!last && now - lastProgress_ < 1.0) return;
    lastProgress_ = now;
    std::fprintf(stderr, "\r[run] %7.1f s of %.1f s (frame %lld)%s", now, end, static_cast<long long>(Time::FrameCount()),
                 last ? "\n" : "");
    std::fflush(stderr);
}

int ScenarioRun::Run(std::ostream& out, std::ostream& err) {
    // The file's delta was checked when it was read; one given on the command line or by a caller
    // is held to the same range, so the frame count below always fits.
    if (!(scenario_.delta >= kMinFrameDelta && scenario_.delta <= kMaxFrameDelta)) {
        err << "brambleton run: the frame delta " << scenario_.delta << " s lies outside " << kMinFrameDelta << " to "
            << kMaxFrameDelta << " s\n";
        return 2;
    }
    if (!SetUp(err)) return 2;
    if (options_.observer != nullptr) {
        std::string error;
        if (!options_.observer->OnStarted(*engine_, error)) {
            err << "brambleton: " << error << "\n";
            return 2;
        }
    }
    double end = scenario_.duration;
    if (end <= 0) end = (scenario_.timeline.empty() ? 0.0 : scenario_.timeline.back().at) + 1.0;
    const auto frames = static_cast<std::int64_t>(std::ceil(end / scenario_.delta - 1e-9));
    for (std::int64_t f = 1; f <= frames && failure_.empty(); ++f) {
        const double frameTime = static_cast<double>(f) * scenario_.delta;
        // Steps due in this frame act before it runs; later_ holds follow-ups such as key releases.
        for (auto it = later_.begin(); it != later_.end();) {
            if (it->first < f) {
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
        ShowProgress(frameTime, end, false);
    }
    // Every step lies within the run, so this only guards the frame arithmetic: a run that left a
    // step unrun has not checked everything and cannot pass.
    if (failure_.empty() && next_ < scenario_.timeline.size()) {
        Fail(scenario_.timeline[next_], "the run ended before this step's time");
    }
    ShowProgress(Time::RealTimeExact(), end, true);
    engine::Trace::Record("run-ended", Json{{"frames", Time::FrameCount()}, {"passed", failure_.empty()}});
    if (options_.observer != nullptr) options_.observer->OnEnded(failure_.empty());
    if (!failure_.empty()) {
        err << "FAILED " << failure_ << "\n";
        return 1;
    }
    out << "passed: " << checked_ << " expectations held over " << Time::FrameCount() << " frames ("
        << Time::RealTimeExact() << " s)\n";
    return 0;
}

}  // namespace engine
