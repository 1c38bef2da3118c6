/*
 * Tests the helpers that act on whole scene objects: links that find an object by name, the
 * activator that switches linked objects on and off, utilities that accept null, and the parent
 * that destroys what is parked under it. Time moves through Step, and the expected frame counts
 * take 60 frames as one second. Where an exact frame is not promised, a test gives a lower and an
 * upper bound.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/ResourceStore.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"
#include "toolkit/core/DestructiveParent.h"
#include "toolkit/core/SceneObjectActivator.h"
#include "toolkit/core/SceneObjectUtilities.h"

using namespace Corvane::Utilities;
using engine::SceneObject;

namespace sceneobjecthelperstest {

class SceneObjectHelpersTest : public testsupport::EngineTest {
protected:
    SceneObjectHelpersTest() { Step(); }
    // Frames until the object is gone, or -1 within the limit.
    int FramesUntilFreed(SceneObject& object, int limit) {
        // A Ref tests false once its object is freed, whereas the plain reference must not be used
        // after that.
        const engine::Ref<SceneObject> watched(&object);
        // Counting starts at 1, so an object freed by the first step gives 1.
        for (int frame = 1; frame <= limit; ++frame) {
            Step();
            if (!watched) return frame;
        }
        return -1;
    }
};

TEST_F(SceneObjectHelpersTest, ALinkFindsItsObjectByNameOnceAndAnnouncesIt) {
    SceneObjectLink link("Lantern");
    int found = 0;
    link.SceneObjectFound += [&](SceneObjectLink*, SceneObject*) { ++found; };
    // A miss is not remembered: the same link finds the lantern as soon as it exists.
    EXPECT_EQ(link.LinkedSceneObject(), nullptr);
    SceneObject& lantern = SceneObject::Create("Lantern");
    EXPECT_EQ(link.LinkedSceneObject(), &lantern);
    EXPECT_EQ(link.LinkedSceneObject(), &lantern);
    EXPECT_EQ(found, 1);
    // The empty link comes first, so the search has to get past it to reach the match.
    std::vector<SceneObjectLink> links{SceneObjectLink(""), SceneObjectLink("Lantern")};
    EXPECT_TRUE(SceneObjectLink::CollectionContains(&links, &lantern));
    EXPECT_FALSE(SceneObjectLink::CollectionContains(nullptr, &lantern));
    EXPECT_EQ(SceneObjectLink::ToSceneObject(nullptr), nullptr);
}

TEST_F(SceneObjectHelpersTest, AnActivatorSwitchesLinksAndGivesLateObjectsTheCurrentState) {
    SceneObject& early = SceneObject::Create("Early");
    SceneObject& holder = SceneObject::Create("Switch");
    auto& activator = testsupport::AddAuthored<SceneObjectActivator>(
        holder, "Corvane.Utilities.SceneObjectActivator",
        engine::Json{{"links", {{{"tagOrName", "Early"}}, {{"tagOrName", "Late"}}}},
                     {"defaultLinkActivation", false}});
    Step();
    EXPECT_FALSE(early.ActiveSelf()) << "the default state on the first frame";
    activator.ActivateObjects();
    EXPECT_TRUE(early.ActiveSelf());
    Step(3 * 60);
    SceneObject& late = SceneObject::Create("Late");
    EXPECT_TRUE(late.ActiveSelf());
    // No step has run since Late was made, so the check comes only after a further second, when
    // Late has to be off.
    activator.DeactivateObjects();
    SceneObject& later = SceneObject::Create("Later");
    // Later is active from its creation. Had the activator picked up the new link, it would have
    // been switched off like Late.
    activator.Links().emplace_back("Later");
    Step(60);
    EXPECT_FALSE(late.ActiveSelf());
    EXPECT_TRUE(later.ActiveSelf()) << "a link added in code is not watched";
    (void)later;
}

TEST_F(SceneObjectHelpersTest, TheSearchFindsAnObjectMadeLaterWithinAPass) {
    SceneObject& holder = SceneObject::Create("Switch");
    testsupport::AddAuthored<SceneObjectActivator>(
        holder, "Corvane.Utilities.SceneObjectActivator",
        engine::Json{{"links", {{{"tagOrName", "Owl"}}}}, {"defaultLinkActivation", false}});
    // Three seconds pass with nothing to find, so the search must still be running when the owl is
    // made.
    Step(3 * 60);
    SceneObject& owl = SceneObject::Create("Owl");
    // 45 frames are 45 / 60 = 0.75 s, the sum of the two longest waits.
    Step(45);  // at most 0.25 s for the link and 0.5 s for the pass
    EXPECT_FALSE(owl.ActiveSelf()) << "found by the search and switched to the current state";
}

TEST_F(SceneObjectHelpersTest, UtilitiesAreNullSafeAndSeeTheHierarchy) {
    SceneObject& parent = SceneObject::Create("Parent");
    SceneObject& child = SceneObject::Create("Child");
    child.GetTransform().SetParent(&parent.GetTransform());
    // The child itself stays on; only its parent is switched off, so the check below has to look
    // up the hierarchy.
    parent.SetActive(false);
    EXPECT_FALSE(SceneObjectUtilities::IsSceneObjectActive(&child)) << "a parent that is off";
    EXPECT_FALSE(SceneObjectUtilities::IsSceneObjectActive(static_cast<SceneObject*>(nullptr)));
    // These three calls pass if they simply return. The last one even demands a receiver, which a
    // null target cannot have.
    SceneObjectUtilities::SetSceneObjectActive(static_cast<SceneObject*>(nullptr), true);
    SceneObjectUtilities::SetComponentEnabled(nullptr, true);
    SceneObjectUtilities::SendNamedMessage(static_cast<SceneObject*>(nullptr), "Ping",
                                           engine::SendMessageOptions::RequireReceiver);
    // The null entry has to be skipped. Switching the parent on is enough to make the child active
    // again.
    std::vector<SceneObject*> objects{&parent, nullptr};
    SceneObjectUtilities::SetSceneObjectsActive(&objects, true);
    EXPECT_TRUE(SceneObjectUtilities::IsSceneObjectActive(&child));
    auto& recorder = child.AddComponent<testsupport::Recorder>();
    std::vector<SceneObject*> receivers{&child};
    SceneObjectUtilities::SendNamedMessage(&receivers, "Ping",
                                           engine::SendMessageOptions::DontRequireReceiver);
    // The argument travels as an any holding an int, the type that SetValue takes.
    SceneObjectUtilities::SendNamedMessage(&receivers, "SetValue", std::any(5),
                                           engine::SendMessageOptions::DontRequireReceiver);
    EXPECT_EQ(recorder.pings, 1);
    EXPECT_EQ(recorder.lastValue, 5);
    std::vector<testsupport::Recorder*> components{&recorder};
    SceneObjectUtilities::SetComponentsEnabled(&components, false);
    EXPECT_FALSE(recorder.Enabled());
}

TEST_F(SceneObjectHelpersTest, TheDestructiveParentDestroysParkedObjectsWhenTheirTimeRunsOut) {
    // The shared instance comes from the bundled template.
    engine.AddModule<engine::ResourcesModule>(std::string(BRAMBLETON_SOURCE_DIR) + "/content");
    // This first request has to follow the module above, through which the template is loaded.
    DestructiveParent* parent = DestructiveParent::SharedInstance();
    ASSERT_NE(parent, nullptr);
    EXPECT_TRUE(parent->GetSceneObject().IsPersistent());
    EXPECT_EQ(DestructiveParent::SharedInstance(), parent);
    SceneObject& shortened = SceneObject::Create("Shortened");
    parent->AddChild(&shortened, 3);
    // The second time replaces the first: 0.5 s is about 30 frames. Had the 3 s counted, the
    // object would go after about 180 frames, still within the limit of 200, and the upper bound
    // would catch it.
    parent->AddChild(&shortened, 0.5f);
    const int shortenedFrames = FramesUntilFreed(shortened, 200);
    EXPECT_GE(shortenedFrames, 29);
    EXPECT_LE(shortenedFrames, 32) << "the second, shorter time counts";
    SceneObject& byDefault = SceneObject::Create("ByDefault");
    // A time of -1 selects the default, which the bounds below place at about one second, or 60
    // frames.
    parent->AddChild(&byDefault, -1);
    parent->AddChild(&byDefault, 0);  // a parked child ignores a time that is not positive
    const int defaultFrames = FramesUntilFreed(byDefault, 200);
    EXPECT_GE(defaultFrames, 59);
    EXPECT_LE(defaultFrames, 62);
    SceneObject& stray = SceneObject::Create("Stray");
    stray.GetTransform().SetParent(&parent->GetTransform());
    const int strayFrames = FramesUntilFreed(stray, 200);
    EXPECT_GE(strayFrames, 59) << "a child parked by other means gets the default time";
    EXPECT_LE(strayFrames, 62);
    // 0.2 s would end after about 12 frames. The object leaves the parent after one step, and a
    // result of -1 means that it is still alive 60 frames later.
    SceneObject& rescued = SceneObject::Create("Rescued");
    parent->AddChild(&rescued, 0.2f);
    Step();
    rescued.GetTransform().SetParent(nullptr);
    EXPECT_EQ(FramesUntilFreed(rescued, 60), -1) << "taken out again, it is forgotten";
    // A null child is ignored; the call only has to return.
    parent->AddChild(nullptr, 1);
}

}  // namespace sceneobjecthelperstest
