/*
 * Points an EyesPointer at box colliders and checks which object it reports and which look
 * messages the objects receive. The fixture adds the physics module and the eyes; Target places
 * boxes in front of them, and LookAt turns the gaze between steps. A Watcher turns the events of
 * LookableObject into strings, so a whole gaze can be compared as one sequence. Creation order
 * counts, because the eyes are created first and so update before their targets. The last test
 * needs no scene objects and covers LookEvent alone.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/reflection/Registration.h"
#include "gaze/EyesPointer.h"
#include "gaze/LookableObject.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"

using Corvane::Brambleton::EyesPointer;
using Corvane::Brambleton::LookableObject;
using engine::SceneObject;
using engine::Vector3;
using testing::ElementsAre;

namespace gazetest {

// Writes what its callbacks receive into the journal under the object's name.
class Watcher : public LookableObject {
    REFLECTED_TYPE(Watcher);

public:
    // Kept in order of arrival, so the tests can check the sequence as well as the number of
    // calls.
    std::vector<std::string> calls;

protected:
    void Start() override {
        OnObjectStartsBeingVisible += [this] { calls.push_back("start"); };
        // Converts the gaze time to whole frames at 60 per second; adding 0.5 before the cast
        // rounds, so a float sum just under 3/60 still reads "still 3".
        OnObjectStillVisible += [this](float t) { calls.push_back("still " + std::to_string(static_cast<int>(t * 60 + 0.5f))); };
        OnObjectStopsBeingVisible += [this] { calls.push_back("stop"); };
    }
};

REGISTER_COMPONENT(Watcher, "Tests.Watcher") { type.Base<LookableObject>(); }

class EyesPointerTest : public testsupport::EngineTest {
protected:
    EyesPointerTest() {
        engine.AddModule<engine::Physics>();
        eyes = &SceneObject::Create("Eyes").AddComponent<EyesPointer>();
    }

    // A lookable box straight ahead at distance z.
    Watcher& Target(const std::string& name, float z, int layer = 0) {
        SceneObject& object = SceneObject::Create(name);
        object.GetTransform().SetPosition(Vector3(0, 0, z));
        object.SetLayer(layer);
        object.AddComponent<engine::BoxCollider>();
        return object.AddComponent<Watcher>();
    }
    // Until this is called the eyes look along +z, where Target puts its boxes.
    void LookAt(const Vector3& direction) { eyes->GetTransform().SetForward(direction); }

    EyesPointer* eyes = nullptr;
};

TEST_F(EyesPointerTest, EnterAndExitFollowTheGaze) {
    Watcher& a = Target("A", 5);
    SceneObject& bObject = SceneObject::Create("B");
    bObject.GetTransform().SetPosition(Vector3(5, 0, 0));
    bObject.AddComponent<engine::BoxCollider>();
    Watcher& b = bObject.AddComponent<Watcher>();
    Step();
    EXPECT_EQ(eyes->GazedAtObject(), &a.GetSceneObject());
    LookAt(Vector3::Right);
    Step();
    EXPECT_EQ(eyes->GazedAtObject(), &b.GetSceneObject());
    EXPECT_FALSE(a.IsLookedAt());
    EXPECT_TRUE(b.IsLookedAt());
    LookAt(Vector3::Up);
    // Three frames of looking at nothing, so an exit sent again in each frame would show up in the
    // count.
    Step(3);
    EXPECT_EQ(eyes->GazedAtObject(), nullptr);
    EXPECT_EQ(std::count(b.calls.begin(), b.calls.end(), "stop"), 1) << "the last object gets exit once";
}

TEST_F(EyesPointerTest, AGazeSpanningFramesCallsStartTwiceThenStillVisibleEachFrame) {
    Watcher& a = Target("A", 5);
    // The enter message gives the first "start"; the target's own first update gives the second,
    // followed by "still 0". Four frames thus end at "still 3", and the fifth, with the eyes
    // already turned up, adds only "stop".
    Step(4);
    LookAt(Vector3::Up);
    Step();
    // The pointer updates before the target (creation order), so the first still-visible call is
    // in the frame of the enter message.
    EXPECT_THAT(a.calls, ElementsAre("start", "start", "still 0", "still 1", "still 2", "still 3", "stop"));
}

TEST_F(EyesPointerTest, TheRayRespectsLayersAndDistance) {
    struct Case {
        const char* name;
        int nearLayer;
        float farDistance;
        const char* expected;
    };
    // Near stands at 3, in front of Far. The last case also needs Near on layer 5, or the ray
    // would stop there and the distance would go untested.
    const std::vector<Case> cases = {
        {"the near object blocks", 0, 8, "Near"},
        {"a layer outside the mask is transparent", 5, 8, "Far"},
        {"beyond the maximum distance is no hit", 5, 12, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Unloading takes the previous case's boxes away, and the eyes with them, so the pointer
        // has to be created anew before it is used.
        engine::World::Current().UnloadScene(engine::World::Current().ActiveScene());
        eyes = &SceneObject::Create("Eyes").AddComponent<EyesPointer>();
        // Every layer but 5, set as content would set it.
        std::string error;
        ASSERT_TRUE(testsupport::SetFields(*eyes, engine::Json{{"_layerMask", {0, 1, 2, 3, 4, 6, 7}}}, error)) << error;
        Target("Near", 3, c.nearLayer);
        Target("Far", c.farDistance);
        Step();
        // A miss is turned into an empty name, so one comparison covers both hits and misses.
        EXPECT_EQ(eyes->GazedAtObject() == nullptr ? std::string() : eyes->GazedAtObject()->Name(), c.expected);
    }
}

TEST_F(EyesPointerTest, ADestroyedTargetGetsNoMessageAndDisablingSendsExit) {
    Watcher& a = Target("A", 5);
    Step();
    // From here on the reference a is dangling and must not be used.
    engine::DestroyImmediate(&a.GetSceneObject());
    Watcher& b = Target("B", 6);
    Step();
    EXPECT_EQ(eyes->GazedAtObject(), &b.GetSceneObject());
    // The exit has to arrive within this call: no Step follows before the checks.
    eyes->SetEnabled(false);
    EXPECT_FALSE(b.IsLookedAt());
    EXPECT_EQ(eyes->GazedAtObject(), nullptr);
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0);
}

TEST_F(EyesPointerTest, AHitWithoutReceiverIsReported) {
    SceneObject& wall = SceneObject::Create("Wall");
    wall.GetTransform().SetPosition(Vector3(0, 0, 4));
    // The wall has a collider for the ray to hit but no LookableObject to take the message.
    wall.AddComponent<engine::BoxCollider>();
    Step();
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "SendMessage 'OnLookingAt' has no receiver on 'Wall'"), 1);
}

TEST(LookEvent, FireOnceFiresAtMostOnce) {
    engine::Engine engine;
    int fired = 0;
    LookableObject::LookEvent once;
    once.fireOnce = true;
    once.EventToFire.AddListener([&] { ++fired; });
    once.FireEvent();
    once.FireEvent();
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(once.EventCalledAlready());
    LookableObject::LookEvent always;
    always.EventToFire.AddListener([&] { ++fired; });
    always.FireEvent();
    always.FireEvent();
    // Both events count into the same variable: 1 from the first, then 2 from the one without
    // fireOnce.
    EXPECT_EQ(fired, 3);
}

}  // namespace gazetest
