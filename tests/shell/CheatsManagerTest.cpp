/*
 * Runs the cheat manager, the frame-rate display and the debug callbacks in a small engine, frame
 * by frame, and reads the results from modes, labels and the log. Typed text gathers in the
 * manager's buffer until a submit key compares it with the authored codes and toggles a mode. The
 * frame-rate mode goes further: it loads the FpsHUD scene, whose controller writes into a label,
 * and removes that display when switched off. Time is simulated, so a pause is a number of frames
 * and no test waits on a real clock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/ResourceStore.h"
#include "engine/core/World.h"
#include "engine/input/InputEvent.h"
#include "engine/input/InputModule.h"
#include "engine/scenes/SceneManager.h"
#include "engine/time/Time.h"
#include "engine/ui/Text.h"
#include "shell/CheatsManager.h"
#include "shell/DebugCallbacks.h"
#include "shell/FPSController.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"
#include "support/TempContent.h"

using Corvane::Utilities::CheatsManager;
using Corvane::Utilities::FPSController;
using engine::InputEvent;
using engine::KeyCode;
using engine::SceneObject;

namespace cheatsmanagertest {

// None of these codes is the beginning of another, so typing one can match only its own mode. The
// test of overlapping codes authors its own set.
constexpr const char* kCodes = R"({ "verbosePassword": "glimmer", "redundantPassword": "caravelle",
    "keyboardInputPassword": "rldbaurdla", "frameRatePassword": "pinecrest" })";

// The controller sits on the root and points at its child by id, so removing the root's object
// takes the label with it.
constexpr const char* kHud = R"({ "objects": [
  { "id": "hud", "name": "HUD", "components": [
      { "type": "Corvane.Utilities.FPSController", "FPSText": "#label" } ],
    "children": [ { "id": "label", "name": "Label", "components": [ { "type": "Text", "text": "-- fps" } ] } ] } ] })";

class CheatsManagerTest : public testsupport::EngineTest {
protected:
    CheatsManagerTest() {
        // The scene file is written before the resource module gets the folder, so it is there
        // whenever the frame-rate mode asks for it.
        content.Write("Scenes/FpsHUD.scene.json", kHud);
        engine.AddModule<engine::ResourcesModule>(content.Root());
        scenes = &engine.AddModule<engine::SceneManager>();
        input = &engine.AddModule<engine::InputModule>();
    }

    // Each call makes a further manager that listens to the same input. A test that calls it in a
    // loop must destroy the earlier one, or both would react to the next code.
    CheatsManager& Manager(const std::string& fields = kCodes) {
        return testsupport::AddAuthored<CheatsManager>(
            SceneObject::Create("Cheats"), "Corvane.Utilities.CheatsManager", engine::Json::parse(fields));
    }
    // One frame in which `text` is typed.
    void Type(const std::string& text) {
        // The whole text is one event, so "pine" arrives at once, with no time passing between its
        // letters.
        input->Push(InputEvent::Text(text));
        Step();
    }
    // One frame in which `key` goes down (and the next, in which it comes up).
    void Press(KeyCode key) {
        input->Push(InputEvent::KeyDown(key));
        Step();
        input->Push(InputEvent::KeyUp(key));
        Step();
    }
    // Adding 0.5 rounds to the nearest frame, as a quotient just under a whole number would
    // otherwise lose one. At 60 frames a second 1.6 s becomes 96 frames and 1.4 s becomes 84, on
    // either side of the 90 that make 1.5 s.
    void Wait(double seconds) { Step(static_cast<int>(seconds / kDelta + 0.5)); }
    // Counts over the whole captured log, so a second load in the same test gives 2, not 1.
    int Loads(const std::string& name) {
        return log.Count(engine::LogLevel::Info, "Scene '" + name + "' loaded");
    }

    testsupport::TempContent content;
    engine::SceneManager* scenes = nullptr;
    engine::InputModule* input = nullptr;
};

// What the child (or developer) types: text, a pause, or a key, one frame each.
struct Act {
    // Tells which field below is read; the others keep their defaults.
    enum Kind { Text, Pause, Key } kind;
    std::string text;
    double seconds = 0;
    KeyCode key = KeyCode::None;
};
Act T(std::string text) {
    return {Act::Text, std::move(text)};
}
Act P(double seconds) {
    // The empty braces fill the text, so that the number lands in seconds.
    return {Act::Pause, {}, seconds};
}
Act K(KeyCode key) {
    return {Act::Key, {}, 0, key};
}

TEST_F(CheatsManagerTest, TypedCodesToggleTheirModes) {
    struct Case {
        const char* name;
        std::vector<Act> acts;
        bool verbose, redundant, keyboard, frameRate;
    };
    // The four flags are the modes expected on at the end. The buffer only has to begin with a
    // code: "pinecrestxyz" matches and "xpinecrest" does not, and a typed space at the end does no
    // harm. Each submit empties the buffer, so "pine", Return, "crest", Return compares two halves
    // and matches neither. A matching code toggles, which is why the same one entered twice ends
    // with its mode off.
    const std::vector<Case> cases = {
        {"the frame-rate code and Space",
         {T("pine"), P(1.0), T("crest"), K(KeyCode::Space)},
         false,
         false,
         false,
         true},
        {"Space typed as a character too",
         {T("pinecrest"), T(" "), K(KeyCode::Space)},
         false,
         false,
         false,
         true},
        {"the verbose code and Return", {T("glimmer"), K(KeyCode::Return)}, true, false, false, false},
        {"the redundant code and keypad Enter",
         {T("caravelle"), K(KeyCode::KeypadEnter)},
         false,
         true,
         false,
         false},
        {"the keyboard code and Insert", {T("rldbaurdla"), K(KeyCode::Insert)}, false, false, true, false},
        {"the verbose code and End", {T("glim"), T("mer"), K(KeyCode::End)}, true, false, false, false},
        {"extra characters after the code",
         {T("pinecrestxyz"), K(KeyCode::Return)},
         false,
         false,
         false,
         true},
        {"extra characters before the code",
         {T("xpinecrest"), K(KeyCode::Return)},
         false,
         false,
         false,
         false},
        {"a pause of more than 1.5 s inside it",
         {T("pine"), P(1.6), T("crest"), K(KeyCode::Space)},
         false,
         false,
         false,
         false},
        {"a pause of 1.4 s inside it",
         {T("pine"), P(1.4), T("crest"), K(KeyCode::Space)},
         false,
         false,
         false,
         true},
        {"a code typed over a pause that broke an earlier one",
         {T("pine"), P(1.6), T("pinecrest"), K(KeyCode::Space)},
         false,
         false,
         false,
         true},
        {"a key that submits nothing", {T("pinecrest"), K(KeyCode::Tab)}, false, false, false, false},
        {"a failed submit clears the buffer",
         {T("pine"), K(KeyCode::Return), T("crest"), K(KeyCode::Return)},
         false,
         false,
         false,
         false},
        {"the same code twice",
         {T("glimmer"), K(KeyCode::Space), T("glimmer"), K(KeyCode::Return)},
         false,
         false,
         false,
         false},
        {"two codes",
         {T("glimmer"), K(KeyCode::Space), T("caravelle"), K(KeyCode::Space)},
         true,
         true,
         false,
         false},
        {"a code in capitals", {T("PINECREST"), K(KeyCode::Space)}, false, false, false, false},
    };
    for (const Case& c : cases) {
        CheatsManager& manager = Manager();
        Step();
        // Acts run strictly in order, and a key act takes two frames, one down and one up.
        for (const Act& act : c.acts) {
            if (act.kind == Act::Text) Type(act.text);
            if (act.kind == Act::Pause) Wait(act.seconds);
            if (act.kind == Act::Key) Press(act.key);
        }
        EXPECT_EQ(manager.VerboseModeOn(), c.verbose) << c.name;
        EXPECT_EQ(manager.RedundantModeOn(), c.redundant) << c.name;
        EXPECT_EQ(manager.KeyboardInputModeOn(), c.keyboard) << c.name;
        EXPECT_EQ(manager.FrameRateModeOn(), c.frameRate) << c.name;
        // The manager goes with its object, so the keys of the next case reach only the new one
        // and no mode carries over.
        engine::DestroyImmediate(&manager.GetSceneObject());
        if (c.frameRate) Step();  // the display it asked for loads and stays; it is not this case's concern
    }
}

TEST_F(CheatsManagerTest, APauseKeepsOnlyWhatIsTypedAfterIt) {
    CheatsManager& manager = Manager();
    Type("pine");
    Wait(1.6);
    Type("crest");
    // The text before the pause is dropped, not joined: "pine" and "crest" would otherwise make up
    // the frame-rate code.
    EXPECT_EQ(manager.Password(), "crest");
    Press(KeyCode::Return);
    // A submit empties the buffer even though "crest" matches no code.
    EXPECT_EQ(manager.Password(), "");
}

TEST_F(CheatsManagerTest, TheFirstCodeInOrderWinsAndAnUnsetCodeMatchesNothing) {
    // "glim" is the verbose code and a prefix of the frame-rate one: only verbose is tested true.
    CheatsManager& overlapping = Manager(R"({ "verbosePassword": "glim", "frameRatePassword": "glimmer" })");
    Type("glimmer");
    Press(KeyCode::Space);
    EXPECT_TRUE(overlapping.VerboseModeOn());
    EXPECT_FALSE(overlapping.FrameRateModeOn());

    // A manager made in code knows no codes: a submit key alone must not switch a mode on.
    CheatsManager& unset = SceneObject::Create("Bare").AddComponent<CheatsManager>();
    // The first manager is still alive and hears this too, but the text begins with neither of its
    // codes, and only the new manager is checked below.
    Type("anything");
    Press(KeyCode::Space);
    EXPECT_FALSE(unset.VerboseModeOn() || unset.RedundantModeOn() || unset.KeyboardInputModeOn() ||
                 unset.FrameRateModeOn());
}

TEST_F(CheatsManagerTest, ModesFromText) {
    // The words for on are "true", "t", "verbose" and "v", in either case. Anything else means
    // off, including "yes", "1" and " true", whose leading space is not trimmed.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"True", true},   {"v", true}, {"verbose", true}, {"t", true},  {"TRUE", true},  {"V", true},
        {"false", false}, {"", false}, {"yes", false},    {"1", false}, {" true", false}};
    CheatsManager& manager = Manager();
    for (const auto& [text, on] : cases) {
        // Each mode is first set to the opposite, so the text has to change it. Without this a
        // setter that ignored its text could pass on the value left by the case before.
        manager.SetFrameRateMode(!on);
        manager.SetFrameRateMode(text);
        manager.SetVerboseMode(!on);
        manager.SetVerboseMode(text);
        manager.SetRedundantMode(!on);
        manager.SetRedundantMode(text);
        EXPECT_EQ(manager.FrameRateModeOn(), on) << '"' << text << '"';
        EXPECT_EQ(manager.VerboseModeOn(), on) << '"' << text << '"';
        EXPECT_EQ(manager.RedundantModeOn(), on) << '"' << text << '"';
    }
}

TEST_F(CheatsManagerTest, TheFrameRateCodeLoadsTheDisplayOnceAndRemovesItsLabel) {
    Manager();
    Type("pinecrest");
    Press(KeyCode::Space);
    // Gives the requested load a few frames to finish before the scene and its controller are
    // looked up.
    Step(3);
    EXPECT_EQ(Loads("FpsHUD"), 1);
    EXPECT_NE(scenes->GetSceneByName("FpsHUD"), nullptr);
    EXPECT_NE(engine::FindObjectOfType<FPSController>(), nullptr);

    // The same code now switches the mode off, which removes the display but does not unload its
    // scene.
    Type("pinecrest");
    Press(KeyCode::Return);
    Step();
    EXPECT_EQ(engine::FindObjectOfType<FPSController>(), nullptr);
    EXPECT_EQ(SceneObject::Find("Label"), nullptr) << "the display's object goes with its children";
    EXPECT_NE(scenes->GetSceneByName("FpsHUD"), nullptr) << "the scene itself stays loaded";

    // The third entry switches it on again. The scene is still loaded at this point, so the
    // manager must not take that as a sign that the display exists.
    Type("pinecrest");
    Press(KeyCode::Space);
    Step(2);
    EXPECT_EQ(Loads("FpsHUD"), 2) << "switched on again, the display is loaded again";
    EXPECT_NE(engine::FindObjectOfType<FPSController>(), nullptr);
}

// Adds nothing to the set-up but gives these tests a suite of their own. They reach the manager
// through a static accessor, so each destroys the object it got before it ends.
class SharedCheatsTest : public CheatsManagerTest {};

TEST_F(SharedCheatsTest, TheSharedInstanceComesFromItsTemplateWithEveryModeOff) {
    // The template has to exist before the first SharedInstance call, which makes the object from
    // it. It leaves disableAllCheatsInBuild out, so the default applies and both modes it turns on
    // must come out off.
    content.Write("Prefabs/DefaultCheatsManager.prefab.json", R"({ "name": "Template", "components": [
        { "type": "Corvane.Utilities.CheatsManager", "frameRatePassword": "pinecrest",
          "verboseModeOn": true, "frameRateModeOn": true } ] })");
    CheatsManager* shared = CheatsManager::SharedInstance();
    ASSERT_NE(shared, nullptr);
    // The object is named after the prefab, not after the "Template" written inside it. That is
    // also the name an object placed in a scene is found by in the next test.
    EXPECT_EQ(shared->GetSceneObject().Name(), "DefaultCheatsManager");
    EXPECT_TRUE(shared->GetSceneObject().IsPersistent());
    EXPECT_FALSE(shared->VerboseModeOn()) << "disableAllCheatsInBuild starts every mode off";
    EXPECT_FALSE(shared->FrameRateModeOn());
    // A second call returns the same object and makes no other.
    EXPECT_EQ(CheatsManager::SharedInstance(), shared);
    shared->SetVerboseMode(true);
    EXPECT_TRUE(CheatsManager::SharedInstance()->VerboseModeOn()) << "only the first access clears the modes";

    Type("pinecrest");
    Press(KeyCode::Space);
    EXPECT_TRUE(shared->FrameRateModeOn()) << "the template's code";
    engine::DestroyImmediate(&shared->GetSceneObject());
}

TEST_F(SharedCheatsTest, ASceneObjectOfTheNameComesBeforeTheTemplate) {
    // Named like the prefab, so the accessor must find this object first. No template is written
    // in this test, so a result can only come from here.
    CheatsManager& placed = testsupport::AddAuthored<CheatsManager>(
        SceneObject::Create("DefaultCheatsManager"), "Corvane.Utilities.CheatsManager",
        engine::Json::parse(R"({ "disableAllCheatsInBuild": false, "redundantModeOn": true })"));
    EXPECT_EQ(CheatsManager::SharedInstance(), &placed);
    EXPECT_TRUE(placed.GetSceneObject().IsPersistent());
    EXPECT_TRUE(placed.RedundantModeOn()) << "kept when the modes are not to be cleared";
    engine::DestroyImmediate(&placed.GetSceneObject());
    // The accessor must notice that its object is gone and search again; a remembered pointer
    // would dangle here.
    EXPECT_EQ(CheatsManager::SharedInstance(), nullptr) << "no object and no template: none, without a log";
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning) + log.CountLevel(engine::LogLevel::Error), 0);
}

class FPSControllerTest : public testsupport::EngineTest {
protected:
    FPSControllerTest() {
        SceneObject& object = SceneObject::Create("HUD");
        // The label has an object of its own, outside the HUD, so a test can destroy and remake
        // the counter while this pointer stays valid. It is made first because the counter's field
        // refers to it by name.
        label = &SceneObject::Create("Label").AddComponent<engine::Text>();
        label->SetText("-- fps");
        counter = &testsupport::AddAuthored<FPSController>(object, "Corvane.Utilities.FPSController",
                                                           engine::Json::parse(R"({ "FPSText": "#Label" })"));
    }
    engine::Text* label = nullptr;
    FPSController* counter = nullptr;
};

TEST_F(FPSControllerTest, WritesTheFramesOfEachSecondOncePerSecond) {
    struct Case {
        double delta;
        const char* steady;
    };
    for (const Case c : {Case{1.0 / 60, "60 fps"}, Case{1.0 / 30, "30 fps"}, Case{0.1, "10 fps"}}) {
        // A new counter for each frame length, so no frames or time from the previous case enter
        // its first second.
        engine::DestroyImmediate(&counter->GetSceneObject());
        label->SetText("-- fps");
        counter = &testsupport::AddAuthored<FPSController>(SceneObject::Create("HUD"),
                                                           "Corvane.Utilities.FPSController",
                                                           engine::Json::parse(R"({ "FPSText": "#Label" })"));
        // Rounded, since 1.0 / c.delta can fall just below the whole number and a plain cast would
        // then lose a frame.
        const int perSecond = static_cast<int>(1.0 / c.delta + 0.5);
        engine.RunFrames(perSecond - 1, c.delta);
        EXPECT_EQ(label->GetText(), "-- fps") << c.steady << ": nothing is written before a second is over";
        // Together with the frames above this makes two seconds and one frame, 121 at 60 fps. The
        // spare frame covers rounding in the summed time, so a full second has surely been counted
        // and written.
        engine.RunFrames(perSecond + 2, c.delta);
        EXPECT_EQ(label->GetText(), c.steady);
        // Between writes the label holds still while the count goes on.
        const int counted = counter->FramesRendered();
        // Half a second more gives 151 frames at 60 fps, short of the 180 at which the third
        // second ends, so no write falls in between.
        engine.RunFrames(perSecond / 2, c.delta);
        EXPECT_EQ(label->GetText(), c.steady);
        EXPECT_GT(counter->FramesRendered(), counted);
        engine.RunFrames(perSecond * 3, c.delta);
        EXPECT_EQ(label->GetText(), c.steady);
    }
}

TEST_F(FPSControllerTest, ATimeScaleOfZeroFreezesTheLabel) {
    // 2.5 seconds at 60 fps, so the label already holds a figure when time is stopped.
    Step(150);
    ASSERT_EQ(label->GetText(), "60 fps");
    engine::Time::SetTimeScale(0);
    // A text the counter never writes itself, so a single write during the freeze would show.
    label->SetText("frozen");
    Step(300);
    EXPECT_EQ(label->GetText(), "frozen") << "no second of game time passes";
    engine::Time::SetTimeScale(1);
    // One frame more than a second. The check asks only that the label is written again, not for a
    // certain figure.
    Step(61);
    EXPECT_NE(label->GetText(), "frozen");
}

TEST(DebugCallbacksTest, LogsWhatItIsCalledWith) {
    engine::Engine running;
    // Starts capturing after the engine is up, and the list compared below is then the whole log,
    // so one extra message would fail the test.
    engine::LogCapture log;
    DebugCallbacks& callbacks = SceneObject::Create("Debug").AddComponent<DebugCallbacks>();
    callbacks.ActionCallback();
    callbacks.ActionCallbackString("the bear woke up");
    // These values pin the number format: 2.0 has no trailing zero, 0.1 does not show its binary
    // error, and 1e-5 turns to exponent form.
    for (float value : {1.5f, 2.0f, 0.1f, -3.25f, 1e-5f})
        callbacks.ActionCallbackFloat(value);
    const std::vector<std::string> expected = {
        "Callback called", "the bear woke up", "1.5", "2", "0.1", "-3.25", "1e-05"};
    std::vector<std::string> logged;
    for (const engine::LogEntry& entry : log.Entries()) {
        EXPECT_EQ(entry.level, engine::LogLevel::Info) << entry.message;
        logged.push_back(entry.message);
    }
    EXPECT_EQ(logged, expected);
}

}  // namespace cheatsmanagertest
