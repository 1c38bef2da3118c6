/*
 * Pins down when components receive their lifecycle calls and how objects are found, kept and
 * destroyed. Recorders write "label.Call" entries to a journal, and the tests compare that list
 * after adding, activating, disabling or destroying things and after Step, which runs frames. The
 * order that emerges is Awake and OnEnable at once on an active object, then Start, Update and
 * LateUpdate in a frame, with destruction at the frame's end.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "engine/core/World.h"
#include "support/EngineFixture.h"

using engine::SceneObject;
using testing::ElementsAre;
using testsupport::AddRecorder;

namespace {

class LifecycleTest : public testsupport::EngineTest {
protected:
    // Entries of one recorder, without its label.
    std::vector<std::string> Of(const std::string& label) {
        std::vector<std::string> out;
        for (const auto& e : Entries()) {
            // The dot is part of the prefix so that label "a" does not pick up entries of a label
            // such as "ab". For "a.Awake" the cut at size + 1 leaves "Awake".
            if (e.rfind(label + ".", 0) == 0) out.push_back(e.substr(label.size() + 1));
        }
        return out;
    }
};

TEST_F(LifecycleTest, AwakeRunsInsideAddComponentAndStartBeforeFirstUpdate) {
    SceneObject& object = SceneObject::Create("A");
    AddRecorder(object, "a");
    EXPECT_THAT(Entries(), ElementsAre("a.Awake", "a.OnEnable"));
    Step();
    EXPECT_THAT(Of("a"), ElementsAre("Awake", "OnEnable", "Start", "Update", "LateUpdate"));
}

TEST_F(LifecycleTest, EveryAwakeOfABuiltTreeRunsBeforeAnyStart) {
    auto& world = engine::World::Current();
    // Declared outside the block because the tree is finished after the scope has closed.
    SceneObject* root = nullptr;
    {
        engine::World::BuildScope scope(world);
        root = &SceneObject::Create("Root");
        AddRecorder(*root, "a");
        SceneObject& child = SceneObject::Create("Child");
        child.GetTransform().SetParent(&root->GetTransform());
        AddRecorder(child, "b");
        EXPECT_TRUE(Entries().empty()) << "no lifecycle call while the tree is being built";
    }
    // Wakes the tree object by object, so the root is already enabled when the child's Awake runs;
    // Start waits for the frame and by then both are awake.
    world.FinishBuild(*root);
    Step();
    EXPECT_THAT(Entries(), ElementsAre("a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable", "a.Start", "b.Start",
                                       "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"));
}

// Adds a recorder to its object the first time it updates.
class Spawner : public engine::Component {
public:
    void Update() override {
        // Without the flag another recorder would be added each frame, and the second Step would
        // show the calls of two of them.
        if (!spawned) {
            spawned = true;
            AddRecorder(GetSceneObject(), "late");
        }
    }
    bool spawned = false;
};

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
    SceneObject& object = SceneObject::Create("A");
    object.AddComponent<Spawner>();
    Step();
    EXPECT_THAT(Of("late"), ElementsAre("Awake", "OnEnable")) << "no Start, Update or LateUpdate in the frame it was added";
    Step();
    EXPECT_THAT(Of("late"), ElementsAre("Awake", "OnEnable", "Start", "Update", "LateUpdate"));
}

TEST_F(LifecycleTest, InactiveObjectDefersAwakeUntilActivated) {
    SceneObject& object = SceneObject::Create("A");
    // Has to come before the recorder is added, because on an active object Awake would run inside
    // AddRecorder.
    object.SetActive(false);
    auto& r = AddRecorder(object, "a");
    Step(2);
    EXPECT_TRUE(Entries().empty());
    object.SetActive(true);
    EXPECT_THAT(Of("a"), ElementsAre("Awake", "OnEnable"));
    Step();
    // One and not three: the two frames spent inactive are not made up for later.
    EXPECT_EQ(r.updates, 1);
}

TEST_F(LifecycleTest, DisabledComponentAwakesButDoesNotEnableOrStart) {
    SceneObject& object = SceneObject::Create("A");
    // Keeps the object asleep while the recorder is switched off; on an active object OnEnable
    // would have run before SetEnabled could be called.
    object.SetActive(false);
    auto& r = AddRecorder(object, "a");
    r.SetEnabled(false);
    object.SetActive(true);
    Step();
    EXPECT_THAT(Of("a"), ElementsAre("Awake"));
    r.SetEnabled(true);
    Step();
    EXPECT_THAT(Of("a"), ElementsAre("Awake", "OnEnable", "Start", "Update", "LateUpdate"));
}

TEST_F(LifecycleTest, DeactivatingAParentDisablesTheSubtreeOnce) {
    SceneObject& parent = SceneObject::Create("P");
    SceneObject& child = SceneObject::Create("C");
    child.GetTransform().SetParent(&parent.GetTransform());
    AddRecorder(parent, "p");
    AddRecorder(child, "c");
    Step();
    journal.Clear();
    parent.SetActive(false);
    EXPECT_THAT(Entries(), ElementsAre("p.OnDisable", "c.OnDisable"));
    EXPECT_FALSE(child.ActiveInHierarchy());
    // The child's own flag is untouched by its parent, which is why it comes back by itself when
    // the parent is activated again.
    EXPECT_TRUE(child.ActiveSelf());
    Step();
    EXPECT_THAT(Entries(), ElementsAre("p.OnDisable", "c.OnDisable")) << "no updates while inactive";
    journal.Clear();
    parent.SetActive(true);
    EXPECT_THAT(Entries(), ElementsAre("p.OnEnable", "c.OnEnable")) << "Awake and Start do not run again";
}

TEST_F(LifecycleTest, DestroyIsDeferredToTheEndOfTheFrame) {
    SceneObject& object = SceneObject::Create("A");
    SceneObject& child = SceneObject::Create("B");
    child.GetTransform().SetParent(&object.GetTransform());
    auto& r = AddRecorder(object, "a");
    AddRecorder(child, "b");
    engine::Ref<SceneObject> ref(&object);
    engine::Ref<SceneObject> childRef(&child);
    engine::Ref<testsupport::Recorder> componentRef(&r);
    Step();
    journal.Clear();
    // Marks the object and leaves it in place, so it still takes part in the next frame's Update
    // and LateUpdate before it goes.
    engine::Destroy(&object);
    EXPECT_TRUE(ref) << "still there until the frame ends";
    EXPECT_TRUE(ref->IsDestroyPending());
    Step();
    // Teardown runs in two passes, parent before child: the whole subtree is disabled first, and
    // then OnDestroy is called.
    EXPECT_THAT(Entries(), ElementsAre("a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate", "a.OnDisable",
                                       "b.OnDisable", "a.OnDestroy", "b.OnDestroy"));
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(componentRef);
    EXPECT_EQ(SceneObject::Find("A"), nullptr);
}

TEST_F(LifecycleTest, DestroyingOneComponentKeepsItsObject) {
    SceneObject& object = SceneObject::Create("A");
    auto& r = AddRecorder(object, "a");
    engine::Ref<testsupport::Recorder> ref(&r);
    // Destroyed before its first frame, yet it still gets Start, Update and LateUpdate, as removal
    // waits for the end of that frame.
    engine::Destroy(&r);
    Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(object.GetComponent<testsupport::Recorder>(), nullptr);
    EXPECT_THAT(Of("a"), ElementsAre("Awake", "OnEnable", "Start", "Update", "LateUpdate", "OnDisable", "OnDestroy"));
}

// Builds its own engine instead of using the fixture, since the engine has to be destroyed while
// the test is still there to look at the journal.
TEST(EngineShutdown, TearsEverythingDown) {
    // Declared before the engine's block so that it outlives the engine, whose destructor still
    // writes to it.
    testsupport::Journal journal;
    testsupport::Journal::Active() = &journal;
    {
        engine::Engine engine;
        SceneObject& object = SceneObject::Create("A");
        AddRecorder(object, "a");
    }
    testsupport::Journal::Active() = nullptr;
    // No Start in the list, because no frame was run; shutdown still disables and destroys what
    // had been woken.
    EXPECT_THAT(journal.entries, ElementsAre("a.Awake", "a.OnEnable", "a.OnDisable", "a.OnDestroy"));
}

TEST_F(LifecycleTest, FindSeesActiveObjectsInCreationOrder) {
    SceneObject& first = SceneObject::Create("Twin");
    SceneObject& second = SceneObject::Create("Twin");
    AddRecorder(first, "1");
    AddRecorder(second, "2");
    EXPECT_EQ(SceneObject::Find("Twin"), &first);
    // With the first twin inactive the search moves on to the second; the overloads called with
    // true below count inactive objects as well.
    first.SetActive(false);
    EXPECT_EQ(SceneObject::Find("Twin"), &second);
    EXPECT_EQ(engine::FindObjectOfType<testsupport::Recorder>(), second.GetComponent<testsupport::Recorder>());
    EXPECT_EQ(engine::FindObjectsOfType<testsupport::Recorder>().size(), 1u);
    EXPECT_EQ(engine::FindObjectsOfType<testsupport::Recorder>(true).size(), 2u);
}

TEST_F(LifecycleTest, FindByPathWalksChildren) {
    SceneObject& root = SceneObject::Create("Root");
    SceneObject& arm = SceneObject::Create("Arm");
    SceneObject& hand = SceneObject::Create("Hand");
    arm.GetTransform().SetParent(&root.GetTransform());
    hand.GetTransform().SetParent(&arm.GetTransform());
    EXPECT_EQ(SceneObject::Find("Root/Arm/Hand"), &hand);
    // Each level must be named: Hand is a grandchild of Root, so leaving out Arm finds nothing.
    EXPECT_EQ(SceneObject::Find("Root/Hand"), nullptr);
}

TEST_F(LifecycleTest, GetComponentSearchesChildrenAndParents) {
    SceneObject& root = SceneObject::Create("Root");
    SceneObject& child = SceneObject::Create("Child");
    child.GetTransform().SetParent(&root.GetTransform());
    auto& r = AddRecorder(child, "c");
    EXPECT_EQ(root.GetComponent<testsupport::Recorder>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<testsupport::Recorder>(), &r);
    // The search upwards begins at the object itself, so the child's own transform is found before
    // the root's.
    EXPECT_EQ(child.GetComponentInParent<engine::Transform>(), &child.GetTransform());
    child.SetActive(false);
    EXPECT_EQ(root.GetComponentInChildren<testsupport::Recorder>(), nullptr);
    EXPECT_EQ(root.GetComponentInChildren<testsupport::Recorder>(true), &r);
    EXPECT_EQ(root.GetComponentsInChildren<engine::Transform>(true).size(), 2u);
}

TEST_F(LifecycleTest, PersistentObjectsLiveInTheirOwnScene) {
    SceneObject& keeper = SceneObject::Create("Keeper");
    SceneObject& child = SceneObject::Create("Child");
    child.GetTransform().SetParent(&keeper.GetTransform());
    // Refused with a warning, as the child is not a root; making it persistent alone would split
    // it from its parent.
    engine::DontDestroyOnLoad(child);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "root objects only"), 1);
    EXPECT_FALSE(child.IsPersistent());
    engine::DontDestroyOnLoad(keeper);
    EXPECT_TRUE(keeper.IsPersistent());
    EXPECT_TRUE(child.IsPersistent()) << "children follow their root";
    engine::World& world = engine::World::Current();
    engine::Scene& scene = world.ActiveScene();
    SceneObject& plain = SceneObject::Create("Plain");
    engine::Ref<SceneObject> plainRef(&plain);
    // Takes effect at once: the reference to the plain object is empty without a Step in between,
    // while the keeper survives.
    world.UnloadScene(scene);
    EXPECT_FALSE(plainRef);
    EXPECT_NE(SceneObject::Find("Keeper"), nullptr);
}

TEST_F(LifecycleTest, ReparentingUnderOwnChildIsRefused) {
    SceneObject& a = SceneObject::Create("A");
    SceneObject& b = SceneObject::Create("B");
    b.GetTransform().SetParent(&a.GetTransform());
    // Would close a loop in which each is the other's parent. The call is refused with an error
    // and a stays a root.
    a.GetTransform().SetParent(&b.GetTransform());
    EXPECT_EQ(a.GetTransform().Parent(), nullptr);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "cannot become a child of itself"), 1);
}

}  // namespace
