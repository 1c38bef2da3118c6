/*
 * Checks 2D physics through the engine's public calls: point queries first, then contact and
 * trigger notifications, body motion and scene loading. Tests build objects with the fixture's
 * static helpers, advance time in steps of 0.02 s and compare transforms, query results and logs.
 * A log component placed on an object turns its callbacks into events stamped with the frame
 * number, which are read after the steps as runs or checked for gaps.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/time/Time.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"

using engine::BoxCollider2D;
using engine::CircleCollider2D;
using engine::Collider2D;
using engine::Collision2D;
using engine::LayerMask;
using engine::Physics2D;
using engine::Quaternion;
using engine::Rigidbody2D;
using engine::RigidbodyType2D;
using engine::SceneObject;
using engine::Vector2;
using engine::Vector3;

namespace physics2dtest {

// One notification: its kind, the other collider's object and the frame (one physics step each).
struct Event {
    std::string kind;
    std::string other;
    std::int64_t frame;
};

// Collision callbacks go through Record, which keeps the whole Collision2D for later checks, and
// then Add. Trigger callbacks go straight to Add, so collisions holds no entry for them and the
// two lists can differ in length.
class ContactLog2D : public engine::Component {
public:
    std::vector<Event> events;
    std::vector<Collision2D> collisions;
    // Optional hook called after the enter has been logged, so a hook that destroys the other
    // object cannot lose the entry.
    std::function<void(const Collision2D&)> onEnter;

    void OnCollisionEnter2D(const Collision2D& c) override {
        Record("enter", c);
        if (onEnter) onEnter(c);
    }
    void OnCollisionStay2D(const Collision2D& c) override { Record("stay", c); }
    void OnCollisionExit2D(const Collision2D& c) override { Record("exit", c); }
    void OnTriggerEnter2D(Collider2D& other) override { Add("trigger-enter", other.Name()); }
    void OnTriggerStay2D(Collider2D& other) override { Add("trigger-stay", other.Name()); }
    void OnTriggerExit2D(Collider2D& other) override { Add("trigger-exit", other.Name()); }

    // The events folded into runs of one kind: "enter Ground", "stay Ground x9", ...
    std::vector<std::string> Runs() const {
        std::vector<std::string> runs;
        // The index moves by whole runs. For enter Ground, stay Ground, stay Ground it goes
        // through i = 0, end = 1 and then i = 1, end = 3, giving "enter Ground" and "stay Ground
        // x2". end passes i at least once, so the loop ends; an empty log gives no runs.
        for (std::size_t i = 0; i < events.size();) {
            std::size_t end = i;
            while (end < events.size() && events[end].kind == events[i].kind &&
                   events[end].other == events[i].other) {
                ++end;
            }
            std::string run = events[i].kind + " " + events[i].other;
            if (end - i > 1) run += " x" + std::to_string(end - i);
            runs.push_back(run);
            i = end;
        }
        return runs;
    }
    // Whether the events came one per step, with no step left out.
    bool OnePerStep() const {
        // Starts at the second event, so a log with none or one passes. Two events in one step
        // fail as well as a gap, which makes this fit for objects with a single partner.
        for (std::size_t i = 1; i < events.size(); ++i) {
            if (events[i].frame != events[i - 1].frame + 1) return false;
        }
        return true;
    }

private:
    void Record(const std::string& kind, const Collision2D& c) {
        collisions.push_back(c);
        Add(kind, c.collider ? c.collider->Name() : "?");
    }
    void Add(const std::string& kind, const std::string& other) {
        events.push_back(Event{kind, other, engine::Time::FrameCount()});
    }
};

class Physics2DTest : public testsupport::EngineTest {
protected:
    // The module is added while the fixture is being constructed, so it exists before a test
    // creates its first collider.
    Physics2DTest() : physics(engine.AddModule<Physics2D>()) {}

    // No rigid body is added, so the box is static until a test adds one. size is the full edge
    // length: Vector2(2, 1) reaches 1 to either side.
    static SceneObject& Box(const std::string& name, Vector3 position, Vector2 size = Vector2::One,
                            int layer = 0, bool trigger = false, Vector2 offset = Vector2::Zero) {
        SceneObject& object = SceneObject::Create(name);
        object.GetTransform().SetPosition(position);
        object.SetLayer(layer);
        auto& box = object.AddComponent<BoxCollider2D>();
        box.size = size;
        box.isTrigger = trigger;
        box.offset = offset;
        return object;
    }
    static SceneObject& Circle(const std::string& name, Vector3 position, float radius = 0.5f) {
        SceneObject& object = SceneObject::Create(name);
        object.GetTransform().SetPosition(position);
        object.AddComponent<CircleCollider2D>().radius = radius;
        return object;
    }
    // A 10 x 1 static slab whose top edge lies at y = 0.
    static SceneObject& Ground() { return Box("Ground", Vector3(0, -0.5f, 0), Vector2(10, 1)); }

    void PhysicsSteps(int steps) {
        for (int i = 0; i < steps; ++i)
            engine.Step(1.0 / 50.0);
    }
    static std::string Hit(Vector2 point, LayerMask mask = LayerMask::Everything()) {
        Collider2D* c = Physics2D::OverlapPoint(point, mask);
        if (c == nullptr) return "";
        return c->GetSceneObject().Name();
    }

    Physics2D& physics;
};

// --- Point test ---

struct PointCase {
    const char* name;
    Vector2 point;
    LayerMask mask;
    bool hitTriggers;
    const char* expected;
};

class OverlapPointTest : public Physics2DTest, public testing::WithParamInterface<PointCase> {};

// The whole scene is built for each case, so a case also shows that none of the other colliders
// answers at its point.
TEST_P(OverlapPointTest, FindsTheColliderUnderThePoint) {
    Box("Wide", Vector3(0, 0, 0), Vector2(2, 1));                                      // x -1..1, y -0.5..0.5
    // The radius 0.5 is scaled by the larger axis, 2. A point 0.9 from the centre is inside, while
    // (4.8, 0.8) is about 1.13 away and misses, though it lies inside the circle's bounding
    // square.
    Circle("Round", Vector3(4, 0, 0)).GetTransform().SetLocalScale(Vector3(2, 1, 1));  // radius 1
    // Turned by 90 degrees, the 2 x 0.2 box covers x 7.9..8.1 and y -1..1. Without the turn, (8,
    // 0.9) would miss and (8.9, 0) would hit, so the two cases together prove the rotation.
    Box("Standing", Vector3(8, 0, 0), Vector2(2, 0.2f))
        .GetTransform()
        .SetRotation(Quaternion::Euler(0, 0, 90));
    // The offset puts the shape at x 1.5..2.5 while the object stays at x = 0, where the query
    // must find nothing.
    Box("Shifted", Vector3(0, 5, 0), Vector2::One, 0, false, Vector2(2, 0));
    Box("Layered", Vector3(0, -5, 0), Vector2::One, 6);
    Box("Zone", Vector3(0, 10, 0), Vector2(4, 4), 0, true);
    Box("Front", Vector3(0, 10, -1), Vector2(1, 1));  // inside the zone, nearer the viewer
    Box("Deeper", Vector3(0, 20, 7), Vector2(2, 2));  // made first, but further away
    Box("Back", Vector3(0, 20, 3), Vector2(2, 2));

    const PointCase& c = GetParam();
    Physics2D::SetQueriesHitTriggers(c.hitTriggers);
    EXPECT_EQ(Hit(c.point, c.mask), c.expected);
}

const LayerMask kAll = LayerMask::Everything();

INSTANTIATE_TEST_SUITE_P(
    Cases, OverlapPointTest,
    testing::Values(PointCase{"insideBox", Vector2(0.9f, 0.4f), kAll, true, "Wide"},
                    PointCase{"outsideBox", Vector2(1.1f, 0), kAll, true, ""},
                    PointCase{"insideScaledCircle", Vector2(4.9f, 0), kAll, true, "Round"},
                    PointCase{"outsideCircleCorner", Vector2(4.8f, 0.8f), kAll, true, ""},
                    PointCase{"turnedBoxAlongItsLength", Vector2(8, 0.9f), kAll, true, "Standing"},
                    PointCase{"turnedBoxAcross", Vector2(8.9f, 0), kAll, true, ""},
                    PointCase{"offsetCentre", Vector2(2, 5), kAll, true, "Shifted"},
                    PointCase{"awayFromOffset", Vector2(0, 5), kAll, true, ""},
                    PointCase{"layerInMask", Vector2(0, -5), LayerMask::Of(6), true, "Layered"},
                    PointCase{"layerNotInMask", Vector2(0, -5), LayerMask{~(1u << 6)}, true, ""},
                    PointCase{"triggerCounts", Vector2(1.5f, 10), kAll, true, "Zone"},
                    PointCase{"triggerIgnored", Vector2(1.5f, 10), kAll, false, ""},
                    PointCase{"nearestTheViewer", Vector2(0, 10), kAll, true, "Front"},
                    PointCase{"lowestZWins", Vector2(0, 20), kAll, true, "Back"}),
    [](const testing::TestParamInfo<PointCase>& param) { return std::string(param.param.name); });

TEST_F(Physics2DTest, PointTestFollowsMovesAndIgnoresZ) {
    SceneObject& box = Box("Box", Vector3(0, 0, 0));
    EXPECT_EQ(Hit(Vector2(0, 0)), "Box");
    box.GetTransform().SetPosition(Vector3(5, 0, 40));
    // The move is handed to physics without a step here; further down a step does the same.
    Physics2D::SyncTransforms();
    EXPECT_EQ(Hit(Vector2(0, 0)), "");
    EXPECT_EQ(Hit(Vector2(5, 0)), "Box");
    box.GetTransform().SetPosition(Vector3(-5, 0, 0));
    Step();
    EXPECT_EQ(Hit(Vector2(-5, 0)), "Box");
    // The box now covers x -5.5..-4.5 and y -0.5..0.5, so this point is just inside its corner.
    EXPECT_TRUE(box.GetComponent<Collider2D>()->OverlapPoint(Vector2(-5.4f, 0.4f)));
    EXPECT_FALSE(box.GetComponent<Collider2D>()->OverlapPoint(Vector2(0, 0)));
    box.GetComponent<Collider2D>()->SetEnabled(false);
    EXPECT_EQ(Hit(Vector2(-5, 0)), "");
}

TEST_F(Physics2DTest, BodiesThatAreNotSimulatedAreNotFound) {
    SceneObject& box = Box("Box", Vector3(0, 0, 0));
    auto& rb = box.AddComponent<Rigidbody2D>();
    // Switched off before the first step, so gravity has had no chance to act and the position can
    // be compared exactly.
    rb.simulated = false;
    PhysicsSteps(10);
    EXPECT_EQ(box.GetTransform().Position(), Vector3::Zero);
    EXPECT_EQ(Hit(Vector2(0, 0)), "");
    rb.simulated = true;
    Step();
    // Gravity may already have moved the box in this step, so the query uses its present position,
    // not the origin.
    const Vector3 now = box.GetTransform().Position();
    EXPECT_EQ(Hit(Vector2(now.x, now.y)), "Box");
}

// Uses a bare engine, not the fixture, because the fixture would add the physics module. The box
// covers the queried point, so finding nothing comes from the absent module.
TEST(Physics2DWithoutModule, PointTestFindsNothing) {
    engine::Engine engine;
    SceneObject& box = SceneObject::Create("Box");
    auto& collider = box.AddComponent<BoxCollider2D>();
    engine.RunFrames(3);
    EXPECT_EQ(Physics2D::OverlapPoint(Vector2(0, 0)), nullptr);
    EXPECT_FALSE(collider.OverlapPoint(Vector2(0, 0)));
}

// --- Contacts ---

TEST_F(Physics2DTest, ContactBeginsStaysEveryStepAndEnds) {
    SceneObject& ground = Ground();
    auto& groundLog = ground.AddComponent<ContactLog2D>();
    // The centre lies one radius above the slab's top, so the ball touches from the first step:
    // ten steps give one enter and nine stays.
    SceneObject& ball = Circle("Ball", Vector3(0, 0.5f, 2));
    auto& rb = ball.AddComponent<Rigidbody2D>();
    auto& ballLog = ball.AddComponent<ContactLog2D>();

    PhysicsSteps(10);
    ball.GetTransform().SetPosition(Vector3(0, 10, 2));  // lifted away between steps
    // In the five steps that follow, 0.1 s, the ball falls about 0.05 m from y = 10 and cannot
    // land again, so the log ends with a single exit.
    rb.SetVelocity(Vector2::Zero);
    PhysicsSteps(5);

    const std::vector<std::string> expectedBall = {"enter Ground", "stay Ground x9", "exit Ground"};
    const std::vector<std::string> expectedGround = {"enter Ball", "stay Ball x9", "exit Ball"};
    EXPECT_EQ(ballLog.Runs(), expectedBall);
    EXPECT_EQ(groundLog.Runs(), expectedGround);
    EXPECT_TRUE(ballLog.OnePerStep());
    EXPECT_EQ(ball.GetTransform().Position().z, 2.0f);

    // A notification is written from the receiver's side: collider and rigidbody belong to the
    // other object, otherCollider and otherRigidbody to the receiver. The reference is taken after
    // the last step, since a growing vector could leave it dangling.
    const Collision2D& onBall = ballLog.collisions.front();
    EXPECT_EQ(onBall.collider.Get(), ground.GetComponent<Collider2D>());
    EXPECT_EQ(onBall.otherCollider.Get(), ball.GetComponent<Collider2D>());
    EXPECT_FALSE(onBall.rigidbody);
    EXPECT_EQ(onBall.otherRigidbody.Get(), &rb);
    ASSERT_FALSE(onBall.contacts.empty());
    EXPECT_NEAR(onBall.contacts[0].normal.x, 0.0f, 1e-4f);
    EXPECT_NEAR(onBall.contacts[0].normal.y, 1.0f, 1e-4f);  // from the ground towards the ball
    EXPECT_NEAR(onBall.contacts[0].point.y, 0.0f, 0.02f);
    const Collision2D& onGround = groundLog.collisions.front();
    EXPECT_EQ(onGround.rigidbody.Get(), &rb);
    ASSERT_FALSE(onGround.contacts.empty());
    EXPECT_NEAR(onGround.contacts[0].normal.y, -1.0f, 1e-4f);
    EXPECT_TRUE(ballLog.collisions.back().contacts.empty());  // the exit
    EXPECT_EQ(physics.TouchingPairCount(), 0u);
}

TEST_F(Physics2DTest, FallingBodyLandsAndReportsTheImpactVelocity) {
    Ground();
    SceneObject& crate = Box("Crate", Vector3(0, 2.5f, 0));
    crate.AddComponent<Rigidbody2D>();
    auto& crateLog = crate.AddComponent<ContactLog2D>();
    PhysicsSteps(100);
    EXPECT_NEAR(crate.GetTransform().Position().y, 0.5f, 0.03f);
    ASSERT_FALSE(crateLog.events.empty());
    EXPECT_EQ(crateLog.Runs().front(), "enter Ground");
    // The fall takes about 0.64 s, or 32 of the 100 steps. A bounce in the time left would log an
    // exit and a second enter, giving more than two runs.
    EXPECT_EQ(crateLog.Runs().size(), 2u);                            // then only stays
    EXPECT_GT(crateLog.collisions.front().relativeVelocity.y, 5.0f);  // fell 2 m: about 6.3 m/s
}

TEST_F(Physics2DTest, TriggerBeginsStaysAndEndsWithoutBlocking) {
    SceneObject& zone = Box("Zone", Vector3(0, 0, 0), Vector2(2, 2), 0, true);
    auto& zoneLog = zone.AddComponent<ContactLog2D>();
    SceneObject& ball = Circle("Ball", Vector3(-3, 0, 0));
    auto& rb = ball.AddComponent<Rigidbody2D>();
    rb.gravityScale = 0;
    // At 5 units per second the ball moves 0.1 per step: from x = -3 it meets the zone at -1.5
    // after 15 steps and leaves at 1.5 after 45, so 60 steps cover the whole passage.
    rb.SetVelocity(Vector2(5, 0));
    auto& ballLog = ball.AddComponent<ContactLog2D>();

    PhysicsSteps(60);

    ASSERT_EQ(ballLog.Runs().size(), 3u);
    EXPECT_EQ(ballLog.Runs()[0], "trigger-enter Zone");
    // rfind with start 0 tests for a prefix. The number of stays is left open because rounding at
    // the zone's edges can shift it.
    EXPECT_EQ(ballLog.Runs()[1].rfind("trigger-stay Zone x", 0), 0u) << ballLog.Runs()[1];
    EXPECT_EQ(ballLog.Runs()[2], "trigger-exit Zone");
    EXPECT_TRUE(ballLog.OnePerStep());
    // Overlapping while the centre is within 1.5 of the zone's: about 30 steps at 0.1 per step.
    EXPECT_NEAR(static_cast<double>(ballLog.events.size()), 31.0, 2.0);
    ASSERT_EQ(zoneLog.Runs().size(), 3u);
    EXPECT_EQ(zoneLog.Runs()[0], "trigger-enter Ball");
    EXPECT_NEAR(rb.Velocity().x, 5.0f, 1e-4f);
}

TEST_F(Physics2DTest, KinematicBodyPushesButStaticAndKinematicDoNotTouch) {
    Ground();
    SceneObject& lift = Box("Lift", Vector3(0, 0, 0));  // overlaps the ground
    auto& liftBody = lift.AddComponent<Rigidbody2D>();
    liftBody.bodyType = RigidbodyType2D::Kinematic;
    auto& liftLog = lift.AddComponent<ContactLog2D>();
    PhysicsSteps(10);
    // The lift covers y -0.5..0.5 and the slab reaches up to 0, so they overlap the whole time
    // without a notification.
    EXPECT_TRUE(liftLog.events.empty());
    EXPECT_EQ(lift.GetTransform().Position(), Vector3::Zero);

    SceneObject& ball = Circle("Ball", Vector3(0, 2, 0));
    ball.AddComponent<Rigidbody2D>();
    auto& ballLog = ball.AddComponent<ContactLog2D>();
    PhysicsSteps(60);
    EXPECT_NEAR(ball.GetTransform().Position().y, 1.0f, 0.03f);  // resting on the lift
    ASSERT_FALSE(ballLog.collisions.empty());
    ASSERT_TRUE(ballLog.collisions.front().rigidbody);
    EXPECT_EQ(ballLog.collisions.front().rigidbody->bodyType, RigidbodyType2D::Kinematic);
    EXPECT_EQ(liftLog.Runs().front(), "enter Ball");
}

TEST_F(Physics2DTest, SpinningBodyTurnsAboutZAndKeepsItsTilt) {
    SceneObject& wheel = Circle("Wheel", Vector3(0, 0, 0));
    wheel.GetTransform().SetRotation(Quaternion::Euler(20, 0, 0));
    auto& rb = wheel.AddComponent<Rigidbody2D>();
    rb.gravityScale = 0;
    rb.angularDrag = 0;
    rb.SetAngularVelocity(90);
    PhysicsSteps(50);
    EXPECT_NEAR(rb.AngularVelocity(), 90.0f, 1e-3f);
    // The spin stands on the left, so it turns the tilted wheel about the world's z axis; the
    // reverse order would turn it about its own. 90 degrees per second for 50 steps is a quarter
    // turn.
    const Quaternion expected = Quaternion::AngleAxis(90, Vector3::Forward) * Quaternion::Euler(20, 0, 0);
    EXPECT_LT(Quaternion::Angle(wheel.GetTransform().Rotation(), expected), 0.1f);
}

TEST_F(Physics2DTest, ChildColliderMovesWithTheBodyAbove) {
    Ground();
    SceneObject& cart = SceneObject::Create("Cart");
    cart.GetTransform().SetPosition(Vector3(0, 3, 0));
    auto& rb = cart.AddComponent<Rigidbody2D>();
    SceneObject& wheel = Circle("Wheel", Vector3(1, 2.5f, 0));
    // Parenting keeps the world position, so the wheel hangs at (1, -0.5) from the cart. The cart
    // has no collider of its own, and the body lands on its child's.
    wheel.GetTransform().SetParent(&cart.GetTransform());
    auto& cartLog = cart.AddComponent<ContactLog2D>();
    PhysicsSteps(100);
    EXPECT_EQ(wheel.GetComponent<Collider2D>()->AttachedRigidbody(), &rb);
    EXPECT_NEAR(wheel.GetTransform().Position().y, 0.5f, 0.05f);
    ASSERT_FALSE(cartLog.events.empty());  // the body's object hears its child's contact
    EXPECT_EQ(cartLog.events.front().kind, "enter");
}

TEST_F(Physics2DTest, ReceiverMayDestroyTheOtherObjectDuringDelivery) {
    SceneObject& ground = Ground();
    auto& groundLog = ground.AddComponent<ContactLog2D>();
    for (int i = 0; i < 3; ++i) {
        // The balls stand two units apart with a diameter of 1, so they do not touch each other.
        // Falling from the same height they land together, so other notifications are outstanding
        // when the first ball is destroyed.
        SceneObject& ball = Circle("Ball", Vector3(static_cast<float>(i) * 2 - 2, 1, 0));
        ball.AddComponent<Rigidbody2D>();
        ball.AddComponent<ContactLog2D>();
    }
    groundLog.onEnter = [](const Collision2D& c) {
        if (Collider2D* other = c.collider.Get()) engine::DestroyImmediate(&other->GetSceneObject());
    };
    PhysicsSteps(60);
    EXPECT_EQ(SceneObject::Find("Ball"), nullptr);
    // A destroyed ball must leave neither a stay nor an exit behind.
    for (const Event& e : groundLog.events)
        EXPECT_EQ(e.kind, "enter");
    EXPECT_EQ(groundLog.events.size(), 3u);
    EXPECT_EQ(physics.TouchingPairCount(), 0u);
}

TEST_F(Physics2DTest, CollidersAndBodiesComeFromSceneFiles) {
    const engine::Json document = engine::Json::parse(R"({
      "objects": [
        { "name": "Pad", "layer": 2, "transform": { "position": [1, 1, 0] },
          "components": [ { "type": "BoxCollider2D", "size": [2, 0.5], "offset": [0, 1], "isTrigger": true } ] },
        { "name": "Coin", "transform": { "position": [5, 0, 0] },
          "components": [ { "type": "CircleCollider2D", "radius": 0.25 },
                          { "type": "Rigidbody2D", "bodyType": "Kinematic", "gravityScale": 0, "mass": 2 } ] }
      ] })");
    std::string error;
    ASSERT_TRUE(testsupport::BuildSceneDocument(document, error)) << error;
    // Pad's centre is (1, 1) plus the offset (0, 1), so it covers x 0..2 and y 1.75..2.25; the
    // object's own position, tested next, lies outside.
    EXPECT_EQ(Hit(Vector2(1.9f, 2.2f), LayerMask::Of(2)), "Pad");
    EXPECT_EQ(Hit(Vector2(1, 1)), "");
    EXPECT_EQ(Hit(Vector2(5.2f, 0)), "Coin");
    PhysicsSteps(10);
    SceneObject* coin = SceneObject::Find("Coin");
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->GetTransform().Position(), Vector3(5, 0, 0));
    const auto* coinBody = coin->GetComponent<Rigidbody2D>();
    ASSERT_NE(coinBody, nullptr);
    EXPECT_EQ(coinBody->bodyType, RigidbodyType2D::Kinematic);
}

}  // namespace physics2dtest
