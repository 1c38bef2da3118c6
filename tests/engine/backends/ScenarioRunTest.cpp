/*
 * Runs whole scenarios, written as JSON in the tests, against a small content folder and checks
 * the exit code and the text they print. Four results are told apart: 0 when the run passes, 1
 * when a step or an unexpected error fails it, 2 when the options or the start scene keep it from
 * starting, and -1 when the scenario file itself is refused. The fixture holds the content, the
 * options and the output of the latest run, so options set for one run stay in force until a test
 * changes them.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <filesystem>
#include <optional>
#include <sstream>

#include "engine/backends/headless/ScenarioRun.h"
#include "engine/log/Log.h"
#include "support/ScenarioFixture.h"

using testing::HasSubstr;

namespace {

// Content with two scenes: "Start" shows a flag object and, after 1 s, loads "Next".
class ScenarioRunTest : public testsupport::ScenarioTest {
protected:
    // The cases lean on these details. The flag lies straight ahead of the camera, "hidden" exists
    // but is inactive, and the door exists in "Next" alone, so before 1 s it is absent without
    // being unknown.
    ScenarioRunTest() {
        content.Write("Scenes/Start.scene.json", R"({ "objects": [
          { "id": "camera", "name": "Main Camera" },
          { "id": "flag", "name": "Flag", "transform": { "position": [0, 0, 5] },
            "components": [ { "type": "Corvane.Utilities.SceneManagement.SceneLoader", "sceneName": "Next", "delay": 1 } ] },
          { "id": "hidden", "name": "Hidden", "active": false } ] })");
        content.Write("Scenes/Next.scene.json",
                      R"({ "objects": [ { "id": "camera", "name": "Main Camera" }, { "id": "door", "name": "Door" } ] })");
    }

    int Run(const std::string& json) { return RunScenario(json); }
};

TEST_F(ScenarioRunTest, ExpectationsPassAndFailAsTheyShould) {
    // The message is a part of the error output and is compared when the run fails; passing cases
    // leave it empty.
    struct Case {
        const char* timeline;
        int code;
        const char* message;
    };
    // Frames last 1/60 s, so a step at 0.5 s reports frame 30, and "Next", loaded at 1 s, is
    // active by 1.2 s. Without "count", a load or log expectation needs at least one match; with
    // it, the number must be exact. An "equals" of null means the setting is not stored, and whole
    // numbers match floats, so 1 equals 1.0. Looking at the flag leaves the camera's rotation at
    // zero, because the flag is already in front of it.
    const std::vector<Case> cases = {
        {R"([{ "at": 0.5, "expect": { "activeScene": "Start" } }, { "at": 1.2, "expect": { "activeScene": "Next" } }])", 0, ""},
        {R"([{ "at": 0.5, "expect": { "activeScene": "Next" } }])", 1,
         "/timeline/0 (at 0.500 s, frame 30): expected the active scene 'Next', it is 'Start'"},
        {R"([{ "at": 1.5, "expect": { "sceneLoaded": "Next", "count": 1 } }])", 0, ""},
        {R"([{ "at": 0.5, "expect": { "sceneLoaded": "Next" } }])", 1, "expected at least one load of scene 'Next', saw 0"},
        {R"([{ "at": 0.1, "expect": { "active": "hidden", "equals": false } }, { "at": 0.1, "expect": { "active": "flag" } }])", 0, ""},
        {R"([{ "at": 0.1, "expect": { "active": "hidden" } }])", 1, "expected 'hidden' to be active, it is inactive"},
        // Absent passes for an object some file declares (the next scene's door), not for a misspelt one.
        {R"([{ "at": 0.1, "expect": { "active": "door", "equals": false } }, { "at": 1.2, "expect": { "active": "Door" } }])", 0, ""},
        {R"([{ "at": 0.1, "expect": { "active": "hiden", "equals": false } }])", 1,
         "/timeline/0 (at 0.100 s, frame 6): there is no object 'hiden' in any scene or template of the content folder"},
        {R"([{ "at": 0.1, "expect": { "active": "camera/nothing", "equals": false } }])", 1, "there is no object 'camera/nothing'"},
        {R"([{ "at": 0.1, "expect": { "field": "flag/Corvane.Utilities.SceneManagement.SceneLoader.delay", "equals": 1 } }])", 0, ""},
        {R"([{ "at": 0.1, "expect": { "field": "flag/Corvane.Utilities.SceneManagement.SceneLoader.delay", "equals": 2 } }])", 1,
         "to be 2, it is 1.0"},
        {R"([{ "at": 0.1, "expect": { "field": "flag/Nope.x", "equals": 2 } }])", 1, "no type 'Nope'"},
        // Scene files name a transform's fields "position", "rotation" and "scale".
        {R"([{ "at": 0.1, "expect": { "field": "flag/Transform.position", "equals": [0, 0, 5] } },
             { "at": 0.1, "expect": { "field": "flag/Transform.scale", "equals": [1, 1, 1] } },
             { "at": 0.1, "expect": { "field": "flag/Transform.rotation", "equals": [0, 0, 0] } }])", 0, ""},
        {R"([{ "at": 0.1, "expect": { "field": "flag/Transform.position", "equals": [0, 0, 4] } }])", 1,
         "expected flag/Transform.position to be [0,0,4], it is [0.0,0.0,5.0]"},
        {R"([{ "at": 0.2, "setting": { "volume": 3 } }, { "at": 0.3, "expect": { "setting": "volume", "equals": 3 } }])", 0, ""},
        {R"([{ "at": 0.3, "expect": { "setting": "volume", "equals": null } }])", 0, ""},
        {R"([{ "at": 0.3, "expect": { "setting": "volume", "equals": 1 } }])", 1, "expected setting 'volume' to be 1, it is not set"},
        {R"([{ "at": 0.3, "expect": { "log": "loaded", "level": "info", "count": 1 } }])", 0, ""},
        {R"([{ "at": 0.3, "expect": { "log": "", "level": "error" } }])", 1, "expected at least one log line"},
        {R"([{ "at": 0.2, "look": "flag" }, { "at": 0.3, "expect": { "field": "camera/Transform.localRotation", "equals": [0, 0, 0] } }])", 0, ""},
        {R"([{ "at": 0.2, "look": "nothing" }])", 1, "there is nothing called 'nothing' to look at"},
        {R"([{ "at": 0.2, "call": { "object": "hidden", "call": "SceneObject.SetActive", "arg": true } },
             { "at": 0.3, "expect": { "active": "hidden" } }])", 0, ""},
        {R"([{ "at": 0.2, "call": { "object": "ghost", "call": "SceneObject.SetActive", "arg": true } }])", 1,
         "there is no object 'ghost' to call"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeline);
        // The cases hold the timeline alone; the start scene is the same for all of them.
        const int code = Run(std::string(R"({ "startScene": "Start", "timeline": )") + c.timeline + "}");
        EXPECT_EQ(code, c.code) << err;
        if (c.code != 0) {
            EXPECT_THAT(err, HasSubstr(c.message));
        }
    }
}

// Malformed scenarios are refused while they are read. The messages give the path of the offending
// key inside the JSON, such as /timeline/0/at for the "at" of the first step, so an author can
// find it in a long file.
TEST_F(ScenarioRunTest, BadScenarioFilesGetAClearMessage) {
    struct Case {
        std::string json;
        const char* message;
    };
    // Ten thousand nested lists, far beyond the limit of 256 levels. Handling such a value by
    // plain recursion could exhaust the stack, so it must end in a message, and that message
    // shortens the path.
    const std::string deep = std::string(10000, '[') + std::string(10000, ']');
    const std::vector<Case> cases = {
        {R"([])", "test.json: /: a scenario is an object"},
        {R"({ "timeline": [] })", "a scenario needs \"startScene\""},
        {R"({ "startScene": "Start", "timeline": [ { "at": "soon", "key": "Escape" } ] })", "/timeline/0/at: \"at\" is a number"},
        {R"({ "startScene": "Start", "timeline": [ { "at": 1, "key": "Hyper" } ] })", "/timeline/0/key: \"Hyper\" is not a key name"},
        {R"({ "startScene": "Start", "timeline": [ { "at": 1, "dance": true } ] })", "/timeline/0/dance: unknown action \"dance\""},
        {R"({ "startScene": "Start", "timeline": [ { "at": 1, "key": "A", "type": "b" } ] })", "exactly one action"},
        {R"({ "startScene": "Start", "timeline": [ { "at": 1, "expect": { "sceneLoadd": "X" } } ] })",
         "/timeline/0/expect/sceneLoadd: unknown key \"sceneLoadd\" of an expectation"},
        {R"({ "startScene": "Start", "timeline": [ { "at": 1, "expect": { "setting": "x" } } ] })", "needs \"equals\""},
        {R"({ "startScene": "Start", "device": { "platform": "Amiga" } })", "/device/platform: the platform is"},
        {R"({ "startScene": "Start", "settings": { "big": 99999999999 } })", "/settings/big: an integer setting"},
        {R"({ "startScene": "Start", "delta": 0 })", "/delta: the frame delta"},
        {R"({ "startScene": "Start", "colour": 0 })", "unknown key \"colour\" of a scenario"},
        {R"({ "startScene": "Start", "timeline": [ { "at": 1, "call": { "object": "a", "call": "SceneObject.Fly" } } ] })",
         "\"SceneObject.Fly\" has no operation of that name"},
        {R"({ "startScene": "Start", "timeline": [ { "at": 1, "expect": { "setting": "x", "equals": )" + deep + "} } ] }",
         "test.json: /timeline/0/expect/equals/0/0/0/0/.../0/0/0/0: lists and objects nest deeper than 256 levels"},
    };
    for (const Case& c : cases) {
        // The nested case is over 20000 characters long, so the trace shows just the beginning.
        SCOPED_TRACE(c.json.substr(0, 160));
        EXPECT_EQ(Run(c.json), -1);
        EXPECT_THAT(err, HasSubstr(c.message));
    }
}

// Each of these would have run steps wrongly or not at all, and still passed. They are refused
// when the file is read (-1 here; `brambleton run` exits 2 then), naming the step.
TEST_F(ScenarioRunTest, ScenariosThatCouldPassWithoutCheckingAreRefusedBeforeTheRun) {
    struct Case {
        const char* json;
        const char* message;
    };
    // The numbers are picked for what a careless conversion would do to them. 4294967297 is 2^32 +
    // 1 and would become 1 when cut to 32 bits, which is just the number of times "Start" loads.
    // 10000000000000000000 exceeds a signed 64-bit integer, -2147483649 is one below the 32-bit
    // range, and 1e39 is beyond the largest float, about 3.4e38.
    const std::vector<Case> cases = {
        {R"({ "startScene": "Start", "delta": 1e-300 })", "test.json: /delta: the frame delta is a number of seconds from"},
        {R"({ "startScene": "Start", "duration": 1e12 })", "test.json: /duration: the duration is a number of seconds"},
        {R"({ "startScene": "Start", "timeline": [ { "at": 1e12, "key": "A" } ] })",
         "test.json: /timeline/0/at: \"at\" is a number of seconds from 0 to 86400"},
        {R"({ "startScene": "Start", "timeline": [ { "at": 1, "timeScale": 1e300 } ] })",
         "test.json: /timeline/0/timeScale: the time scale is a number from 0 to 100"},
        {R"({ "startScene": "Start", "timeline": [ { "at": 1, "setting": { "big": 10000000000000000000 } } ] })",
         "test.json: /timeline/0/setting/big: an integer setting lies in the 32-bit range"},
        {R"({ "startScene": "Start", "timeline": [ { "at": 1, "setting": { "big": -2147483649 } } ] })",
         "test.json: /timeline/0/setting/big: an integer setting lies in the 32-bit range"},
        {R"({ "startScene": "Start", "timeline": [ { "at": 1, "setting": { "huge": 1e39 } } ] })",
         "test.json: /timeline/0/setting/huge: a float setting lies in the float range"},
        {R"({ "startScene": "Start", "timeline": [ { "at": 1, "setting": { "": 1 } } ] })",
         "test.json: /timeline/0/setting/: a setting's key cannot be empty"},
        {R"({ "startScene": "Start", "settings": { "huge": -1e39 } })", "test.json: /settings/huge: a float setting"},
        {R"({ "startScene": "Start", "timeline": [ { "at": 1, "expect": { "sceneLoaded": "Start", "count": 4294967297 } } ] })",
         "test.json: /timeline/0/expect/count: \"count\" is a whole number from 0 to 2147483647"},
        {R"({ "startScene": "Start", "timeline": [ { "at": 1, "expect": { "sceneLoaded": "Start", "count": 10000000000000000000 } } ] })",
         "test.json: /timeline/0/expect/count: \"count\" is a whole number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(Run(c.json), -1);
        EXPECT_THAT(err, HasSubstr(c.message));
    }
}

TEST_F(ScenarioRunTest, TheRunReachesEveryStepUpToItsDuration) {
    // A step exactly at the end runs (and here fails), whatever the frame delta.
    for (const char* delta : {"0.016666667", "0.3", "1"}) {
        SCOPED_TRACE(delta);
        EXPECT_EQ(Run(std::string(R"({ "startScene": "Start", "duration": 2.5, "delta": )") + delta +
                      R"(, "timeline": [ { "at": 2.5, "expect": { "active": "hidden" } } ] })"),
                  1);
        // The reported time depends on the delta, so the comparison stops before it.
        EXPECT_THAT(err, HasSubstr("/timeline/0 (at "));
    }
    // The options can set a delta as well, and that value does not pass through the scenario
    // parser. The run therefore checks it itself and returns 2, where the same number in a
    // scenario file gives -1.
    engine::Scenario scenario;
    std::string error;
    ASSERT_TRUE(engine::ParseScenario(engine::Json::parse(R"({ "startScene": "Start" })"), "test.json", scenario, error));
    engine::RunOptions options;
    options.content = content.Root();
    options.delta = 1e-300;
    engine::ScenarioRun run(std::move(scenario), options);
    std::ostringstream o, e;
    EXPECT_EQ(run.Run(o, e), 2);
    EXPECT_THAT(e.str(), HasSubstr("the frame delta 1e-300 s lies outside"));
}

// A run that logged an error nobody asked for, or met content it could not read, did not show
// what its expectations claim, so it fails unless the scenario says the failure is the point.
TEST_F(ScenarioRunTest, ErrorsNoExpectationAllowsFailTheRun) {
    // This is valid JSON with a value of the wrong kind: "delay" wants a number. The faulty object
    // is on the third line of the file, which is the line the expected message names.
    content.Write("Scenes/Broken.scene.json", R"({ "objects": [
      { "id": "camera", "name": "Main Camera" },
      { "name": "Loader", "components": [ { "type": "Corvane.Utilities.SceneManagement.SceneLoader", "delay": "soon" } ] } ] })");
    // The picture exists but cannot be decoded. Loading the scene that uses it logs a warning
    // about the sprite and an error about the scene, so the last case below needs two expectations
    // to let both through.
    content.Write("Art/Broken.png", "these bytes are no picture");
    content.Write("Scenes/Pictured.scene.json", R"({ "objects": [
      { "name": "Picture", "components": [ { "type": "SpriteRenderer", "sprite": "Art/Broken" } ] } ] })");
    const std::string loadBroken = R"({ "at": 0.2, "loadScene": "Broken" })";
    struct Case {
        std::string scenario;  // the keys after "startScene"
        bool allowErrors;      // --allow-errors
        int code;
        const char* message;   // in err when failing, in out when passing
    };
    // An expectation allows an error when its text matches, it asks for at least one line, and its
    // level is "error" or left out. Asking for level "warning" or for a count of 0 does not allow
    // it, so those runs fail although the step may have found what it asked for. The two blanket
    // permissions, in the scenario and on the command line, are named differently in the summary,
    // so a reader can tell which one applied.
    const std::vector<Case> cases = {
        {R"("timeline": [ )" + loadBroken + " ]", false, 1,
         "FAILED test.json (at 0.200 s, frame 12): an error was logged that no expectation allows: \"Scene 'Broken' "
         "couldn't be loaded: Scenes/Broken.scene.json:3:"},
        {R"("timeline": [ )" + loadBroken + R"(, { "at": 0.5, "expect": { "log": "couldn't be loaded", "level": "error" } } ])",
         false, 0, "passed: 1 expectations"},
        {R"("timeline": [ )" + loadBroken + R"(, { "at": 0.5, "expect": { "log": "'Broken' couldn't", "count": 1 } } ])", false, 0,
         "passed"},
        {R"("timeline": [ )" + loadBroken + R"(, { "at": 0.5, "expect": { "log": "couldn't be loaded", "level": "warning" } } ])",
         false, 1, "an error was logged that no expectation allows"},
        {R"("timeline": [ )" + loadBroken + R"(, { "at": 0.5, "expect": { "log": "couldn't be loaded", "count": 0 } } ])", false,
         1, "an error was logged that no expectation allows"},
        {R"("allowErrors": true, "timeline": [ )" + loadBroken + " ]", false, 0,
         "; 1 error let through by \"allowErrors\""},
        {R"("timeline": [ )" + loadBroken + " ]", true, 0, "; 1 error let through by --allow-errors"},
        {R"("timeline": [ { "at": 0.2, "loadScene": "Pictured" } ])", false, 1,
         "content could not be read: \"The sprite at 'Art/Broken' could not be read"},
        {R"("timeline": [ { "at": 0.2, "loadScene": "Pictured" },
                          { "at": 0.5, "expect": { "log": "'Art/Broken' could not be read", "level": "warning" } },
                          { "at": 0.5, "expect": { "log": "'Pictured' couldn't be loaded", "level": "error" } } ])",
         false, 0, "passed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        // Set for each case, because the options carry over from one run to the next.
        runOptions.allowErrors = c.allowErrors;
        const int code = Run(R"({ "startScene": "Start", )" + c.scenario + "}");
        EXPECT_EQ(code, c.code) << err;
        // A passing run is judged by its summary in out, a failing one by err.
        EXPECT_THAT(c.code == 0 ? out : err, HasSubstr(c.message));
    }
    runOptions.allowErrors = false;
    // The start scene's file exists, so the run does begin; the load error then fails it with 1,
    // not with the 2 that a missing start scene gives.
    EXPECT_EQ(Run(R"({ "startScene": "Broken", "duration": 0.5 })"), 1);
    EXPECT_THAT(err, HasSubstr("no expectation allows: \"Scene 'Broken' couldn't be loaded"));
}

// Each of these could never hold or never be checked; the run says so for all of them at once
// and does not start.
TEST_F(ScenarioRunTest, StepsThatCouldNeverBeEvaluatedFailBeforeTheFirstFrame) {
    struct Case {
        std::string scenario;
        const char* message;
    };
    // These steps are judged against the content and the registered types, without running
    // anything. The count of 0 for the misspelt "Nxt" shows why: no such scene can load, so the
    // expectation would hold and prove nothing. A step at 2 s in a run of 1 s would likewise never
    // be looked at.
    const std::vector<Case> cases = {
        {R"("duration": 1, "timeline": [ { "at": 0.5, "key": "A" }, { "at": 2, "expect": { "activeScene": "Start" } } ])",
         "FAILED test.json: /timeline/1: the step at 2 s comes after the run ends (\"duration\": 1 s), so it would never run"},
        {R"("timeline": [ { "at": 1, "expect": { "sceneLoaded": "Nxt", "count": 0 } } ])",
         "FAILED test.json: /timeline/0: there is no scene 'Nxt' (no Scenes/Nxt.scene.json in the content folder)"},
        {R"("timeline": [ { "at": 1, "expect": { "activeScene": "Nowhere" } } ])", "there is no scene 'Nowhere'"},
        {R"("timeline": [ { "at": 1, "loadScene": "Nowhere" } ])", "there is no scene 'Nowhere'"},
        {R"("timeline": [ { "at": 1, "expect": { "field": "flag/Corvane.Utilities.SceneManagement.SceneLodaer.delay", "equals": 1 } } ])",
         "no type 'Corvane.Utilities.SceneManagement.SceneLodaer' is registered, so this can never hold; did you mean "
         "\"Corvane.Utilities.SceneManagement.SceneLoader\"?"},
        {R"("timeline": [ { "at": 1, "expect": { "field": "flag/Transform.postion", "equals": [0, 0, 5] } } ])",
         "Transform has no field 'postion', so this can never hold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        // The code is 1 and not -1: the JSON is well formed, and it is the content that cannot
        // satisfy it.
        EXPECT_EQ(Run(R"({ "startScene": "Start", )" + c.scenario + "}"), 1);
        EXPECT_THAT(err, HasSubstr(c.message));
        EXPECT_THAT(err, HasSubstr("could never be evaluated; the run did not start"));
        // Nothing in out means that no summary was printed for a run that never started.
        EXPECT_EQ(out, "");
    }
    // Both faults have to appear after one attempt, so an author need not mend them one run at a
    // time.
    EXPECT_EQ(Run(R"({ "startScene": "Start", "timeline": [ { "at": 1, "loadScene": "A" }, { "at": 1, "loadScene": "B" } ] })"), 1);
    EXPECT_THAT(err, HasSubstr("/timeline/0: there is no scene 'A'"));
    EXPECT_THAT(err, HasSubstr("/timeline/1: there is no scene 'B'"));
    EXPECT_THAT(err, HasSubstr("2 steps could never be evaluated"));
}

// Two copies of one template: each child is reached through its own copy, by name or id, and
// records in lists compare by value whatever order their keys were written in.
TEST_F(ScenarioRunTest, ExpectationsReachIntoTemplateCopiesAndCompareRecordsByValue) {
    // The label is inactive and one unit up. Both copies inherit this, and the scene moves the
    // label in the second copy alone.
    content.Write("Prefabs/Sign.prefab.json", R"({ "name": "Sign", "children": [
      { "id": "label", "name": "Label", "active": false, "transform": { "position": [0, 1, 0] } } ] })");
    // The second copy overrides the label's position to a height of 2, so reading 1 from one copy
    // and 2 from the other proves that a path leads to the right child. The two records in
    // "_points" are written with their keys in different orders on purpose.
    content.Write("Scenes/Signs.scene.json", R"({ "objects": [
      { "id": "camera", "name": "Main Camera" },
      { "id": "first", "name": "Signpost", "template": "Prefabs/Sign" },
      { "id": "second", "name": "Milestone", "template": "Prefabs/Sign",
        "overrides": [ { "path": "Label", "type": "Transform", "localPosition": [0, 2, 0] } ] },
      { "id": "relay", "name": "Relay", "components": [ { "type": "Corvane.Brambleton.ExternalAnimationEventManager",
        "_points": [ { "AnimationName": "Wave", "Frame": 3 }, { "Frame": 7, "AnimationName": "Bow" } ] } ] } ] })");
    const std::string points = "relay/Corvane.Brambleton.ExternalAnimationEventManager._points";
    struct Case {
        std::string expectation;
        int code;
        const char* message;
    };
    // A path may mix names and ids, as in "Milestone/label". The signs stand at the origin, so a
    // label's world position equals its local one. In the lists the order of keys inside a record
    // is free, but the order of the records counts, and so does each key: leaving out the empty
    // "Event" makes the comparison fail.
    const std::vector<Case> cases = {
        {R"({ "field": "Signpost/Label/Transform.position", "equals": [0, 1, 0] })", 0, ""},
        {R"({ "field": "second/label/Transform.localPosition", "equals": [0, 2, 0] })", 0, ""},
        {R"({ "field": "Milestone/label/Transform.position", "equals": [0, 2, 0] })", 0, ""},
        {R"({ "active": "first/label", "equals": false })", 0, ""},
        {R"({ "active": "first/Lable", "equals": false })", 1, "there is no object 'first/Lable'"},
        {R"({ "field": ")" + points + R"(", "equals": [ { "Frame": 3, "Event": [], "AnimationName": "Wave" },
                                                       { "AnimationName": "Bow", "Event": [], "Frame": 7 } ] })", 0, ""},
        {R"({ "field": ")" + points + R"(", "equals": [ { "AnimationName": "Bow", "Event": [], "Frame": 7 },
                                                       { "Frame": 3, "Event": [], "AnimationName": "Wave" } ] })", 1,
         "to be [{\"AnimationName\":\"Bow\""},
        {R"({ "field": ")" + points + R"(", "equals": [ { "Frame": 3, "AnimationName": "Wave" },
                                                       { "AnimationName": "Bow", "Frame": 7 } ] })", 1, "it is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expectation);
        // This test starts in its own scene, not in "Start".
        const int code = Run(R"({ "startScene": "Signs", "timeline": [ { "at": 0.1, "expect": )" + c.expectation + " } ] }");
        EXPECT_EQ(code, c.code) << err;
        if (c.code != 0) {
            EXPECT_THAT(err, HasSubstr(c.message));
        }
    }
}

// A story scene run on its own starts in the language the menu would have chosen, and
// --language is a pick in the menu.
// "when" steps wait for a condition and time their own steps from the moment it held, so a
// scenario can follow a story whose pace it does not know (narration in another language).
TEST_F(ScenarioRunTest, WhenStepsWaitForTheirConditionAndTimeTheirStepsFromIt) {
    struct Case {
        const char* timeline;
        int code;
        const char* message;
    };
    // The condition is seen to hold about 1.03 s into the run, so a step 0.5 s later reports 1.533
    // s, frame 92; counted from the start it would have been frame 30. A wait with "within" 0.5
    // gives up at frame 32, and one without it lasts until the run ends. A step placed 5 s after
    // its condition lies beyond the 3 s of the run, which is reported as a failure and not passed
    // over.
    const std::vector<Case> cases = {
        // "Next" loads at 1 s; 0.5 s after that the door is there, and the flag is gone.
        {R"([{ "at": 0, "when": { "activeScene": "Next" }, "then": [
              { "at": 0, "expect": { "sceneLoaded": "Next", "count": 1 } },
              { "at": 0.5, "expect": { "active": "door" } } ] }])", 0, ""},
        // Its steps count from the moment it held, not from the start.
        {R"([{ "at": 0, "when": { "activeScene": "Next" }, "then": [
              { "at": 0.5, "expect": { "log": "nothing like this", "count": 1 } } ] }])", 1,
         "/timeline/0/then/0 (at 1.533 s, frame 92): expected exactly 1 log line"},
        // Nested: each waits in turn.
        {R"([{ "at": 0, "when": { "activeScene": "Next" }, "then": [
              { "at": 0.2, "when": { "active": "door" }, "within": 1, "then": [
                { "at": 0.1, "expect": { "activeScene": "Next" } } ] } ] }])", 0, ""},
        {R"([{ "at": 0, "when": { "active": "door" }, "within": 0.5 }])", 1,
         "/timeline/0 (at 0.533 s, frame 32): waited 0.5 s for this to hold, and it did not: expected 'door' to be active, it is absent"},
        {R"([{ "at": 0, "when": { "active": "hidden" } }])", 1,
         "the run ended while this step still waited: expected 'hidden' to be active, it is absent"},
        {R"([{ "at": 0, "when": { "activeScene": "Next" }, "then": [ { "at": 5, "expect": { "active": "door" } } ] }])", 1,
         "/timeline/0/then/0 (at 3.000 s, frame 180): the run ended before this step's time (counted from its \"when\")"},
        // What it starts is judged before the run, as every other step is.
        {R"([{ "at": 0, "when": { "activeScene": "Next" }, "then": [ { "at": 0, "loadScene": "Attic" } ] }])", 1,
         "/timeline/0/then/0: there is no scene 'Attic'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeline);
        // The duration of 3 s leaves room for the load at 1 s and also bounds the waits that are
        // never met, at frame 180.
        const int code = Run(std::string(R"({ "startScene": "Start", "duration": 3, "timeline": )") + c.timeline + "}");
        EXPECT_EQ(code, c.code) << err;
        if (c.code != 0) {
            EXPECT_THAT(err, HasSubstr(c.message));
        }
    }
    // These are refused on reading, so they return -1. A wait may never be met, which is why
    // "duration" is required beside it. Steps inside "then" are checked like those outside, and
    // their paths show the nesting, as in /timeline/0/then/0.
    const std::vector<std::pair<std::string, const char*>> refused = {
        {R"({ "startScene": "Start", "timeline": [ { "at": 0, "when": { "activeScene": "Next" } } ] })",
         "a scenario with \"when\" steps needs \"duration\""},
        {R"({ "startScene": "Start", "duration": 3, "timeline": [ { "at": 0, "when": { "activeScene": "Next" }, "look": "flag" } ] })",
         "/timeline/0/look: a \"when\" step has \"at\", \"when\", \"within\" and \"then\""},
        {R"({ "startScene": "Start", "duration": 3, "timeline": [ { "at": 0, "when": { "activeScene": "Next" }, "within": 0 } ] })",
         "/timeline/0/within: \"within\" is a number of seconds above 0"},
        {R"({ "startScene": "Start", "duration": 3, "timeline": [ { "at": 0, "when": { "scene": "Next" } } ] })",
         "/timeline/0/when/scene: unknown key"},
        {R"({ "startScene": "Start", "duration": 3, "timeline": [ { "at": 0, "when": { "activeScene": "Next" },
             "then": [ { "at": 1, "dance": true } ] } ] })", "/timeline/0/then/0/dance: unknown action \"dance\""},
    };
    for (const auto& [json, message] : refused) {
        SCOPED_TRACE(json);
        EXPECT_EQ(Run(json), -1);
        EXPECT_THAT(err, HasSubstr(message));
    }
}

TEST_F(ScenarioRunTest, LanguageInAnExpectationIsTheOneTheRunChose) {
    // After the key, the table has one column for each language, and the header names are the ones
    // that --language accepts.
    content.Write("Localization/Table.csv", "KEY,English,Italian\nhello,Hello,Ciao\n");
    content.Write("Prefabs/LocalizationSystem.prefab.json", R"({ "name": "LocalizationSystem", "components": [
      { "type": "Corvane.Utilities.Localization.LocalizationSystem", "dictionaryFileName": "Localization/Table",
        "defaultLanguage": "English", "defaultCascadingLanguage": "English" } ] })");
    // In an expectation {language} stands for the language of the run. The first two steps use it
    // and hold for whichever language is chosen; the third names English outright. The raw string
    // has the delimiter x because its text contains a closing bracket followed by a quote, which
    // would end a plain one.
    const std::string scenario = R"x({ "startScene": "Start", "timeline": [
      { "at": 0.1, "expect": { "setting": "languagePicked", "equals": "{language}" } },
      { "at": 0.1, "expect": { "log": "The story plays in {language} (--language)", "count": 1 } },
      { "at": 0.1, "expect": { "setting": "languagePicked", "equals": "English" } } ] })x";
    runOptions.language = "English";
    EXPECT_EQ(Run(scenario), 0) << err;
    runOptions.language = "Italian";
    // The same scenario now fails, and at the third step: the stored value followed the option,
    // while the expectation still says English.
    EXPECT_EQ(Run(scenario), 1);
    EXPECT_THAT(err, HasSubstr("expected setting 'languagePicked' to be \"English\", it is \"Italian\""));
}

TEST_F(ScenarioRunTest, TheLanguageIsChosenBeforeTheFirstSceneAsTheMenuChoosesIt) {
    // For content without a table: no line about the story's language may be logged, which a count
    // of 0 states.
    const std::string noTable = R"("timeline": [ { "at": 0.1, "expect": { "log": "The story plays", "count": 0 } } ])";
    struct Case {
        const char* name;
        std::string scenario;  // keys after "startScene"
        std::optional<std::string> option;
        int code;
        const char* message;  // in err when refused
    };
    // Builds a timeline with two checks, so a case has to announce the language with its reason
    // and also store it under "languagePicked". The text becomes part of a JSON string, so quotes
    // inside a reason must arrive escaped; that is why the cases write three backslashes' worth of
    // escaping before them.
    const auto plays = [](const std::string& language, const std::string& reason) {
        return R"x("timeline": [ { "at": 0.1, "expect": { "log": "The story plays in )x" + language + " (" + reason +
               R"x()", "level": "info" } }, { "at": 0.1, "expect": { "setting": "languagePicked", "equals": ")x" +
               language + R"x(" } } ])x";
    };
    // The order of precedence is --language, then the stored pick, then the device's system
    // language. German is missing from the table, so as a system language it falls back to
    // Italian, although the table lists English first and the prefab's default is English. Given
    // through --language it is refused with code 2 and the list of languages there are, because an
    // explicit request is not replaced by another language.
    const std::vector<Case> cases = {
        {"the system language", R"("device": { "systemLanguage": "French" }, )" +
             plays("French", "the device's system language, now stored as \\\"languagePicked\\\""), std::nullopt, 0, ""},
        {"a system language the table lacks", R"("device": { "systemLanguage": "German" }, )" +
             plays("Italian", "the device's system language German is not in the table; the menu's fallback, now stored as \\\"languagePicked\\\""),
         std::nullopt, 0, ""},
        {"the stored pick", R"("settings": { "languagePicked": "French" }, )" +
             plays("French", "the stored \\\"languagePicked\\\""), std::nullopt, 0, ""},
        {"--language over the stored pick", R"("settings": { "languagePicked": "English" }, )" + plays("Italian", "--language"),
         "Italian", 0, ""},
        {"--language the table lacks", R"("timeline": [])", "German", 2,
         "--language German: the language table Localization/Table has no language 'German' (it has English, Italian, French)"},
    };
    content.Write("Localization/Table.csv", "KEY,English,Italian,French\nhello,Hello,Ciao,Bonjour\n");
    content.Write("Prefabs/LocalizationSystem.prefab.json", R"({ "name": "LocalizationSystem", "components": [
      { "type": "Corvane.Utilities.Localization.LocalizationSystem", "dictionaryFileName": "Localization/Table",
        "defaultLanguage": "English", "defaultCascadingLanguage": "English" } ] })");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Assigning nullopt also clears the language left by the previous case.
        runOptions.language = c.option;
        EXPECT_EQ(Run(R"({ "startScene": "Start", )" + c.scenario + "}"), c.code) << err;
        if (c.code != 0) {
            EXPECT_THAT(err, HasSubstr(c.message));
        }
    }
    // Content without a language table has nothing to choose, and cannot take a language.
    std::filesystem::remove(content.Root() / "Prefabs/LocalizationSystem.prefab.json");
    // The table file is still on disk; removing the prefab that names it is enough for the content
    // to count as having no table.
    runOptions.language.reset();
    EXPECT_EQ(Run(R"({ "startScene": "Start", )" + noTable + "}"), 0) << err;
    runOptions.language = "Italian";
    // The same scenario passed just above without an option, so the code 2 comes from the
    // requested language alone.
    EXPECT_EQ(Run(R"({ "startScene": "Start", )" + noTable + "}"), 2);
    EXPECT_THAT(err, HasSubstr("--language Italian: the language Italian cannot be set: the content has no language table"));
}

TEST_F(ScenarioRunTest, AMissingStartSceneStopsTheRunBeforeItBegins) {
    // The result is 2, unlike the 1 for a missing scene named in the timeline, because without a
    // start scene there is nothing to run.
    EXPECT_EQ(Run(R"({ "startScene": "Elsewhere" })"), 2);
    EXPECT_THAT(err, HasSubstr("there is no scene 'Elsewhere'"));
}

TEST_F(ScenarioRunTest, StoredSettingsAreThereFromTheStart) {
    // A step at 0 s reads the setting as early as a timeline can, so the value must have been
    // stored before the steps begin.
    EXPECT_EQ(Run(R"({ "startScene": "Start", "settings": { "languagePicked": "Italian" },
                       "timeline": [ { "at": 0, "expect": { "setting": "languagePicked", "equals": "Italian" } } ] })"),
              0)
        << err;
}

}  // namespace
