/*
 * Checks what copying an object tree produces: the hierarchy, placement, references, enabled state
 * and lifecycle calls of the copy. Recorder components do the observing, since they hold a
 * reference and a value that can be compared and write their lifecycle calls to the fixture's
 * journal. Tests that care about those calls clear the journal after setting up the original, so
 * that what remains belongs to the copy.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "support/EngineFixture.h"

using engine::SceneObject;
using testsupport::AddRecorder;
using testsupport::Recorder;

namespace {

class InstantiateTest : public testsupport::EngineTest {};

TEST_F(InstantiateTest, CopiesTheSubtreeWithReferencesPointingIntoTheCopy) {
    SceneObject& outside = SceneObject::Create("Outside");
    SceneObject& root = SceneObject::Create("Root");
    SceneObject& child = SceneObject::Create("Child");
    child.GetTransform().SetParent(&root.GetTransform());
    child.GetTransform().SetLocalPosition(engine::Vector3(1, 2, 3));
    // Moving the root carries the child along: local (1, 2, 3) under a root at x = 10 gives the
    // world position (11, 2, 3) that the copied child must show too.
    root.GetTransform().SetPosition(engine::Vector3(10, 0, 0));
    auto& toChild = AddRecorder(root, "root");
    toChild.target = &child;
    toChild.lastValue = 9;
    auto& toOutside = AddRecorder(child, "child");
    toOutside.target = &outside;
    // Differs from the default so that the copy shows whether the enabled state is carried over.
    toOutside.SetEnabled(false);

    SceneObject* copy = engine::Instantiate(root);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), "Root(Clone)");
    ASSERT_EQ(copy->GetTransform().ChildCount(), 1);
    SceneObject& copiedChild = copy->GetTransform().GetChild(0)->GetSceneObject();
    EXPECT_EQ(copiedChild.Name(), "Child");
    EXPECT_EQ(copy->GetTransform().Position(), engine::Vector3(10, 0, 0));
    EXPECT_EQ(copiedChild.GetTransform().Position(), engine::Vector3(11, 2, 3));

    auto* copiedRoot = copy->GetComponent<Recorder>();
    auto* copiedChildRecorder = copiedChild.GetComponent<Recorder>();
    ASSERT_NE(copiedRoot, nullptr);
    ASSERT_NE(copiedChildRecorder, nullptr);
    EXPECT_EQ(copiedRoot->target.Get(), &copiedChild) << "a reference inside the subtree follows the copy";
    EXPECT_EQ(copiedChildRecorder->target.Get(), &outside) << "a reference outside it stays";
    EXPECT_EQ(copiedRoot->lastValue, 9);
    EXPECT_FALSE(copiedChildRecorder->Enabled());
    EXPECT_TRUE(copiedRoot->IsActiveAndEnabled()) << "the copy has been through Awake and OnEnable";
}

TEST_F(InstantiateTest, ACopyOfAnInactiveObjectWaitsForActivation) {
    SceneObject& root = SceneObject::Create("Root");
    AddRecorder(root, "r");
    root.SetActive(false);
    // Drops the calls the original made while it was still active; its recorder has the same label
    // as the copy's, so they could not be told apart later.
    journal.Clear();
    SceneObject* copy = engine::Instantiate(root);
    EXPECT_TRUE(Entries().empty());
    copy->SetActive(true);
    EXPECT_EQ(Entries(), (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
}

TEST_F(InstantiateTest, UnderAParentKeepsLocalPlacement) {
    SceneObject& parent = SceneObject::Create("Parent");
    parent.GetTransform().SetPosition(engine::Vector3(0, 5, 0));
    SceneObject& original = SceneObject::Create("Original");
    original.GetTransform().SetLocalPosition(engine::Vector3(1, 0, 0));
    // The local offset (1, 0, 0) is kept and now counts from the parent at (0, 5, 0), so the copy
    // ends up at (1, 5, 0) and not at the original's world position.
    SceneObject* copy = engine::Instantiate(original, &parent.GetTransform());
    EXPECT_EQ(copy->GetTransform().Parent(), &parent.GetTransform());
    EXPECT_EQ(copy->GetTransform().Position(), engine::Vector3(1, 5, 0));
}

TEST_F(InstantiateTest, UnderItsOwnOriginalCopiesTheOriginalOnceAndInactiveWakesNothing) {
    SceneObject& original = SceneObject::Create("Original");
    SceneObject::Create("Child").GetTransform().SetParent(&original.GetTransform());
    AddRecorder(original, "r");
    journal.Clear();
    // The destination lies inside the tree being copied. If the new object were picked up as one
    // of the original's children, the copy would contain itself.
    SceneObject* copy = engine::World::Current().InstantiateInactive(original, &original.GetTransform());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(original.GetTransform().ChildCount(), 2) << "the child and the copy";
    EXPECT_EQ(copy->GetTransform().ChildCount(), 1) << "the copy of the child, not a copy of the copy";
    EXPECT_FALSE(copy->ActiveSelf());
    EXPECT_TRUE(Entries().empty()) << "nothing of the copy woke";
}

}  // namespace
