/*
 * Covers scene files from their text to live objects, along with templates, data assets and the
 * rules for asset paths. The test types at the top are registered under "Tests." names so that
 * JSON can name them and their fields. The fixture writes files to a temporary content folder,
 * asks the scene manager for a load and calls Step, since loads and unloads are carried out in a
 * frame and not inside the call. Results are read from the world, the log, the journal of
 * component callbacks and the fixture's list of finished loads. A failed load must leave one error
 * and the world as it was.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <chrono>
#include <thread>

#include "engine/assets/ResourceStore.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/World.h"
#include "engine/reflection/Registration.h"
#include "engine/scenes/ObjectTemplate.h"
#include "engine/scenes/SceneManager.h"
#include "engine/time/Time.h"
#include "support/EngineFixture.h"
#include "support/TempContent.h"

using engine::LoadSceneMode;
using engine::SceneObject;
using testing::HasSubstr;
using testsupport::Recorder;

namespace scenetest {

enum class Mood { Calm, Happy, Grumpy };

// These strings are what a scene file writes for the value. An unknown one is refused with the
// list of names in this order.
REGISTER_ENUM(Mood, "Tests.Mood") {
    type.Value("Calm", Mood::Calm).Value("Happy", Mood::Happy).Value("Grumpy", Mood::Grumpy);
}

// A record without a life of its own, held by value in a component's list. Its fields can be left
// out one by one, and a reference inside it is resolved as in a component.
struct Waypoint {
    REFLECTED_TYPE(Waypoint);

public:
    engine::Vector3 position;
    float wait = 1.0f;
    engine::Ref<SceneObject> lookAt;
};

REGISTER_RECORD(Waypoint, "Tests.Wiring.Waypoint") {
    type.Field("position", &Waypoint::position).Field("wait", &Waypoint::wait).Field("lookAt", &Waypoint::lookAt);
}

// Has a field for each kind of value the tests put in a file: references to components, objects
// and assets, lists, nested records, an enum, a colour, a vector, simple values and a hook.
class Wiring : public engine::Component {
    REFLECTED_TYPE(Wiring);

public:
    engine::Ref<Recorder> recorder;
    engine::Ref<engine::Transform> anchor;
    std::vector<int> numbers;
    std::vector<Waypoint> route;
    engine::Color tint = engine::Color::White;
    engine::Vector3 offset;
    Mood mood = Mood::Calm;
    // Not zero, so a field the file leaves out can be told from one that was cleared.
    float speed = 2.5f;
    bool loud = false;
    engine::EventHook<> onStart;
    engine::Ref<engine::TextAsset> notes;
    int starts = 0;  // run-time state

    void Start() override {
        // Registered as state and not as a field: it can be read by name, but a file that sets it
        // is refused. One start gives 1.
        ++starts;
        onStart.Invoke();
    }
};

// The strings are the keys used in JSON, so renaming one breaks the files that use it, while
// renaming the C++ member does not.
REGISTER_COMPONENT(Wiring, "Tests.Wiring") {
    type.Field("recorder", &Wiring::recorder)
        .Field("anchor", &Wiring::anchor)
        .Field("numbers", &Wiring::numbers)
        .Field("route", &Wiring::route)
        .Field("tint", &Wiring::tint)
        .Field("offset", &Wiring::offset)
        .Field("mood", &Wiring::mood)
        .Field("speed", &Wiring::speed)
        .Field("loud", &Wiring::loud)
        .Field("onStart", &Wiring::onStart)
        .Field("notes", &Wiring::notes)
        .State("starts", &Wiring::starts);
}

class SceneLoadingTest : public testsupport::EngineTest {
protected:
    SceneLoadingTest() {
        engine.AddModule<engine::ResourcesModule>(content.Root());
        manager = &engine.AddModule<engine::SceneManager>();
        // Notes each finished load in order with its mode. A load that fails must add nothing,
        // which the tests check by looking for an empty list.
        manager->sceneLoaded += [this](engine::Scene& scene, LoadSceneMode mode) {
            loaded.push_back(scene.Name() + (mode == LoadSceneMode::Single ? " single" : " additive"));
        };
    }

    // Puts the text where LoadScene(name) looks for it. Loops write the same name again for each
    // case.
    void Scene(const std::string& name, const std::string& json) { content.Write("Scenes/" + name + ".scene.json", json); }

    testsupport::TempContent content;
    // Not owned; it points at the module added to the engine.
    engine::SceneManager* manager = nullptr;
    std::vector<std::string> loaded;
};

TEST_F(SceneLoadingTest, ReadsObjectsFieldsReferencesAndHooks) {
    // Written before the load, because an asset reference that finds no file is an error that
    // fails the whole scene.
    content.Write("Notes/Intro.txt", "Once upon a time");
    Scene("Forest", R"({ "objects": [
      { "id": "bear", "name": "Bear", "layer": 3,
        "transform": { "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2] },
        "components": [ { "type": "Tests.Recorder", "label": "bear" } ],
        "children": [ { "id": "head", "name": "Head", "active": false } ] },
      { "id": "wiring", "name": "Wiring", "components": [
        { "type": "Tests.Wiring", "recorder": "#bear", "anchor": "#head/Transform",
          "numbers": [1, 2, 3], "tint": "#FF000080", "offset": [0, 1, 0], "mood": "Grumpy", "loud": true,
          "route": [ { "position": [5, 0, 0], "lookAt": "#head" }, { "wait": 0.5 } ],
          "notes": "Notes/Intro",
          "onStart": [ { "call": "#bear/Tests.Recorder.SetValue", "arg": 7 } ] } ] }
    ] })");
    manager->LoadScene("Forest");
    Step();
    ASSERT_THAT(loaded, testing::ElementsAre("Forest single")) << log.Entries().back().message;
    SceneObject* bear = SceneObject::Find("Bear");
    ASSERT_NE(bear, nullptr);
    EXPECT_EQ(bear->Layer(), 3);
    EXPECT_EQ(bear->GetTransform().LocalPosition(), engine::Vector3(1, 2, 3));
    EXPECT_EQ(bear->GetTransform().LocalScale(), engine::Vector3(2, 2, 2));
    // A turn of 90 degrees about y takes forward, +z, to right, +x.
    EXPECT_EQ(bear->GetTransform().Forward(), engine::Vector3::Right);
    EXPECT_EQ(manager->GetActiveScene().Name(), "Forest");
    EXPECT_EQ(bear->GetScene(), &manager->GetActiveScene());

    auto* wiring = SceneObject::Find("Wiring")->GetComponent<Wiring>();
    ASSERT_NE(wiring, nullptr);
    EXPECT_EQ(wiring->recorder.Get(), bear->GetComponent<Recorder>());
    // The reference names the Transform on "head". That object is inactive, which must not keep a
    // reference from finding it.
    EXPECT_EQ(wiring->anchor->Name(), "Head");
    EXPECT_FALSE(wiring->anchor->GetSceneObject().ActiveSelf());
    EXPECT_EQ(wiring->numbers, (std::vector<int>{1, 2, 3}));
    // The last two digits are the alpha: hexadecimal 80 is 128, out of 255.
    EXPECT_EQ(wiring->tint, engine::Color(1, 0, 0, 128.0f / 255.0f));
    EXPECT_EQ(wiring->mood, Mood::Grumpy);
    EXPECT_TRUE(wiring->loud);
    EXPECT_FLOAT_EQ(wiring->speed, 2.5f) << "fields left out keep the code default";
    ASSERT_EQ(wiring->route.size(), 2u);
    EXPECT_EQ(wiring->route[0].lookAt->Name(), "Head");
    EXPECT_FLOAT_EQ(wiring->route[1].wait, 0.5f);
    ASSERT_TRUE(wiring->notes);
    EXPECT_EQ(wiring->notes->Text(), "Once upon a time");
    Step();
    // The file binds the hook to the bear's SetValue with the argument 7, and Start invokes it.
    // This checks the call, its target and its argument together.
    EXPECT_EQ(bear->GetComponent<Recorder>()->lastValue, 7) << "the hook ran in Start";
}

TEST_F(SceneLoadingTest, MistakesFailTheLoadWithOneMessageAndKeepThePreviousScene) {
    // The scene that must survive each failure. Its one Recorder is also the number that the count
    // of Recorders is checked against.
    Scene("Good", R"({ "objects": [ { "name": "Keeper", "components": [ { "type": "Tests.Recorder" } ] } ] })");
    manager->LoadScene("Good");
    Step();
    struct Case {
        std::string json;
        const char* message;
    };
    // 10000 nested lists, far over the limit of 256. The reader must stop with a message and not
    // run out of stack.
    const std::string deep = std::string(10000, '[') + std::string(10000, ']');
    // Messages give line and column, counted from 1, then the path inside the JSON. In the first
    // case 48 characters stand before the "type" key, hence 1:49. The last number is the largest
    // 64-bit unsigned value, which no signed 64-bit integer can hold; it must be refused and not
    // wrap round to -1.
    const std::vector<Case> cases = {
        {R"({ "objects": [ { "name": "A", "components": [ { "type": "Tests.Nope" } ] } ] })",
         "Scenes/Bad.scene.json:1:49: /objects/0/components/0/type: unknown type \"Tests.Nope\""},
        {R"({ "objects": [ { "components": [ { "type": "Tests.Recorder", "colour": 1 } ] } ] })",
         "/objects/0/components/0/colour: unknown field \"colour\" of Tests.Recorder"},
        {R"({ "objects": [ { "components": [ { "type": "Tests.Recorder", "lastValue": "nine" } ] } ] })",
         "/objects/0/components/0/lastValue: expected a whole number, got the string \"nine\""},
        {R"({ "objects": [ { "components": [ { "type": "Tests.Recorder", "target": "#ghost" } ] } ] })",
         "/objects/0/components/0/target: dangling reference \"#ghost\""},
        {R"({ "objects": [ { "id": "a", "components": [ { "type": "Tests.Wiring", "onStart": [ { "call": "#a/Tests.Wiring.Fly" } ] } ] } ] })",
         "/objects/0/components/0/onStart/0/call: unknown operation \"Fly\" of Tests.Wiring"},
        {R"({ "objects": [ { "name": "A", )", "Scenes/Bad.scene.json: /: JSON syntax error"},
        {R"({ "objects": [ { "name": "A", "colour": "red" } ] })", "/objects/0/colour: unknown key \"colour\""},
        {R"({ "objects": [ { "id": "x" }, { "id": "x" } ] })", "/objects/1/id: the id \"x\" is used twice"},
        {R"({ "objects": [ { "components": [ { "type": "Tests.Wiring", "mood": "Sleepy" } ] } ] })",
         "\"Sleepy\" is not a value of Tests.Mood (Calm, Happy, Grumpy)"},
        {R"({ "objects": [ { "components": [ { "type": "Tests.Wiring", "notes": "Notes/Missing" } ] } ] })",
         "/objects/0/components/0/notes: no asset path of the wanted kind at \"Notes/Missing\""},
        {R"({ "objects": [ { "components": [ { "type": "Transform" } ] } ] })", "set it with \"transform\""},
        {R"({ "objects": [ { "template": "Prefabs/Nothing" } ] })", "/objects/0/template: no template at \"Prefabs/Nothing\""},
        {R"({ "scene": [] })", "a scene file is { \"objects\": [ ... ] }"},
        {R"({ "objects": [ { "components": [ { "type": "Tests.Wiring", "numbers": )" + deep + "} ] } ] }",
         "Scenes/Bad.scene.json:1:74: /objects/0/components/0/numbers/0/0/0/.../0/0/0/0: lists and objects nest deeper than 256"},
        {R"({ "objects": [ { "components": [ { "type": "Tests.Recorder", "lastValue": 18446744073709551615 } ] } ] })",
         "/objects/0/components/0/lastValue: the number 18446744073709551615 is out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.substr(0, 160));
        Scene("Bad", c.json);
        // Cleared in each round, so that the single error counted below belongs to this case.
        log.Clear();
        loaded.clear();
        manager->LoadScene("Bad");
        Step();
        EXPECT_TRUE(loaded.empty());
        ASSERT_EQ(log.CountLevel(engine::LogLevel::Error), 1);
        EXPECT_THAT(log.Entries().back().message, HasSubstr(c.message));
        EXPECT_THAT(log.Entries().back().message, HasSubstr("Scene 'Bad' couldn't be loaded"));
        EXPECT_NE(SceneObject::Find("Keeper"), nullptr) << "the previous scene stays";
        EXPECT_EQ(manager->SceneCount(), 1);
        // Just Keeper's own Recorder is left. Objects built before the mistake was found must be
        // gone as well.
        EXPECT_EQ(engine::FindObjectsOfType<Recorder>().size(), 1u) << "nothing of the failed file is left";
    }
    EXPECT_TRUE(journal.entries.size() > 0);
}

// Two ways to say the same: on the component itself and through an override of a template that
// leaves it enabled. Awake runs in both, but OnEnable, Start and Update must be missing even after
// a second frame.
TEST_F(SceneLoadingTest, ComponentsCanBeAuthoredDisabled) {
    content.Write("Prefabs/Off.prefab.json", R"({ "name": "Off", "components": [ { "type": "Tests.Recorder", "label": "t" } ] })");
    Scene("Quiet", R"({ "objects": [
      { "name": "A", "components": [ { "type": "Tests.Recorder", "label": "a", "enabled": false } ] },
      { "template": "Prefabs/Off", "overrides": [ { "type": "Tests.Recorder", "enabled": false } ] } ] })");
    manager->LoadScene("Quiet");
    Step(2);
    EXPECT_THAT(journal.entries, testing::ElementsAre("a.Awake", "t.Awake")) << "awake, but neither enabled nor updated";
    EXPECT_FALSE(SceneObject::Find("A")->GetComponent<Recorder>()->Enabled());
}

// The operation must finish even though the load failed, or a routine waiting on it would wait for
// ever.
TEST_F(SceneLoadingTest, MissingSceneIsAnErrorAndItsOperationStillCompletes) {
    engine::AsyncOperation op = manager->LoadSceneAsync("Nowhere");
    Step();
    EXPECT_TRUE(op.IsDone());
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "Scene 'Nowhere' couldn't be loaded"), 1);
}

// "Extra" is laid over "One", then "Two" is loaded in single mode and replaces both. Keeper was
// made in code and marked to persist, so it is the one older object left.
TEST_F(SceneLoadingTest, SingleLoadsReplaceScenesButKeepPersistentObjects) {
    Scene("One", R"({ "objects": [ { "name": "FromOne", "components": [ { "type": "Tests.Recorder", "label": "one" } ] } ] })");
    Scene("Two", R"({ "objects": [ { "name": "FromTwo", "components": [ { "type": "Tests.Recorder", "label": "two" } ] } ] })");
    Scene("Extra", R"({ "objects": [ { "name": "FromExtra" } ] })");
    manager->LoadScene("One");
    Step();
    SceneObject& keeper = SceneObject::Create("Keeper");
    engine::DontDestroyOnLoad(keeper);
    manager->LoadScene("Extra", LoadSceneMode::Additive);
    Step();
    EXPECT_EQ(manager->SceneCount(), 2);
    EXPECT_EQ(manager->GetActiveScene().Name(), "One") << "an additive load leaves the active scene";
    EXPECT_EQ(SceneObject::Find("FromExtra")->GetScene()->Name(), "Extra");
    // Drops the entries of the first load, so that the last check sees the change of scenes alone.
    journal.Clear();
    manager->LoadScene("Two");
    Step();
    EXPECT_EQ(SceneObject::Find("FromOne"), nullptr);
    EXPECT_EQ(SceneObject::Find("FromExtra"), nullptr);
    EXPECT_NE(SceneObject::Find("FromTwo"), nullptr);
    EXPECT_NE(SceneObject::Find("Keeper"), nullptr);
    EXPECT_EQ(manager->SceneCount(), 1);
    EXPECT_THAT(loaded, testing::ElementsAre("One single", "Extra additive", "Two single"));
    // The old scene is torn down before the new one wakes up.
    EXPECT_THAT(journal.entries, testing::ElementsAre("one.OnDisable", "one.OnDestroy", "two.Awake", "two.OnEnable",
                                                      "two.Start", "two.Update", "two.LateUpdate"));
}

engine::Routine LoadAndMark(engine::SceneManager* manager, std::int64_t* doneFrame, bool* sawObject) {
    // Once the wait is over the new objects must already be findable, so both results are taken in
    // the step that resumes.
    co_await manager->LoadSceneAsync("Async", LoadSceneMode::Additive);
    *doneFrame = engine::Time::FrameCount();
    *sawObject = SceneObject::Find("FromAsync") != nullptr;
}

// The file is read by a worker thread, so the frame in which the load ends is not fixed. The test
// asks that it is a later one and that the object is there by then.
TEST_F(SceneLoadingTest, AsynchronousLoadCompletesInALaterFrameAndCanBeAwaited) {
    Scene("Async", R"({ "objects": [ { "name": "FromAsync" } ] })");
    std::int64_t doneFrame = -1;
    bool sawObject = false;
    auto& host = SceneObject::Create("Host").AddComponent<Recorder>();
    host.StartRoutine(LoadAndMark(manager, &doneFrame, &sawObject));
    EXPECT_EQ(SceneObject::Find("FromAsync"), nullptr) << "never in the frame it was asked for";
    // A doneFrame of -1 means not finished. The limit of 600 frames makes a load that never
    // completes fail the test and not hang it.
    for (int i = 0; i < 600 && doneFrame < 0; ++i) {
        Step();
        if (doneFrame < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));  // let the worker read
    }
    EXPECT_GE(doneFrame, 1);
    EXPECT_TRUE(sawObject);
    EXPECT_THAT(loaded, testing::ElementsAre("Async additive"));
}

// The order of the two events matters as well: the first load must report both the change of
// active scene and the load itself. After that, neither additive loads nor unloading an overlay
// may report a change.
TEST_F(SceneLoadingTest, TheActiveSceneChangeIsToldForSingleLoadsAndSwapsButNotForOverlays) {
    Scene("Party", R"({ "objects": [ { "name": "Drum" } ] })");
    Scene("Fade", R"({ "objects": [ { "name": "Cube" } ] })");
    Scene("Menu", R"({ "objects": [ { "name": "Title" } ] })");
    std::vector<std::string> activated;
    manager->activeSceneChanged += [&activated](engine::Scene& scene) { activated.push_back(scene.Name()); };
    manager->LoadScene("Party");
    Step();
    EXPECT_THAT(activated, testing::ElementsAre("Party"));
    EXPECT_THAT(loaded, testing::ElementsAre("Party single")) << "told before the scene's load";
    manager->LoadScene("Fade", LoadSceneMode::Additive);
    manager->LoadScene("Menu", LoadSceneMode::Additive);
    Step(2);
    EXPECT_THAT(activated, testing::ElementsAre("Party")) << "additive loads leave the active scene";
    engine::Scene* menu = manager->GetSceneByName("Menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(manager->SetActiveScene(*menu));
    // Setting the scene that is already active succeeds but raises no second event.
    EXPECT_TRUE(manager->SetActiveScene(*menu));
    EXPECT_THAT(activated, testing::ElementsAre("Party", "Menu")) << "once per change";
    manager->UnloadSceneAsync("Fade");
    Step();
    EXPECT_THAT(activated, testing::ElementsAre("Party", "Menu")) << "an overlay leaving changes nothing";
}

TEST_F(SceneLoadingTest, UnloadDestroysTheScenesObjects) {
    Scene("Extra", R"({ "objects": [ { "name": "FromExtra", "components": [ { "type": "Tests.Recorder", "label": "x" } ] } ] })");
    manager->LoadScene("Extra", LoadSceneMode::Additive);
    Step();
    // A Ref reads as false once its object is destroyed, so it can be tested after the unload; a
    // plain pointer could not.
    engine::Ref<SceneObject> object(SceneObject::Find("FromExtra"));
    engine::AsyncOperation op = manager->UnloadSceneAsync("Extra");
    // Asking for the unload destroys nothing yet; the objects go in the next Step.
    EXPECT_TRUE(object);
    Step();
    EXPECT_TRUE(op.IsDone());
    EXPECT_FALSE(object);
    EXPECT_EQ(manager->GetSceneByName("Extra"), nullptr);
}

// Makes an object while it is being destroyed, as careless game code might.
class SpawnOnDestroy : public engine::Component {
    REFLECTED_TYPE(SpawnOnDestroy);

public:
    // Runs in the middle of a scene's teardown. The object it makes must be removed too, or it
    // would be left over after the scene is gone.
    void OnDestroy() override { SceneObject::Create("Orphan"); }
};

// No fields to register, but the name is needed so that a scene file can use the component.
REGISTER_COMPONENT(SpawnOnDestroy, "Tests.SpawnOnDestroy") {}

TEST_F(SceneLoadingTest, UnloadedScenesAreFreedAndTheirHandlesReadAsGone) {
    Scene("One", R"({ "objects": [ { "name": "Spawner", "components": [ { "type": "Tests.SpawnOnDestroy" } ] } ] })");
    Scene("Two", R"({ "objects": [ { "name": "Keeper" } ] })");
    Scene("Broken", R"({ "objects": [ { "name": "A", "colour": "red" } ] })");
    manager->LoadScene("One");
    Step();
    std::vector<std::string> unloaded;
    manager->sceneUnloaded += [&unloaded](const std::string& name) { unloaded.push_back(name); };
    engine::World& world = engine::World::Current();
    // The number is kept and not the scene, because the scene is freed below and a reference to it
    // would be left hanging.
    const int one = manager->GetActiveScene().Handle();
    ASSERT_EQ(world.FindSceneByHandle(one), &manager->GetActiveScene());

    // The single-mode load unloads "One" before the queued unload of it is served.
    manager->LoadScene("Two");
    // Queued for a scene that the load before it will already have removed. The operation must
    // still complete, and sceneUnloaded must not be raised a second time.
    engine::AsyncOperation late = manager->UnloadSceneAsync(manager->GetActiveScene());
    Step();
    EXPECT_TRUE(late.IsDone());
    EXPECT_EQ(world.FindSceneByHandle(one), nullptr);
    EXPECT_THAT(unloaded, testing::ElementsAre("One")) << "unloaded once, by the load";
    EXPECT_EQ(SceneObject::Find("Orphan"), nullptr) << "what the teardown made goes with the scene";
    EXPECT_NE(SceneObject::Find("Keeper"), nullptr);

    manager->LoadScene("Broken");
    Step();
    EXPECT_EQ(manager->SceneCount(), 1);
    EXPECT_EQ(manager->GetActiveScene().Name(), "Two");
    const int two = manager->GetActiveScene().Handle();
    // Counts on handles being given out one after the other: the failed load's scene would have
    // the number after "Two".
    EXPECT_EQ(world.FindSceneByHandle(two + 1), nullptr) << "the scene of the failed load is gone too";
}

// An id is looked up in the file that writes it. Button's "#label" leads to the Label of its own
// copy, while "#other" in the override belongs to the scene file and leads to a scene object. The
// second copy of Button has no id or name, and its ids must not clash with the first one's.
TEST_F(SceneLoadingTest, TemplatesAreCopiedWithOverridesAndTheirOwnIds) {
    content.Write("Prefabs/Button.prefab.json", R"({ "id": "root", "name": "Button",
      "components": [ { "type": "Tests.Recorder", "label": "button", "target": "#label" } ],
      "children": [ { "id": "label", "name": "Label", "components": [ { "type": "Tests.Recorder", "label": "label" } ] } ] })");
    Scene("Menu", R"({ "objects": [
      { "id": "other", "name": "Other" },
      { "template": "Prefabs/Button", "id": "next", "name": "Next", "transform": { "position": [0, 1, 0] },
        "overrides": [ { "path": "Label", "type": "Tests.Recorder", "lastValue": 5, "target": "#other" } ] },
      { "template": "Prefabs/Button" },
      { "name": "Pointer", "components": [ { "type": "Tests.Recorder", "target": "#next" } ] }
    ] })");
    manager->LoadScene("Menu");
    Step();
    SceneObject* next = SceneObject::Find("Next");
    ASSERT_NE(next, nullptr) << (log.Entries().empty() ? "" : log.Entries().back().message);
    EXPECT_EQ(next->GetTransform().Position(), engine::Vector3(0, 1, 0));
    SceneObject& label = next->GetTransform().Find("Label")->GetSceneObject();
    EXPECT_EQ(next->GetComponent<Recorder>()->target.Get(), &label) << "a template's ids stay inside its copy";
    EXPECT_EQ(label.GetComponent<Recorder>()->lastValue, 5);
    EXPECT_EQ(label.GetComponent<Recorder>()->target.Get(), SceneObject::Find("Other"));
    EXPECT_NE(SceneObject::Find("Button"), nullptr) << "an instance without a name keeps the template's";
    EXPECT_EQ(SceneObject::Find("Pointer")->GetComponent<Recorder>()->target.Get(), next);
}

// A model's copy has no ids of its own; the file holding the instance names the nodes its
// references need, and each copy resolves to its own nodes.
TEST_F(SceneLoadingTest, OverridesNameObjectsInsideACopyForTheHoldersReferences) {
    // Has no ids at all, like a model. Whoever places it must name its nodes through overrides.
    content.Write("Prefabs/Figure.prefab.json", R"({ "name": "Figure", "children": [
      { "name": "Body", "children": [ { "name": "Head", "components": [ { "type": "Tests.Recorder", "label": "head" } ] } ] } ] })");
    // Its Wiring points at "#head" and "#body", ids that exist only because the overrides in this
    // same file hand them out. The first override also sets a field, which shows that one entry
    // can do both.
    content.Write("Prefabs/Puppet.prefab.json", R"({ "name": "Puppet",
      "components": [ { "type": "Tests.Wiring", "recorder": "#head", "anchor": "#body" } ],
      "children": [ { "template": "Prefabs/Figure", "name": "Model", "overrides": [
        { "path": "Body/Head", "id": "head", "type": "Tests.Recorder", "lastValue": 7 },
        { "path": "Body", "id": "body" } ] } ] })");
    // "head" is named in two files: inside each puppet and again here on the scene's own Figure.
    // Pointer belongs to the scene, so it must get the Figure's head, and neither puppet's.
    Scene("Stage", R"({ "objects": [
      { "id": "left", "template": "Prefabs/Puppet", "name": "Left" },
      { "id": "right", "template": "Prefabs/Puppet", "name": "Right" },
      { "name": "Pointer", "components": [ { "type": "Tests.Recorder", "target": "#head" } ] },
      { "template": "Prefabs/Figure", "overrides": [ { "path": "Body/Head", "id": "head" } ] } ] })");
    manager->LoadScene("Stage");
    Step();
    ASSERT_EQ(log.CountLevel(engine::LogLevel::Error), 0) << log.Entries().back().message;
    for (const char* name : {"Left", "Right"}) {
        SCOPED_TRACE(name);
        SceneObject& puppet = *SceneObject::Find(name);
        const Wiring& wiring = *puppet.GetComponent<Wiring>();
        SceneObject& head = puppet.GetTransform().Find("Model/Body/Head")->GetSceneObject();
        // Left and Right are checked alike, so a reference that led to the first copy's node for
        // both would fail on Right.
        EXPECT_EQ(wiring.recorder.Get(), head.GetComponent<Recorder>()) << "the id reaches the copy's own node";
        EXPECT_EQ(wiring.anchor.Get(), puppet.GetTransform().Find("Model/Body"));
        EXPECT_EQ(head.GetComponent<Recorder>()->lastValue, 7) << "an override may name and set at once";
    }
    const engine::Transform* figureHead = SceneObject::Find("Figure")->GetTransform().Find("Body/Head");
    ASSERT_NE(figureHead, nullptr);
    EXPECT_EQ(SceneObject::Find("Pointer")->GetComponent<Recorder>()->target.Get(), &figureHead->GetSceneObject())
        << "the scene's own id, not the one inside the puppets' file";
    EXPECT_EQ(figureHead->GetSceneObject().ContentId(), "head") << "runs find named nodes by their id";

    struct Case {
        const char* overrides;
        const char* message;
    };
    // Two nodes with one id, an empty id, an id that is a number, a path to no node, and an entry
    // that neither names nor sets anything. The path in each message gives the index of the faulty
    // override.
    const Case mistakes[] = {
        {R"([ { "path": "Body", "id": "x" }, { "path": "Body/Head", "id": "x" } ])",
         "/objects/0/overrides/1/id: the id \"x\" is used twice in this file"},
        {R"([ { "path": "Body", "id": "" } ])", "/objects/0/overrides/0/id: an id is a non-empty string"},
        {R"([ { "path": "Body", "id": 3 } ])", "/objects/0/overrides/0/id: an id is a non-empty string"},
        {R"([ { "path": "Tail", "id": "tail" } ])", "/objects/0/overrides/0/path: the template has no object at \"Tail\""},
        {R"([ { "path": "Body" } ])", "/objects/0/overrides/0: an override is"},
    };
    for (const Case& c : mistakes) {
        SCOPED_TRACE(c.overrides);
        // The good text around the case is the same each time, so the mistake can lie in the
        // overrides alone.
        Scene("Bad", std::string(R"({ "objects": [ { "template": "Prefabs/Figure", "overrides": )") + c.overrides + " } ] }");
        log.Clear();
        manager->LoadScene("Bad");
        Step();
        ASSERT_EQ(log.CountLevel(engine::LogLevel::Error), 1);
        EXPECT_THAT(log.Entries().back().message, HasSubstr(c.message));
    }
}

// Run-time state is read by name (scenario expectations do) but is no authored field.
TEST_F(SceneLoadingTest, RunTimeStateReadsByNameButContentCannotSetIt) {
    const engine::TypeInfo& type = *engine::TypeRegistry::Find("Tests.Wiring");
    Scene("Live", R"({ "objects": [ { "name": "W", "components": [ { "type": "Tests.Wiring" } ] } ] })");
    manager->LoadScene("Live");
    // Both the load and Start must have run before the counter is read, as it is 0 until then.
    Step(2);
    const engine::FieldInfo* starts = type.FindField("starts");
    ASSERT_NE(starts, nullptr);
    // Reads the value as the reflection code does, through a pointer to the Object base, and gets
    // the 1 that Start counted.
    EXPECT_EQ(starts->write(static_cast<engine::Object*>(SceneObject::Find("W")->GetComponent<Wiring>())), 1);
    // Looking the field up by name finds it, but going through all fields must not, because that
    // list feeds schemas, defaults and copies.
    for (const engine::FieldInfo* field : type.AllFields()) EXPECT_NE(field->name, "starts") << "no schema, default or copy";
    EXPECT_EQ(type.Defaults().count("starts"), 0u);

    Scene("Bad", R"({ "objects": [ { "components": [ { "type": "Tests.Wiring", "starts": 5 } ] } ] })");
    log.Clear();
    manager->LoadScene("Bad");
    Step();
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "/objects/0/components/0/starts: this is run-time state; content cannot set it"), 1);
}

TEST_F(SceneLoadingTest, TemplatesCopiedInCodeWakeUpAndFailCleanly) {
    content.Write("Prefabs/Thing.prefab.json", R"({ "name": "Thing", "components": [ { "type": "Tests.Recorder", "label": "t" } ] })");
    content.Write("Prefabs/Broken.prefab.json", R"({ "name": "Broken", "components": [ { "type": "Tests.Recorder", "speed": 1 } ] })");
    // The template names itself as its own child, so copying it without a check would never end.
    content.Write("Prefabs/Loop.prefab.json", R"({ "name": "Loop", "children": [ { "template": "Prefabs/Loop" } ] })");
    auto* store = engine::Resources::Current();
    auto* thing = store->Load<engine::ObjectTemplate>("Prefabs/Thing");
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(store->Load<engine::ObjectTemplate>("Prefabs/Thing"), thing) << "cached";
    SceneObject* copy = engine::Instantiate(*thing);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), "Thing");
    // Both callbacks have run by the time Instantiate returns; no Step was needed.
    EXPECT_THAT(journal.entries, testing::ElementsAre("t.Awake", "t.OnEnable"));
    // Taken after the good copy. The two failed copies must leave no half-built objects behind, so
    // the count has to be the same at the end.
    const std::size_t before = engine::World::Current().Objects().size();
    // The template itself loads, or there would be nothing to dereference; the unknown field is
    // reported when it is copied. The column, 65, is where the "speed" key starts.
    EXPECT_EQ(engine::Instantiate(*store->Load<engine::ObjectTemplate>("Prefabs/Broken")), nullptr);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "Prefabs/Broken.prefab.json:1:65: /components/0/speed: unknown field"), 1);
    EXPECT_EQ(engine::Instantiate(*store->Load<engine::ObjectTemplate>("Prefabs/Loop")), nullptr);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "contains itself"), 1);
    EXPECT_EQ(engine::World::Current().Objects().size(), before);
}

// --- Resource store ---

TEST_F(SceneLoadingTest, StoreFindsAssetsByKindAndConfinesPaths) {
    // Two files share one path without extension, so the type asked for must decide between them.
    content.Write("Texts/Table.csv", "key,English\n");
    content.Write("Texts/Table.prefab.json", R"({ "name": "T" })");
    auto* store = engine::Resources::Current();
    EXPECT_NE(store->Load<engine::TextAsset>("Texts/Table"), nullptr);
    EXPECT_NE(store->Load<engine::ObjectTemplate>("Texts/Table"), nullptr) << "the kind asked for picks the file";
    EXPECT_EQ(store->Load<engine::TextAsset>("Texts/Missing"), nullptr);
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning), 0) << "a missing file is simply absent";

    // A file just outside the content folder, for hostile paths to aim at.
    const auto outside = content.Root().parent_path() / (content.Root().filename().string() + "-secret.txt");
    // The temporary stream closes at the end of the statement, so the text is written out before
    // any path is tried.
    std::ofstream(outside) << "secret";
    std::filesystem::create_directories(content.Root() / "Links");
    // The path "Links/Secret" has no step upwards in it, yet the link leads out of the folder. A
    // check on the text of the path would let it through; the real target has to be looked at.
    std::filesystem::create_symlink(outside, content.Root() / "Links" / "Secret.txt");
    // Its name begins with the content folder's own name. Comparing the two as strings, without
    // regard for where a folder name ends, would take it for a path inside.
    const std::string sibling = "../" + content.Root().filename().string() + "-secret";
    // The absolute path loses its last 4 characters, ".txt", because callers give no extension.
    // One entry is made with an explicit length so that its zero byte and what follows stay in the
    // string.
    const std::vector<std::string> hostile = {
        sibling, "Audio/../../" + content.Root().filename().string() + "-secret", outside.string().substr(0, outside.string().size() - 4),
        "C:/Windows/win", "Audio\\..\\x", std::string("Audio/Menu\0_Italian", 17), "Audio/Menu\n", "", "Links/Secret"};
    for (const std::string& path : hostile) {
        SCOPED_TRACE(path);
        // Each path must bring one refusal of its own, so the count starts from nothing.
        log.Clear();
        EXPECT_EQ(store->Load<engine::TextAsset>(path), nullptr);
        EXPECT_EQ(log.Count(engine::LogLevel::Warning, "is refused"), 1);
    }
    // The file lies beside the temporary folder and not in it, so the test removes it itself.
    std::filesystem::remove(outside);
}

// An asset that can refer to another of its own kind, which is what the chain and the loop below
// need.
class Palette : public engine::DataAsset {
    REFLECTED_TYPE(Palette);

public:
    std::vector<engine::Color> colors;
    engine::Ref<Palette> next;
};

REGISTER_DATA_ASSET(Palette, "Tests.Palette") { type.Field("colors", &Palette::colors).Field("next", &Palette::next); }

// Warm gives its colours in two forms, a hex string and a list of three numbers, and loads Cold
// through its reference. Broken names a registered type, but a component and not a data asset, so
// it is refused.
TEST_F(SceneLoadingTest, DataAssetsAreReadThroughTheRegistry) {
    content.Write("Data/Warm.asset.json", R"({ "type": "Tests.Palette", "colors": [ "#FF0000", [1, 0.5, 0] ], "next": "Data/Cold" })");
    content.Write("Data/Cold.asset.json", R"({ "type": "Tests.Palette", "colors": [ "#0000FF" ] })");
    content.Write("Data/Broken.asset.json", R"({ "type": "Tests.Recorder" })");
    // Names itself as next, so its reference must be resolved while the asset is still being
    // loaded.
    content.Write("Data/Loop.asset.json", R"({ "type": "Tests.Palette", "next": "Data/Loop" })");
    auto* store = engine::Resources::Current();
    auto* warm = store->Load<Palette>("Data/Warm");
    ASSERT_NE(warm, nullptr);
    EXPECT_EQ(warm->colors.size(), 2u);
    ASSERT_TRUE(warm->next);
    EXPECT_EQ(warm->next->colors[0], engine::Color(0, 0, 1, 1));
    EXPECT_EQ(store->Load<engine::DataAsset>("Data/Broken"), nullptr);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "is not a data asset type"), 1);
    EXPECT_EQ(store->Load<Palette>("Data/Loop"), nullptr) << "an asset naming itself fails instead of recursing";
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "refers to itself"), 1);
}

}  // namespace scenetest

namespace scenetest {

// A large scene may be spread over several frames. Its objects must stay hidden until they are
// awake, and no Start may run while others still wait for Awake.
TEST_F(SceneLoadingTest, ASlicedLoadWakesEveryObjectBeforeAnyStarts) {
    std::string objects;
    for (int i = 0; i < 200; ++i) {
        // A comma goes before each entry but the first, as JSON allows none at the end.
        objects += std::string(i == 0 ? "" : ",") + R"({ "name": "Leaf", "components": [ { "type": "Tests.Recorder", "label": "leaf" } ] })";
    }
    Scene("Big", R"({ "objects": [ )" + objects + " ] }");
    manager->SetDeterministic(false);
    // Small enough that the 200 objects cannot be finished in one go. With a larger budget the
    // load could end within a frame or two, and the test would show nothing.
    manager->SetSliceBudget(std::chrono::microseconds(1));
    engine::AsyncOperation op = manager->LoadSceneAsync("Big", LoadSceneMode::Additive);
    int frames = 0;
    // The limit ends the loop if the load never completes; the check after it then fails the test.
    while (!op.IsDone() && frames < 5000) {
        Step();
        ++frames;
        if (!op.IsDone()) {
            // An empty journal means no Awake has run yet, so even objects already built must not
            // be found by name.
            if (journal.entries.empty()) {
                EXPECT_EQ(SceneObject::Find("Leaf"), nullptr) << "objects not awake yet are not found";
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    ASSERT_TRUE(op.IsDone());
    EXPECT_GT(frames, 2) << "a 1 microsecond budget spreads the load over frames";
    // One more frame, so that the Start calls are in the journal before they are counted.
    Step();
    EXPECT_EQ(engine::FindObjectsOfType<Recorder>().size(), 200u);
    const auto& e = journal.entries;
    EXPECT_EQ(std::count(e.begin(), e.end(), "leaf.Awake"), 200);
    EXPECT_EQ(std::count(e.begin(), e.end(), "leaf.Start"), 200);
    // Searching backwards and calling base() gives the place just after the last Awake. The first
    // Start must come later than that place; an OnEnable follows each Awake, so there is an entry
    // between them.
    const auto lastAwake = std::find(e.rbegin(), e.rend(), "leaf.Awake").base();
    const auto firstStart = std::find(e.begin(), e.end(), "leaf.Start");
    EXPECT_LT(lastAwake - e.begin(), firstStart - e.begin()) << "every Awake of the scene comes before any Start";
}

}  // namespace scenetest
