/*
 * Checks XR start-up, running and shut-down against a simulated loader, frame by frame. A probe
 * component starts XR from a coroutine and notes each outcome with its frame number, while the
 * fixture collects the module's trace events in the same form, so a test can compare what a
 * component saw with what the module did. Calls are placed between steps of the engine, and the
 * expected frame numbers follow from that placement. Further tests cover failed start-ups, the
 * static calls with no XR module added, reading the simulation from JSON, and a whole headless
 * scenario.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "engine/backends/headless/ScenarioRun.h"
#include "engine/core/World.h"
#include "engine/log/Log.h"
#include "engine/reflection/Registration.h"
#include "engine/time/Time.h"
#include "engine/trace/Trace.h"
#include "engine/xr/XRLoaderManager.h"
#include "engine/xr/XRModule.h"
#include "engine/xr/XRViewer.h"
#include "support/EngineFixture.h"
#include "support/ScenarioFixture.h"

using engine::XRLoaderManager;
using engine::XRViewer;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Starts XR the way a VR mode manager does and notes what it saw.
class XrProbe : public engine::Component {
    // Needed for the registration below, through which a scene document can create the component
    // by name and set its field.
    REFLECTED_TYPE(XrProbe);

public:
    // Entries have the form what@frame, for example "initialized@4", so one comparison checks both
    // the order and the timing.
    std::vector<std::string> seen;
    // Off for probes made in code, which call Begin() themselves at a chosen frame; the scenario's
    // scene document turns it on.
    bool startOnStart = false;

    // Each call starts a coroutine of its own, so two calls during one start-up leave two notes.
    void Begin() { StartRoutine(StartXR()); }
    void Start() override {
        if (startOnStart) Begin();
    }
    // Notes a press in each frame that reports one, so a press lasting two frames would show up as
    // two entries. The log line is what the scenario test counts, as it has no access to the
    // probe.
    void Update() override {
        if (XRViewer::IsCloseButtonPressed()) {
            Note("close");
            engine::Log::Info("the viewer's close control was pressed");
        }
    }

private:
    // The await ends whether the start-up succeeded, failed or was cancelled, so the outcome has
    // to be read from the active loader afterwards. Subsystems are started only once a loader
    // exists.
    engine::Routine StartXR() {
        co_await XRLoaderManager::InitializeLoader();
        if (XRLoaderManager::ActiveLoader() == nullptr) {
            Note("failed");
            co_return;
        }
        Note("initialized");
        XRLoaderManager::StartSubsystems();
    }
    // Uses the frame count at the moment the coroutine or Update runs, which for a cancelled
    // start-up is later than the frame of the cancellation.
    void Note(const std::string& what) {
        seen.push_back(what + "@" + std::to_string(engine::Time::FrameCount()));
    }
};

// The string is the type name that scene documents use, and the field name must match their JSON
// key; the scenario test below relies on both.
REGISTER_COMPONENT(XrProbe, "Tests.XrProbe") {
    type.Field("startOnStart", &XrProbe::startOnStart).Operation("Begin", &XrProbe::Begin);
}

// Builds a simulation in one expression so that tables of cases can hold it. The defaults describe
// a start-up that succeeds at the first attempt with no change of viewer parameters.
engine::XRSimulation Simulation(int startupFrames, bool fail = false, int failAttempts = 0,
                                std::vector<double> deviceParamsChangedAt = {}) {
    engine::XRSimulation s;
    s.startupFrames = startupFrames;
    s.fail = fail;
    s.failAttempts = failAttempts;
    s.deviceParamsChangedAt = std::move(deviceParamsChangedAt);
    return s;
}

class XRTest : public testsupport::EngineTest {
protected:
    // Adds the trace listener before the XR module, so that the module's events are recorded from
    // its creation on. The returned reference gives tests the module's own controls, such as
    // pressing the close control.
    engine::XRModule& Install(engine::XRSimulation simulation) {
        engine.AddModule<engine::TraceModule>().Listen([this](const engine::TraceEvent& e) {
            // Searching backwards from position 0 can only match at the very start, so this is a
            // prefix test that drops the events of other modules.
            if (e.event.rfind("xr-", 0) == 0) xrTrace.push_back(std::string(e.event) + "@" + std::to_string(e.frame));
        });
        return engine.AddModule<engine::XRModule>(std::move(simulation));
    }
    XrProbe& Probe() { return engine::SceneObject::Create("XR").AddComponent<XrProbe>(); }
    // The XR events of the trace, in order.
    std::vector<std::string> XrTrace() const { return xrTrace; }
    std::vector<std::string> xrTrace;
};

// With three start-up frames and a request made after frame 1, the loader must appear in frame 1 +
// 3 = 4: still absent after frame 3, present one step later. The shut-down calls take effect
// without a step, hence their trace entries carry frame 4 too.
TEST_F(XRTest, StartUpTakesTheConfiguredFramesAndStartsTheSubsystems) {
    Install(Simulation(3));
    Step(1);
    XrProbe& probe = Probe();
    probe.Begin();  // between frames 1 and 2
    EXPECT_FALSE(XRLoaderManager::IsInitializationComplete());
    Step(2);
    EXPECT_FALSE(XRLoaderManager::IsInitializationComplete());
    EXPECT_EQ(XRLoaderManager::ActiveLoader(), nullptr);
    Step(1);
    EXPECT_TRUE(XRLoaderManager::IsInitializationComplete());
    ASSERT_NE(XRLoaderManager::ActiveLoader(), nullptr);
    EXPECT_EQ(XRLoaderManager::ActiveLoader()->Name(), "Simulated XR Loader");
    EXPECT_THAT(probe.seen, ElementsAre("initialized@4"));
    EXPECT_TRUE(XRLoaderManager::AreSubsystemsRunning());

    // Goes down in the reverse order of start-up: the subsystems stop first, then the loader that
    // runs them is released.
    XRLoaderManager::StopSubsystems();
    XRLoaderManager::DeinitializeLoader();
    EXPECT_FALSE(XRLoaderManager::IsInitializationComplete());
    EXPECT_EQ(XRLoaderManager::ActiveLoader(), nullptr);
    EXPECT_THAT(XrTrace(), ElementsAre("xr-initializing@1", "xr-initialized@4", "xr-started@4",
                                       "xr-stopped@4", "xr-deinitialized@4"));
}

// Three requests share one attempt. Each still gets its own "initialized" note, and although the
// probe calls StartSubsystems three times, the trace holds a single "xr-started".
TEST_F(XRTest, RepeatedInitializeIsIgnoredWhileInitializingOrInitialized) {
    engine::XRModule& xr = Install(Simulation(2));
    XrProbe& probe = Probe();
    probe.Begin();
    Step(1);
    probe.Begin();  // while initialising: waits for the same start-up
    Step(1);
    EXPECT_EQ(xr.InitializationAttempts(), 1);
    EXPECT_THAT(probe.seen, ElementsAre("initialized@2", "initialized@2"));
    probe.Begin();  // while initialised: done at once, nothing restarts
    Step(1);
    EXPECT_EQ(xr.InitializationAttempts(), 1);
    EXPECT_THAT(probe.seen, ElementsAre("initialized@2", "initialized@2", "initialized@3"));
    EXPECT_THAT(XrTrace(), ElementsAre("xr-initializing@0", "xr-initialized@2", "xr-started@2"));
}

// Cancelling must wake the waiting coroutine instead of leaving it suspended. The module cancels
// in frame 1, the coroutine resumes in the next frame and finds no loader, hence "failed@2".
TEST_F(XRTest, DeinitializingDuringStartUpCancelsIt) {
    Install(Simulation(5));
    XrProbe& probe = Probe();
    probe.Begin();
    Step(1);
    XRLoaderManager::DeinitializeLoader();
    // Runs to frame 7, past frame 5 where the start-up would have finished, to show that it does
    // not complete later after all.
    Step(6);
    EXPECT_THAT(probe.seen, ElementsAre("failed@2"));
    EXPECT_FALSE(XRLoaderManager::IsInitializationComplete());
    EXPECT_THAT(XrTrace(), ElementsAre("xr-initializing@0", "xr-cancelled@1"));
}

// Each case needs an engine of its own, set up with another simulation.
TEST(XRFailureTest, FailureLeavesNoLoaderAndALaterRequestTriesAgain) {
    struct Case {
        const char* what;
        engine::XRSimulation simulation;
        std::vector<std::string> seen;
    };
    // The second entry fails only its first attempt, so the retry succeeds. The third has no
    // start-up frames at all, yet the coroutine still hears of the failure in frame 1, as it does
    // with one start-up frame.
    const std::vector<Case> cases = {
        {"always failing", Simulation(1, true), {"failed@1", "failed@2"}},
        {"failing once", Simulation(1, false, 1), {"failed@1", "initialized@2"}},
        {"failing at once", Simulation(0, true), {"failed@1", "failed@2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the engine, so it is destroyed after it and still exists while the
        // engine shuts down.
        engine::LogCapture log;
        engine::Engine engine;
        engine::XRModule& xr = engine.AddModule<engine::XRModule>(c.simulation);
        XrProbe& probe = engine::SceneObject::Create("XR").AddComponent<XrProbe>();
        probe.Begin();
        engine.RunFrames(1);
        EXPECT_EQ(XRLoaderManager::ActiveLoader(), nullptr);
        EXPECT_FALSE(xr.IsInitializing()) << "a failed start-up is over";
        probe.Begin();  // as a VR mode manager retries on its next frame
        engine.RunFrames(1);
        EXPECT_EQ(probe.seen, c.seen);
        EXPECT_EQ(xr.InitializationAttempts(), 2);
        // Where the retry succeeded the probe has already started the subsystems, so this is a
        // repeated call; where it failed there is no loader and the call must leave nothing
        // running.
        XRLoaderManager::StartSubsystems();
        EXPECT_EQ(XRLoaderManager::AreSubsystemsRunning(), XRLoaderManager::ActiveLoader() != nullptr);
    }
}

// A press is taken up by the following frame: the one made before frame 1 is traced there as
// ignored, and the one made after frame 3 is seen in frame 4. Three steps follow it, so a press
// that lasted longer would add "close@5".
TEST_F(XRTest, TheCloseControlIsPressedForOneFrameWhileXRRuns) {
    engine::XRModule& xr = Install(Simulation(1));
    XrProbe& probe = Probe();
    xr.PressCloseButton();  // nothing runs yet: the viewer's overlay is not there
    Step(1);
    probe.Begin();
    Step(2);
    xr.PressCloseButton();
    Step(3);
    EXPECT_THAT(probe.seen, ElementsAre("initialized@2", "close@4"));
    EXPECT_FALSE(XRViewer::IsCloseButtonPressed());
    EXPECT_THAT(XrTrace(), ElementsAre("xr-close-ignored@1", "xr-initializing@1", "xr-initialized@2",
                                       "xr-started@2", "xr-close-pressed@4"));
}

// At 60 frames a second the change due at 0.5 s falls on frame 30, which is why 29 steps still
// show nothing. The flag then stays set until a reload clears it, and the change at 2.0 s falls on
// frame 30 + 10 + 80 = 120.
TEST_F(XRTest, NewViewerParametersShowUpAtTheirTimeUntilReloaded) {
    engine::XRModule& xr = Install(Simulation(1, false, 0, {0.5, 2.0}));
    Step(29);
    EXPECT_FALSE(XRViewer::IsDeviceParamsChanged());
    Step(1);  // 0.5 s
    EXPECT_TRUE(XRViewer::IsDeviceParamsChanged());
    Step(10);
    EXPECT_TRUE(XRViewer::IsDeviceParamsChanged()) << "until someone reloads them";
    XRViewer::ReloadDeviceParams();
    EXPECT_FALSE(XRViewer::IsDeviceParamsChanged());
    Step(80);  // 2.0 s
    EXPECT_TRUE(XRViewer::IsDeviceParamsChanged());
    EXPECT_EQ(xr.DeviceParamsReloads(), 1);

    XRViewer::UpdateScreenParams();
    XRViewer::UpdateScreenParams();
    EXPECT_EQ(xr.ScreenParamsUpdates(), 2);
    EXPECT_TRUE(engine::XRDisplay::IsOcclusionMeshEnabled());
    engine::XRDisplay::SetOcclusionMeshEnabled(false);
    EXPECT_FALSE(engine::XRDisplay::IsOcclusionMeshEnabled());
    xr.SetHeadPose(engine::Quaternion::Euler(0, 30, 0));
    EXPECT_EQ(XRViewer::HeadPose(), engine::Quaternion::Euler(0, 30, 0));
}

// Code that uses the static calls must work in an engine without XR: queries give their defaults,
// commands do nothing, and nothing is logged.
TEST(XRWithoutModuleTest, EverythingAnswersQuietly) {
    engine::LogCapture log;
    engine::Engine engine;
    // With nothing to wait for, the operation comes back already done, so a coroutine awaiting it
    // would go on and find no loader.
    const engine::AsyncOperation start = XRLoaderManager::InitializeLoader();
    EXPECT_TRUE(start.IsDone());
    EXPECT_EQ(XRLoaderManager::ActiveLoader(), nullptr);
    EXPECT_FALSE(XRLoaderManager::IsInitializationComplete());
    XRLoaderManager::StartSubsystems();
    XRLoaderManager::StopSubsystems();
    XRLoaderManager::DeinitializeLoader();
    XRViewer::ReloadDeviceParams();
    XRViewer::UpdateScreenParams();
    engine::XRDisplay::SetOcclusionMeshEnabled(false);
    EXPECT_FALSE(XRLoaderManager::AreSubsystemsRunning());
    EXPECT_FALSE(XRViewer::IsCloseButtonPressed());
    EXPECT_FALSE(XRViewer::IsDeviceParamsChanged());
    // The call above had no module to store its value in, so the answer is still the default.
    EXPECT_TRUE(engine::XRDisplay::IsOcclusionMeshEnabled());
    EXPECT_EQ(XRViewer::HeadPose(), engine::Quaternion::Identity);
    EXPECT_EQ(log.Entries().size(), 0u);
}

TEST(XRSimulationTest, ReadsTheDeviceSetUpAndExplainsMistakes) {
    engine::XRSimulation read;
    std::string error;
    ASSERT_TRUE(engine::ReadXRSimulation(
        engine::Json::parse(
            R"({ "startupFrames": 3, "fail": false, "failAttempts": 2, "deviceParamsChangedAt": [4, 1.5] })"),
        read, error))
        << error;
    EXPECT_EQ(read.startupFrames, 3);
    EXPECT_EQ(read.failAttempts, 2);
    // The times were given as 4, 1.5 and come back in ascending order.
    EXPECT_EQ(read.deviceParamsChangedAt, (std::vector<double>{1.5, 4}));
    // Reuses the struct filled above: startupFrames has to fall from 3 back to 1, so reading
    // replaces old values instead of merging into them. It also shows that a single number is
    // accepted in place of a list.
    ASSERT_TRUE(
        engine::ReadXRSimulation(engine::Json::parse(R"({ "deviceParamsChangedAt": 2 })"), read, error));
    EXPECT_EQ(read.deviceParamsChangedAt, (std::vector<double>{2}));
    EXPECT_EQ(read.startupFrames, 1) << "defaults for what is left out";

    struct Case {
        const char* json;
        const char* error;
    };
    // Each text is only a fragment of the message. Between them the cases cover a wrong type, a
    // value out of range, a bad list element and an unknown key, whose message lists the accepted
    // ones.
    const std::vector<Case> cases = {
        {R"(true)", "the XR set-up is an object such as"},
        {R"({ "startupFrames": "3" })",
         "startupFrames is a whole number from 0 to 3600, got the string \"3\""},
        {R"({ "startupFrames": -1 })", "startupFrames is a whole number from 0 to 3600"},
        {R"({ "fail": 1 })", "fail is true or false"},
        {R"({ "deviceParamsChangedAt": [1, -2] })",
         "deviceParamsChangedAt is a time in seconds (0 or more) or a list"},
        {R"({ "latency": 3 })",
         "unknown XR setting \"latency\" (startupFrames, fail, failAttempts, deviceParamsChangedAt)"},
    };
    for (const Case& c : cases) {
        engine::XRSimulation untouched;
        EXPECT_FALSE(engine::ReadXRSimulation(engine::Json::parse(c.json), untouched, error)) << c.json;
        EXPECT_THAT(error, HasSubstr(c.error)) << c.json;
    }
}

// The whole path through a headless run: the device set-up configures the simulation and the
// timeline presses the viewer's close control.
class XRScenarioTest : public testsupport::ScenarioTest {
protected:
    // Writes the scene before a scenario runs. Its startOnStart makes the probe request XR by
    // itself, since no test code runs between the frames here.
    XRScenarioTest() {
        content.Write("Scenes/Start.scene.json", R"({ "objects": [
          { "id": "xr", "name": "XR", "components": [ { "type": "Tests.XrProbe", "startOnStart": true } ] } ] })");
    }
    int Run(const std::string& json) { return RunScenario(json); }
};

// The first two scenarios differ mainly in start-up length, which decides whether the press is
// seen. The other two have mistakes in the device set-up and in the timeline, and their messages
// must name the place of the mistake.
TEST_F(XRScenarioTest, TimelinePressesTheCloseControlAndTheDeviceSetUpIsChecked) {
    struct Case {
        const char* scenario;
        int code;
        const char* error;
    };
    // The codes seen here are 0 when the expectations hold, 1 when one fails, 2 for a bad device
    // setting and -1 for a bad timeline entry.
    const std::vector<Case> cases = {
        {R"({ "startScene": "Start", "device": { "xr": { "startupFrames": 6 } }, "timeline": [
              { "at": 0.5, "closeViewer": true },
              { "at": 0.45, "expect": { "log": "close control was pressed", "count": 0 } },
              { "at": 0.6, "expect": { "log": "close control was pressed", "count": 1 } } ] })",
         0, ""},
        // With a start-up longer than the wait, nothing runs yet and the press goes nowhere.
        {R"({ "startScene": "Start", "device": { "xr": { "startupFrames": 60 } }, "timeline": [
              { "at": 0.5, "closeViewer": true },
              { "at": 0.6, "expect": { "log": "close control was pressed", "count": 1 } } ] })",
         1, "expected exactly 1 log line containing \"close control was pressed\""},
        {R"({ "startScene": "Start", "device": { "xr": { "startupFrames": "soon" } } })", 2,
         "test.json: /device: xr: startupFrames is a whole number from 0 to 3600, got the string \"soon\""},
        {R"({ "startScene": "Start", "timeline": [ { "at": 1, "closeViewer": 1 } ] })", -1,
         "/timeline/0/closeViewer: \"closeViewer\" takes true"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.scenario), c.code) << c.scenario << "\n" << err;
        EXPECT_THAT(err, HasSubstr(c.error)) << c.scenario;
    }
}

}  // namespace
