/*
 * Drives the animation system from JSON content on disk to poses, state names, log warnings and
 * clip events. The fixture writes clips and controllers into a temporary folder, loads them
 * through the resource store and hangs an Animator on a small object tree. Tests then change
 * parameters, step frames of 1/60 s and compare what the Animator reports. Expected numbers depend
 * on exact step counts, so adding or removing one step shifts the checks after it. The last test
 * leaves out the fixture and its modules and advances an Animator by hand.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "engine/animation/AnimationModule.h"
#include "engine/animation/Animator.h"
#include "engine/assets/ResourceStore.h"
#include "engine/core/World.h"
#include "engine/reflection/Registration.h"
#include "engine/time/Time.h"
#include "support/EngineFixture.h"
#include "support/TempContent.h"

using engine::AnimationClip;
using engine::Animator;
using engine::AnimatorController;
using engine::LogLevel;
using engine::SceneObject;
using testing::HasSubstr;

namespace {

// Receives clip events and writes them down as "Operation(argument)@frame".
class EventProbe : public engine::Component {
    // The probe sits on the same object as the Animator, because its operations look the Animator
    // up among their own object's components and clip events reach it there by name.
    REFLECTED_TYPE(EventProbe);

public:
    std::vector<std::string> heard;
    // An event in the first frame after creation is thus noted as @1. Created at frame count 10,
    // the probe stores 11, and a call at count 40 is noted as 40 - 11 + 1 = @30.
    std::int64_t firstFrame = engine::Time::FrameCount() + 1;  // frames are counted from 1 after creation

    void Mark(int value) { Note("Mark(" + std::to_string(value) + ")"); }
    void Say(const std::string& text) { Note("Say(" + text + ")"); }
    // This and DestroyAnimator are called from a clip event, so the Animator is switched off or
    // destroyed while its own step is still running.
    void StopAnimator() { GetComponent<Animator>()->SetEnabled(false); }
    void DestroyAnimator() { engine::DestroyImmediate(GetComponent<Animator>()); }

private:
    void Note(const std::string& what) {
        heard.push_back(what + "@" + std::to_string(engine::Time::FrameCount() - firstFrame + 1));
    }
};

// Clip files refer to these operations by the strings given here, so renaming one means changing
// the "operation" entries in the JSON below as well.
REGISTER_COMPONENT(EventProbe, "Tests.EventProbe") {
    type.Operation("Mark", &EventProbe::Mark)
        .Operation("Say", &EventProbe::Say)
        .Operation("StopAnimator", &EventProbe::StopAnimator)
        .Operation("DestroyAnimator", &EventProbe::DestroyAnimator);
}

// A bear with an arm and a hat, driven by the controller below:
//   Idle (1 s loop) --Go--> Walk (0.5 s, once) --exit time 1--> Idle
//   Idle --SceneIndex == 2--> Run (speed 2) --Speed < 0.5--> Idle
//   any state --Wave--> Wave (not restarting itself) --IfNot Happy--> Idle
class AnimatorTest : public testsupport::EngineTest {
protected:
    AnimatorTest() {
        // With both tangents at 2 the Arm curve is the straight line y = 2t, which makes expected
        // heights easy to work out. Tail is animated although the bear has no such child, to
        // provoke the warning about skipped curves.
        content.Write("Animations/Idle.anim.json", R"({ "length": 1, "loop": true, "curves": [
            { "path": "Arm", "property": "localPosition.y", "keys": [[0, 0, 2, 2], [1, 2, 2, 2]] },
            { "path": "Tail", "property": "localScale.x", "keys": [[0, 1], [1, 2]] } ] })");
        // Walk states no length, so it ends at its last key, 0.5 s. The empty path means the
        // object that carries the Animator.
        content.Write("Animations/Walk.anim.json", R"({ "curves": [
            { "path": "", "property": "localPosition.x", "keys": [[0, 0], [0.5, 1]] } ] })");
        // Without curves there is no last key to take a length from, so Run has to state one.
        content.Write("Animations/Run.anim.json", R"({ "length": 0.25, "loop": true })");
        // The hat is on for the first half of each pass and off for the second. The arm turns at a
        // steady 90 degrees per second.
        content.Write("Animations/Wave.anim.json", R"({ "length": 1, "loop": true, "curves": [
            { "path": "Hat", "property": "active", "keys": [[0, 1, 0, "step"], [0.5, 0, "step", "step"], [1, 0]] },
            { "path": "Arm", "property": "localEulerAngles.z", "keys": [[0, 0, 90, 90], [1, 90, 90, 90]] } ] })");
        // Walk is listed before Idle, so starting in Idle shows that "defaultState" decides and
        // not the order of the list. Walk's way back carries no conditions, which is accepted
        // because it has an exit time.
        content.Write("Controllers/Bear.controller.json", R"({
          "parameters": [
            { "name": "Go", "type": "trigger" }, { "name": "Wave", "type": "trigger" },
            { "name": "SceneIndex", "type": "int" }, { "name": "Speed", "type": "float", "default": 1 },
            { "name": "Happy", "type": "bool", "default": true } ],
          "layers": [ { "name": "Base Layer", "defaultState": "Idle",
            "states": [
              { "name": "Walk", "clip": "Animations/Walk", "transitions": [ { "to": "Idle", "hasExitTime": true } ] },
              { "name": "Idle", "clip": "Animations/Idle", "transitions": [
                  { "to": "Walk", "conditions": [ { "parameter": "Go", "mode": "If" } ] },
                  { "to": "Run", "conditions": [ { "parameter": "SceneIndex", "mode": "Equals", "threshold": 2 } ] } ] },
              { "name": "Run", "clip": "Animations/Run", "speed": 2, "transitions": [
                  { "to": "Idle", "conditions": [ { "parameter": "Speed", "mode": "Less", "threshold": 0.5 } ] } ] },
              { "name": "Wave", "clip": "Animations/Wave", "transitions": [
                  { "to": "Idle", "conditions": [ { "parameter": "Happy", "mode": "IfNot" } ] } ] } ],
            "anyState": [ { "to": "Wave", "conditions": [ { "parameter": "Wave", "mode": "If" } ],
                            "canTransitionToSelf": false } ] } ] })");
        // Frame 15 at 30 frames a second is 0.5 s. The events are listed out of time order on
        // purpose, since they are expected to fire in order of time. No component offers "Nobody".
        content.Write("Animations/Blink.anim.json", R"({ "length": 1, "frameRate": 30, "events": [
            { "frame": 15, "operation": "Mark", "arg": 15 }, { "time": 0.9, "operation": "Nobody" },
            { "time": 0.75, "operation": "Say", "arg": "hi" }, { "time": 0, "operation": "Mark", "arg": 0 } ] })");
        // The clip itself says nothing about looping, so the state's "loop" entry decides and one
        // clip serves both controllers.
        for (const char* loop : {"true", "false"}) {
            content.Write(
                std::string("Controllers/Blink_") + loop + ".controller.json",
                std::string(
                    R"({ "layers": [ { "states": [ { "name": "Blink", "clip": "Animations/Blink", "loop": )") +
                    loop + " } ] } ] }");
        }
        // The store reads from the temporary folder, and the animation module is what advances the
        // Animators on each engine step.
        engine.AddModule<engine::ResourcesModule>(content.Root());
        engine.AddModule<engine::AnimationModule>();
    }

    // Gives null when the file is refused, as the check on Controllers/Lost relies on.
    AnimatorController* Controller(const std::string& path) {
        return engine::Resources::Load<AnimatorController>(path);
    }

    // The bear, animated by `controller`, with a probe for clip events.
    Animator& Bear(const std::string& controller = "Controllers/Bear") {
        // Arm and Hat are the children that the clips name by path. Adding a Tail here would
        // silence the warning that several tests count.
        SceneObject& bear = SceneObject::Create("Bear");
        SceneObject::Create("Arm").GetTransform().SetParent(&bear.GetTransform());
        SceneObject::Create("Hat").GetTransform().SetParent(&bear.GetTransform());
        // Each call points `probe` at the newest bear, so a test that builds several has to read
        // one probe before making the next.
        probe = &bear.AddComponent<EventProbe>();
        Animator& animator = bear.AddComponent<Animator>();
        animator.SetController(Controller(controller));
        return animator;
    }

    // Returns a string so that comparing it with a table's `const char*` compares the text and not
    // the pointers.
    static std::string State(const Animator& a) { return std::string(a.GetCurrentAnimatorStateInfo(0).name); }

    testsupport::TempContent content;
    EventProbe* probe = nullptr;
};

TEST_F(AnimatorTest, TransitionsFollowParametersExitTimesAndAnyState) {
    Animator& a = Bear();
    ASSERT_NE(a.Controller(), nullptr);
    // `act` runs first, then `frames` steps, then the state is compared. Each row starts where the
    // one before it ended, so rows cannot be reordered or dropped on their own.
    struct Move {
        const char* what;
        std::function<void(Animator&)> act;
        int frames;
        const char* state;
    };
    auto nothing = [](Animator&) {};
    // A state entered by a transition stays at time 0 during that step. Walk is entered in row
    // two, stands at 29/60 s after the 29 steps of row three and reaches 0.5 s with the single
    // step of row four. The Go set in row three finds no use in Walk, waits, and takes Idle back
    // to Walk in row five.
    const std::vector<Move> script = {
        {"starts in the default state", nothing, 1, "Idle"},
        {"a trigger leads on in the same step", [](Animator& x) { x.SetTrigger("Go"); }, 1, "Walk"},
        {"a trigger the state cannot use stays set", [](Animator& x) { x.SetTrigger("Go"); }, 29, "Walk"},
        {"the exit time (0.5 s) is reached on the 30th step", nothing, 1, "Idle"},
        {"the kept trigger fires from the next state", nothing, 1, "Walk"},
        {"and is used up by it", nothing, 30, "Idle"},
        {"", nothing, 5, "Idle"},
        {"a reset trigger does nothing",
         [](Animator& x) {
             x.SetTrigger("Go");
             x.ResetTrigger("Go");
         },
         1, "Idle"},
        {"an int equal to the threshold", [](Animator& x) { x.SetInteger("SceneIndex", 2); }, 1, "Run"},
        {"a float below the threshold",
         [](Animator& x) {
             // Unlike a trigger, an int is not used up by the transition it causes. Left at 2, it
             // would send the bear from Idle straight back to Run.
             x.SetInteger("SceneIndex", 0);
             x.SetFloat("Speed", 0.2f);
         },
         1, "Idle"},
        {"an any-state trigger", [](Animator& x) { x.SetTrigger("Wave"); }, 1, "Wave"},
        {"the any-state transition does not restart its own state", [](Animator& x) { x.SetTrigger("Wave"); },
         10, "Wave"},
        {"a false bool",
         [](Animator& x) {
             // The Wave trigger of the row before is still set, because the any-state transition
             // was not taken from Wave itself. Left set, it would pull the bear out of Idle and
             // into Wave again.
             x.ResetTrigger("Wave");
             x.SetBool("Happy", false);
         },
         1, "Idle"},
    };
    for (const Move& s : script) {
        s.act(a);
        Step(s.frames);
        EXPECT_EQ(State(a), s.state) << s.what;
    }
    // The last row's single step made the transition, so Idle has not advanced yet.
    EXPECT_EQ(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f) << "a new state starts at time 0";
    // The script enters Idle five times, yet the missing child is reported once.
    EXPECT_EQ(log.CountLevel(LogLevel::Warning), 1) << "only the missing Tail";
}

TEST_F(AnimatorTest, ReportsClipsAndNormalisedTimeCountingWholeLoops) {
    Animator& a = Bear();
    // The default state is active from the start, so the first step already advances it and all
    // 150 count: 150/60 = 2.5 s.
    Step(150);  // 2.5 s of a 1 s loop
    engine::AnimatorStateInfo info = a.GetCurrentAnimatorStateInfo(0);
    // The whole part counts finished passes and the fraction is the place within the current one:
    // two passes and a half.
    EXPECT_NEAR(info.normalizedTime, 2.5f, 1e-4f);
    EXPECT_EQ(info.length, 1.0f);
    EXPECT_TRUE(info.loop);
    EXPECT_TRUE(info.IsName("Idle"));
    // A state answers to its short name and to its name with the layer in front, while the hash is
    // taken from the short one.
    EXPECT_TRUE(info.IsName("Base Layer.Idle"));
    EXPECT_FALSE(info.IsName("Walk"));
    EXPECT_EQ(info.nameHash, Animator::StringToHash("Idle"));

    // The frame count checked below also fixes the frame rate of a clip that gives none: 1 s x 2.5
    // x 30 = 75.
    const std::vector<engine::AnimatorClipInfo> clips = a.GetCurrentAnimatorClipInfo(0);
    ASSERT_EQ(clips.size(), 1u);
    ASSERT_TRUE(clips[0].clip);
    EXPECT_EQ(clips[0].clip->Name(), "Idle");
    EXPECT_EQ(clips[0].weight, 1.0f);
    // The running frame count across passes: length x normalised time x frame rate.
    EXPECT_EQ(static_cast<int>(clips[0].clip->Length() * info.normalizedTime * clips[0].clip->FrameRate()),
              75);

    // The new speed applies from the current time on: 30 steps at double speed add 1 s, so 2.5
    // becomes 3.5.
    a.SetSpeed(2);
    Step(30);
    EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 3.5f, 1e-4f);
    a.SetInteger("SceneIndex", 2);
    Step(15);  // Run: 0.25 s clip at state speed 2 and animator speed 2, entered 14 steps ago
    info = a.GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Run"));
    // The reported speed is the product of the state's 2 and the Animator's 2.
    EXPECT_EQ(info.speed, 4.0f);
    // 14 steps are 0.2333 s, at speed 4 that is 0.9333 s of clip, and over a length of 0.25 s it
    // makes 3.7333 passes.
    EXPECT_NEAR(info.normalizedTime, 14.0f / 60.0f * 4.0f / 0.25f, 1e-4f);

    // A state that does not loop keeps counting past its end.
    AnimatorController once;
    // A controller built in code, with no default state named: the first state added is the one
    // that plays.
    once.AddLayer("Base Layer");
    once.AddState(0, "Walk", engine::Resources::Load<AnimationClip>("Animations/Walk"));
    a.SetController(&once);
    // At normal speed 60 steps last 1 s, which is two lengths of the 0.5 s clip, hence the 2.0
    // below.
    a.SetSpeed(1);
    Step(60);
    info = a.GetCurrentAnimatorStateInfo(0);
    EXPECT_FALSE(info.loop);
    EXPECT_NEAR(info.normalizedTime, 2.0f, 1e-4f);
    EXPECT_NEAR(a.GetTransform().LocalPosition().x, 1.0f, 1e-5f) << "the pose holds the clip's end";
    // `once` is a local that ends with this body while the bear lives on until the fixture is torn
    // down, so it is detached first.
    a.SetController(nullptr);
}

TEST_F(AnimatorTest, StateInfoBeforeTheFirstStepAndForMissingLayers) {
    Animator& a = Bear();
    // No step has run yet, but the default state and its clip are already reported, at time 0.
    const engine::AnimatorStateInfo info = a.GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(info.IsName("Idle"));
    EXPECT_EQ(info.normalizedTime, 0.0f);
    EXPECT_EQ(a.GetCurrentAnimatorClipInfoCount(0), 1);

    // Asking for a layer that is not there gives an empty answer and a warning. The two calls log
    // two warnings, so this one is repeated with each call, unlike the one about the missing
    // child.
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(1).name.empty());
    EXPECT_EQ(a.GetCurrentAnimatorClipInfoCount(1), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning, "Animator layer 1 does not exist; \"Controllers/Bear\" has 1"), 2);
}

TEST_F(AnimatorTest, ClipsPoseChildrenAndSwitchThemOnAndOff) {
    Animator& a = Bear();
    engine::Transform& arm = *a.GetTransform().Find("Arm");
    SceneObject& hat = a.GetTransform().Find("Hat")->GetSceneObject();
    // 45 steps are 0.75 s, and on the line y = 2t that gives 1.5.
    Step(45);
    EXPECT_NEAR(arm.LocalPosition().y, 1.5f, 1e-4f);
    // 105 steps in total are 1.75 s, which is again 0.75 s into a pass and so the same height.
    Step(60);  // 1.75 s: the loop wrapped
    EXPECT_NEAR(arm.LocalPosition().y, 1.5f, 1e-4f);
    EXPECT_EQ(log.Count(LogLevel::Warning,
                        "Animation clip \"Idle\" animates \"Tail\", which 'Bear' does not have; those curves "
                        "are skipped"),
              1);

    // Play starts the state at time 0 and the next step already advances it, whereas a transition
    // spends its own step at time 0. The step counts below rely on this.
    a.Play("Wave");
    Step(1);
    EXPECT_TRUE(hat.ActiveSelf());
    // 31 steps since Play are 0.517 s, just past the key at 0.5 s that switches the hat off. The
    // arm has turned 31/60 x 90 = 46.5 degrees.
    Step(30);
    EXPECT_FALSE(hat.ActiveSelf());
    EXPECT_NEAR(arm.LocalEulerAngles().z, 46.5f, 1e-3f) << "31 steps of 1/60 s into a 0..90 degree turn";
    // Now 59 steps, one short of the end of the pass. Two more cross it and land 1/60 s into the
    // next.
    Step(28);
    EXPECT_FALSE(hat.ActiveSelf());
    Step(2);
    EXPECT_TRUE(hat.ActiveSelf()) << "the next pass switches it on again";

    a.Play("Nowhere");
    EXPECT_EQ(
        log.Count(LogLevel::Warning, "Animator state \"Nowhere\" does not exist in layer \"Base Layer\""), 1);
}

TEST_F(AnimatorTest, ParametersWarnAboutWrongNamesAndKindsAndChangeNothing) {
    Animator& a = Bear();
    // SceneIndex has no "default" in the file and starts at 0, while Speed and Happy start with
    // the values given there.
    EXPECT_EQ(a.GetInteger("SceneIndex"), 0);
    EXPECT_EQ(a.GetFloat("Speed"), 1.0f);
    EXPECT_TRUE(a.GetBool("Happy"));
    EXPECT_TRUE(a.HasParameter("Go"));
    // Parameter names are case-sensitive.
    EXPECT_FALSE(a.HasParameter("go"));
    struct Case {
        std::function<void(Animator&)> act;
        const char* warning;
    };
    // A call with the wrong kind is refused and not converted: reading the int SceneIndex as a
    // float gives 0, and setting the bool Happy as an int leaves it true. Some rows give just the
    // beginning of the message.
    const std::vector<Case> cases = {
        {[](Animator& x) { x.SetBool("Missing", true); },
         "Animator parameter \"Missing\" does not exist in \"Controllers/Bear\"; add it to the controller or "
         "fix the name"},
        {[](Animator& x) { x.SetInteger("Happy", 1); }, "Animator parameter \"Happy\" is a bool, not an int"},
        {[](Animator& x) { EXPECT_EQ(x.GetFloat("SceneIndex"), 0.0f); },
         "Animator parameter \"SceneIndex\" is an int, not a float"},
        {[](Animator& x) { x.SetTrigger("Speed"); },
         "Animator parameter \"Speed\" is a float, not a trigger"},
        {[](Animator& x) { x.SetTrigger("go"); }, "Animator parameter \"go\" does not exist"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a count of 1 belongs to that call alone.
        log.Clear();
        c.act(a);
        EXPECT_EQ(log.Count(LogLevel::Warning, c.warning), 1) << c.warning;
    }
    // These steps give a wrongly accepted trigger the chance to show itself: had "go" been taken
    // for Go, the bear would now be in Walk.
    Step(2);
    EXPECT_EQ(State(a), "Idle");
    EXPECT_TRUE(a.GetBool("Happy"));
    EXPECT_EQ(a.GetFloat("Speed"), 1.0f);

    Animator& bare = SceneObject::Create("Stone").AddComponent<Animator>();
    log.Clear();
    bare.SetTrigger("Go");
    EXPECT_EQ(log.Count(LogLevel::Warning,
                        "Animator on 'Stone' has no controller, so parameter \"Go\" cannot be used"),
              1);
    // A frame must also pass with an Animator in the scene that has no controller.
    Step(1);
}

TEST_F(AnimatorTest, AuthoredFieldsAndParametersSetBeforeTheObjectWakes) {
    SceneObject& bear = SceneObject::Create("Bear");
    // Deactivated before the Animator is added, so the component does not wake until its fields
    // have been filled in.
    bear.SetActive(false);
    Animator& a = bear.AddComponent<Animator>();
    const engine::TypeInfo* type = engine::TypeRegistry::Find("Animator");
    ASSERT_NE(type, nullptr);
    engine::ReadContext ctx("scene.json");
    // The "controller" field holds a path in the JSON. The reader calls back here to turn it into
    // an asset of the type the field asks for.
    ctx.loadAsset = [](std::string_view path, std::type_index t) {
        return engine::Resources::Current()->Load(path, t);
    };
    const engine::Json fields =
        engine::Json::parse(R"({ "controller": "Controllers/Bear", "speed": 2, "enabled": false })");
    // Fields are set by name through reflection, not through the setters, so this covers their
    // registered names and readers too.
    for (const auto& [name, value] : fields.items()) {
        ASSERT_TRUE(type->FindField(name)->read(static_cast<engine::Object*>(&a), value, ctx)) << ctx.Error();
    }
    a.SetInteger("SceneIndex", 2);  // as a scene driver does on creation, before any Animator runs
    bear.SetActive(true);
    EXPECT_FALSE(a.Enabled());
    // The authored "enabled": false holds even though the object is now active: the module counts
    // no Animator until SetEnabled below.
    EXPECT_EQ(engine::AnimationModule::Current()->AnimatorCount(), 0u);
    a.SetEnabled(true);
    Step(1);
    // The value set while the object was inactive has survived, so the very first step leads from
    // Idle to Run.
    EXPECT_EQ(State(a), "Run");
    EXPECT_EQ(a.Speed(), 2.0f);
}

TEST_F(AnimatorTest, DisablingRewindsToTheDefaultStateButKeepsParameters) {
    Animator& a = Bear();
    a.SetInteger("SceneIndex", 2);
    Step(10);
    ASSERT_EQ(State(a), "Run");
    a.GetSceneObject().SetActive(false);
    // Frames that pass while the object is inactive must not move the Animator.
    Step(3);
    // Any value but 2 will do. With 2 still in place the first step would lead back to Run and
    // hide the rewind.
    a.SetInteger("SceneIndex", 7);
    a.GetSceneObject().SetActive(true);
    // Checked before any step, so the rewind does not depend on the next frame.
    EXPECT_EQ(State(a), "Idle");
    Step(1);
    EXPECT_EQ(State(a), "Idle");
    // One step into a 1 s clip shows that Idle starts over from 0 and does not resume.
    EXPECT_NEAR(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 1.0f / 60.0f, 1e-6f);
    EXPECT_EQ(a.GetInteger("SceneIndex"), 7);
}

TEST_F(AnimatorTest, ContentTriggersThroughNamedOperations) {
    Animator& a = Bear();
    Step(1);
    // The argument is wrapped as a std::string on purpose: std::any keeps the exact type it is
    // given, and a bare literal would be stored as a `const char*`.
    a.GetSceneObject().SendMessage("SetTrigger", std::any(std::string("Go")));
    Step(1);
    EXPECT_EQ(State(a), "Walk");
    // Walk has no transition of its own to Wave and the Wave trigger is not set, so it is Play
    // that makes this jump.
    a.GetSceneObject().SendMessage("Play", std::any(std::string("Wave")));
    Step(1);
    EXPECT_EQ(State(a), "Wave");
}

TEST_F(AnimatorTest, ClipEventsFireOncePerPassAtTheFrameTheirTimeIsReached) {
    // Each entry of `deltas` is the length of one engine step in seconds, and `heard` is the full
    // list of calls expected by the end.
    struct Case {
        const char* controller;
        std::vector<double> deltas;
        std::vector<std::string> heard;
    };
    const std::vector<double> ninety(90, 1.0 / 60.0);
    const std::vector<double> oneTwenty(120, 1.0 / 60.0);
    // The first case runs 1.5 s, so the second pass begins at frame 60 with Mark(0). In the second
    // case one step of 2.25 s covers two whole passes and the start of a third, and every event on
    // the way fires in that frame; the next 0.25 s reach 2.5 s and Mark(15). The third case runs 2
    // s without looping, so nothing follows frame 45.
    const std::vector<Case> cases = {
        {"Controllers/Blink_true",
         ninety,
         {"Mark(0)@1", "Mark(15)@30", "Say(hi)@45", "Mark(0)@60", "Mark(15)@90"}},
        {"Controllers/Blink_true",
         {2.25, 0.25},
         {"Mark(0)@1", "Mark(15)@1", "Say(hi)@1", "Mark(0)@1", "Mark(15)@1", "Say(hi)@1", "Mark(0)@1",
          "Mark(15)@2"}},
        {"Controllers/Blink_false", oneTwenty, {"Mark(0)@1", "Mark(15)@30", "Say(hi)@45"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controller);
        // Each case makes a new Animator, which gives the warning afresh, so the count has to
        // start from zero.
        log.Clear();
        Animator& a = Bear(c.controller);
        for (double d : c.deltas)
            engine.Step(d);
        EXPECT_EQ(probe->heard, c.heard);
        EXPECT_EQ(log.Count(LogLevel::Warning,
                            "Animation event \"Nobody\" of clip \"Blink\" has no receiver on 'Bear'"),
                  1)
            << "warned once however often it fires";
        // Removes this bear before the next case, so that two are not stepped side by side.
        engine::DestroyImmediate(&a.GetSceneObject());
    }
}

TEST_F(AnimatorTest, AnEventThatStopsItsAnimatorEndsTheStep) {
    // Both events lie at 0.5 s with the stopping one listed first, so Mark would run if the
    // Animator went on through its events after being stopped or destroyed.
    for (const std::string stop : {"StopAnimator", "DestroyAnimator"}) {
        SCOPED_TRACE(stop);
        content.Write("Animations/" + stop + ".anim.json",
                      R"({ "length": 1, "loop": true, "events": [ { "time": 0.5, "operation": ")" + stop +
                          R"(" }, { "time": 0.5, "operation": "Mark", "arg": 1 } ] })");
        content.Write(
            "Controllers/" + stop + ".controller.json",
            R"({ "layers": [ { "states": [ { "name": "S", "clip": "Animations/)" + stop + R"(" } ] } ] })");
        Animator& a = Bear("Controllers/" + stop);
        // The events are due on step 30. Ten more steps show that nothing fires later either.
        Step(40);
        EXPECT_TRUE(probe->heard.empty()) << "the later event at the same time does not run";
        EXPECT_EQ(engine::AnimationModule::Current()->AnimatorCount(), 0u);
        // After DestroyAnimator `a` refers to a destroyed component, so it may be used in this
        // case alone. The clean-up below goes through the probe for the same reason.
        if (stop == "StopAnimator") {
            EXPECT_FALSE(a.Enabled());
        }
        engine::DestroyImmediate(&probe->GetSceneObject());
    }
}

TEST_F(AnimatorTest, BrokenFilesAreRefusedWithTheirPlaceAndCause) {
    struct Case {
        const char* json;
        const char* error;
    };
    // Each text is valid JSON that breaks a rule of the format. The third row has two faults, an
    // unknown type and an empty layer list, and expects the one in the parameters, which are read
    // before the layers.
    const std::vector<Case> controllers = {
        {R"({ "layers": [] })", "/layers: \"layers\" is a list of at least one layer"},
        {R"({ "parameters": [ { "name": "A", "type": "trigger", "default": true } ], "layers": [ { "states": [ { "name": "S" } ] } ] })",
         "/parameters/0/default: a trigger has no default"},
        {R"({ "parameters": [ { "name": "A", "type": "counter" } ], "layers": [] })",
         "/parameters/0/type: a parameter's type is"},
        {R"({ "layers": [ { "states": [ { "name": "S" }, { "name": "S" } ] } ] })",
         "/layers/0/states/1/name: the layer already has a state \"S\""},
        {R"({ "layers": [ { "defaultState": "T", "states": [ { "name": "S" } ] } ] })",
         "/layers/0/defaultState: no state \"T\" in this layer"},
        {R"({ "layers": [ { "states": [ { "name": "S", "transitions": [ { "to": "S" } ] } ] } ] })",
         "/layers/0/states/0/transitions/0: a transition without conditions needs \"hasExitTime\": true"},
        {R"({ "layers": [ { "states": [ { "name": "S", "transitions": [ { "to": "S", "conditions": [ { "parameter": "X", "mode": "If" } ] } ] } ] } ] })",
         "/conditions/0/parameter: no parameter \"X\"; declare it in \"parameters\""},
        {R"({ "parameters": [ { "name": "F", "type": "float" } ], "layers": [ { "states": [ { "name": "S", "transitions": [ { "to": "S", "conditions": [ { "parameter": "F", "mode": "Equals", "threshold": 1 } ] } ] } ] } ] })",
         "/conditions/0/mode: \"F\" is a float, which takes the mode Greater or Less"},
        {R"({ "parameters": [ { "name": "N", "type": "int" } ], "layers": [ { "states": [ { "name": "S", "transitions": [ { "to": "S", "conditions": [ { "parameter": "N", "mode": "Greater" } ] } ] } ] } ] })",
         "/conditions/0: a condition on a number needs a \"threshold\""},
        {R"({ "layers": [ { "states": [ { "name": "S", "speed": -1 } ] } ] })",
         "/speed: the speed is a number from 0 to 1000"},
        {R"({ "layers": [ { "states": [ { "name": "S", "transitions": [ { "to": "S", "hasExitTime": true, "canTransitionToSelf": false } ] } ] } ] })",
         "unknown key \"canTransitionToSelf\" of a transition"},
    };
    for (const Case& c : controllers) {
        std::string error;
        EXPECT_EQ(
            engine::ReadAnimatorControllerData(engine::Json::parse(c.json), "Bad.controller.json", error),
            nullptr)
            << c.json;
        // The message starts with the file name followed by the path to the faulty entry. The rows
        // above may give just the end of that path.
        EXPECT_THAT(error, HasSubstr("Bad.controller.json: /"));
        EXPECT_THAT(error, HasSubstr(c.error)) << c.json;
    }
    // In the second row the path is left out, which counts as the empty path, so the two curves
    // clash. The third row has neither a length nor a curve to take one from.
    const std::vector<Case> clips = {
        {R"({ "curves": [ { "path": "", "property": "rotation.y", "keys": [] } ] })",
         "/curves/0/property: the property is one of"},
        {R"({ "curves": [ { "property": "localScale.x", "keys": [[0, 1], [1, 2]] }, { "property": "localScale.x", "keys": [] } ] })",
         "/curves/1: the clip already has a curve for localScale.x of \"\""},
        {R"({ "events": [ { "time": 0, "operation": "Blink" } ] })", "the clip has no length"},
        {R"({ "length": 1, "events": [ { "time": 2, "operation": "Blink" } ] })",
         "/events/0: the event at 2.0 s lies after the clip's end (1.0 s)"},
        {R"({ "length": 1, "events": [ { "time": 0.5, "frame": 3, "operation": "Blink" } ] })",
         "/events/0: a clip event gives either \"time\" or \"frame\""},
        {R"({ "length": 1, "events": [ { "time": 0.5, "operation": "Blink", "arg": [1] } ] })",
         "/events/0/arg: an event's argument is a number, a string or true/false"},
        {R"({ "length": 0 })", "/length: the length is a number above 0"},
        {R"({ "length": 1, "curves": [ { "path": "/Arm", "property": "active", "keys": [] } ] })",
         "/curves/0/path: a child path neither starts nor ends with '/'"},
    };
    for (const Case& c : clips) {
        std::string error;
        EXPECT_EQ(engine::ReadAnimationClipData(engine::Json::parse(c.json), "Bad.anim.json", "Bad", error),
                  nullptr)
            << c.json;
        EXPECT_THAT(error, HasSubstr(c.error)) << c.json;
    }
    // Curve counts: tracks index curves in 16 bits, and each new curve is checked against all
    // others, so a clip of many thousand curves would be read wrongly and slowly.
    for (const std::size_t count : {engine::kMaxClipCurves, engine::kMaxClipCurves + 1}) {
        engine::Json curves = engine::Json::array();
        // Ten properties for each child keep every pair of path and property different; curve
        // 4096, for instance, is property 6 of Arm409. A repeated pair would be refused as a
        // duplicate before the limit could be tested.
        for (std::size_t i = 0; i < count; ++i)
            curves.push_back(
                {{"path", "Arm" + std::to_string(i / 10)},
                 {"property", engine::AnimatedPropertyName(static_cast<engine::AnimatedProperty>(i % 10))},
                 {"keys", engine::Json::array()}});
        std::string error;
        const auto read = engine::ReadAnimationClipData(engine::Json{{"length", 1}, {"curves", curves}},
                                                        "Many.anim.json", "Many", error);
        EXPECT_EQ(read != nullptr, count == engine::kMaxClipCurves) << count;
        if (read == nullptr) {
            EXPECT_THAT(
                error,
                HasSubstr("Many.anim.json: /curves: a clip has at most 4096 curves, this one has 4097"));
            continue;
        }
        engine::AnimationClip clip(*read);
        // None of the curves above belongs to "Tail", so this would be an additional curve and not
        // a replacement. The full clip has to refuse it and stay at the limit.
        clip.SetCurve("Tail", engine::AnimatedProperty::ScaleX, engine::AnimationCurve());
        EXPECT_EQ(clip.Curves().size(), engine::kMaxClipCurves);
        EXPECT_EQ(log.Count(LogLevel::Warning,
                            "An animation clip has at most 4096 curves; the curve for localScale.x of "
                            "\"Tail\" is not added"),
                  1);
    }

    // One missing clip makes the whole controller fail to load. The layer has no name in this
    // file, and the warning calls it "Base Layer", the name it gets by default.
    content.Write("Controllers/Lost.controller.json",
                  R"({ "layers": [ { "states": [ { "name": "Idle", "clip": "Animations/Nope" } ] } ] })");
    EXPECT_EQ(Controller("Controllers/Lost"), nullptr);
    EXPECT_EQ(
        log.Count(
            LogLevel::Warning,
            "The animator controller at 'Controllers/Lost' could not be read: layer \"Base Layer\", state "
            "\"Idle\": there is no animation clip at \"Animations/Nope\""),
        1);
}

// Other subsystems' tests run without the animation module: Animators then keep their
// parameters and report their default state, but never move.
TEST(AnimatorWithoutModuleTest, KeepsParametersAndStandsStill) {
    // Declared before the engine and therefore destroyed after it, so messages from the engine's
    // shutdown still find the capture in place.
    engine::LogCapture log;
    // No modules are added. The variable has the same name as the namespace, which works because a
    // name in front of `::` is looked up among namespaces and types, not variables.
    engine::Engine engine;
    AnimatorController controller;
    controller.AddParameter({"Go", engine::AnimatorParameterType::Trigger});
    controller.AddLayer("Base Layer");
    const int idle = controller.AddState(0, "Idle", nullptr);
    const int walk = controller.AddState(0, "Walk", nullptr);
    engine::AnimatorTransition* go = controller.AddTransition(0, idle, walk);
    ASSERT_NE(go, nullptr);
    // The 0 is the index of Go, the first parameter added. The threshold has no meaning for a
    // trigger.
    go->conditions.push_back({0, engine::AnimatorConditionMode::If, 0.0f});
    Animator& a = SceneObject::Create("Bear").AddComponent<Animator>();
    a.SetController(&controller);
    a.SetTrigger("Go");
    engine.RunFrames(10);
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Idle"));
    EXPECT_EQ(a.GetCurrentAnimatorStateInfo(0).normalizedTime, 0.0f);
    a.Advance(0.1f);  // what the module would do
    // The trigger set before the ten idle frames was kept and fires on the first real advance.
    EXPECT_TRUE(a.GetCurrentAnimatorStateInfo(0).IsName("Walk"));
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning), 0);
    // The controller is a local declared after the engine and so is destroyed before it. The bear
    // goes first, while its controller still exists.
    engine::DestroyImmediate(&a.GetSceneObject());
}

}  // namespace
