/*
 * Checks 3D physics, from ray casts to body motion, notifications and scene loading, against
 * results that can be worked out by hand. Ray cast tables place shapes at known positions and
 * compare distance, point and normal; the body tests run the simulation in steps of 0.02 s and
 * compare positions and velocities with simple mechanics. Queries are static calls that need the
 * module the fixture adds before they can hit. Notifications are gathered by a log component and
 * read once the steps are done; a test that must act during delivery installs a hook in the log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"

using engine::BoxCollider;
using engine::CapsuleCollider;
using engine::Collider;
using engine::Collision;
using engine::ForceMode;
using engine::LayerMask;
using engine::Physics;
using engine::Quaternion;
using engine::QueryTriggerInteraction;
using engine::Rigidbody;
using engine::RigidbodyConstraints;
using engine::SceneObject;
using engine::SphereCollider;
using engine::Vector3;

namespace physicstest {

// Keeps every physics notification its object receives.
class ContactLog : public engine::Component {
public:
    std::vector<Collision> enters;
    std::vector<engine::Ref<Collider>> triggers;
    // Called from within delivery, after the collision has been stored, so the entry remains even
    // if the hook destroys the other object.
    std::function<void(const Collision&)> onEnter;

    void OnCollisionEnter(const Collision& collision) override {
        enters.push_back(collision);
        if (onEnter) onEnter(collision);
    }
    void OnTriggerEnter(Collider& other) override { triggers.emplace_back(&other); }
};

void ExpectNear(Vector3 actual, Vector3 expected, float tolerance, const std::string& what) {
    // Compares axis by axis, so the tolerance bounds a component's error and not the length of the
    // difference.
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

class PhysicsTest : public testsupport::EngineTest {
protected:
    PhysicsTest() : physics(engine.AddModule<Physics>()) {}

    // size holds full edge lengths: a unit box at z = 5 has its near face at 4.5. With no rigid
    // body added, the box stays static.
    static SceneObject& Box(const std::string& name, Vector3 position, Vector3 size = Vector3::One,
                            int layer = 0, bool trigger = false) {
        SceneObject& object = SceneObject::Create(name);
        object.GetTransform().SetPosition(position);
        object.SetLayer(layer);
        auto& box = object.AddComponent<BoxCollider>();
        box.size = size;
        box.isTrigger = trigger;
        return object;
    }

    // A 10 x 1 x 10 static slab whose top face lies at y = 0.
    static SceneObject& Ground() { return Box("Ground", Vector3(0, -0.5f, 0), Vector3(10, 1, 10)); }

    // A dynamic ball: a sphere collider of radius 0.5 and then a rigid body.
    static SceneObject& Ball(Vector3 position = Vector3::Zero) {
        SceneObject& object = SceneObject::Create("Ball");
        object.GetTransform().SetPosition(position);
        object.AddComponent<SphereCollider>();
        object.AddComponent<Rigidbody>();
        return object;
    }

    // Steps whole physics steps: one fixed step per frame.
    void PhysicsSteps(int steps) {
        for (int i = 0; i < steps; ++i)
            engine.Step(1.0 / 50.0);
    }

    Physics& physics;
};

// --- Ray casts ---

struct RayCase {
    const char* name;
    float maxDistance;
    LayerMask mask;
    QueryTriggerInteraction triggers;
    // Matters for UseGlobal alone. The first two cases set it against their explicit choice, which
    // shows that Collide and Ignore override it.
    bool globalHitsTriggers;
    const char* expected;  // name of the object hit, or "" for none
    float distance;
};

class RaycastFilterTest : public PhysicsTest, public testing::WithParamInterface<RayCase> {};

TEST_P(RaycastFilterTest, FindsTheNearestColliderThatPassesTheFilters) {
    // Along +z from the origin: a trigger at 3 (layer 0), a box at 5 (layer 0), a box at 10 (layer 3).
    Box("Trigger", Vector3(0, 0, 3), Vector3::One, 0, true);
    // The near faces lie at 2.5, 4.5 and 9.5, half an edge before the centres, and these are the
    // distances in the table.
    Box("Near", Vector3(0, 0, 5));
    Box("Far", Vector3(0, 0, 10), Vector3::One, 3);
    const RayCase& c = GetParam();
    Physics::SetQueriesHitTriggers(c.globalHitsTriggers);

    const auto hit = Physics::Raycast(Vector3::Zero, Vector3::Forward, c.maxDistance, c.mask, c.triggers);

    // The message is evaluated when the expectation fails, so the empty optional is not
    // dereferenced when the ray misses as expected.
    if (std::string(c.expected).empty()) {
        EXPECT_FALSE(hit.has_value()) << "hit " << hit->transform->Name();
        return;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->transform->Name(), c.expected);
    EXPECT_EQ(hit->collider->Name(), c.expected);
    EXPECT_FALSE(hit->rigidbody);
    EXPECT_NEAR(hit->distance, c.distance, 1e-5f);
    ExpectNear(hit->point, Vector3(0, 0, c.distance), 1e-5f, "point");
    ExpectNear(hit->normal, Vector3::Back, 1e-5f, "normal");
}

const LayerMask kAll = LayerMask::Everything();
// Clearing bit 0 leaves the layers other than 0, so both the trigger and the near box are skipped.
const LayerMask kNotZero{~1u};
constexpr float kInf = std::numeric_limits<float>::infinity();

// The near box begins at 4.5: a limit of 4.4 misses it, while exactly 4.5 hits, so the limit
// itself counts. A limit of 9.0 with layer 0 masked out stops short of the far box at 9.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, RaycastFilterTest,
    testing::Values(
        RayCase{"triggersCollide", kInf, kAll, QueryTriggerInteraction::Collide, false, "Trigger", 2.5f},
        RayCase{"triggersIgnored", kInf, kAll, QueryTriggerInteraction::Ignore, true, "Near", 4.5f},
        RayCase{"globalSettingHits", kInf, kAll, QueryTriggerInteraction::UseGlobal, true, "Trigger", 2.5f},
        RayCase{"globalSettingIgnores", kInf, kAll, QueryTriggerInteraction::UseGlobal, false, "Near", 4.5f},
        RayCase{"maskSkipsLayerZero", kInf, kNotZero, QueryTriggerInteraction::Collide, true, "Far", 9.5f},
        RayCase{"maskOfLayerThree", kInf, LayerMask::Of(3), QueryTriggerInteraction::Collide, true, "Far",
                9.5f},
        RayCase{"emptyMask", kInf, LayerMask{0}, QueryTriggerInteraction::Collide, true, "", 0},
        RayCase{"shortOfTheNearBox", 4.4f, kAll, QueryTriggerInteraction::Ignore, true, "", 0},
        RayCase{"maxDistanceIsInclusive", 4.5f, kAll, QueryTriggerInteraction::Ignore, true, "Near", 4.5f},
        RayCase{"shortOfTheFarBox", 9.0f, kNotZero, QueryTriggerInteraction::Ignore, true, "", 0},
        RayCase{"zeroLength", 0.0f, kAll, QueryTriggerInteraction::Collide, true, "", 0}),
    [](const testing::TestParamInfo<RayCase>& param) { return std::string(param.param.name); });

struct ShapeCase {
    const char* name;
    // Run after the target is in place, so it can set scale and rotation and then add the collider
    // to the finished transform.
    std::function<void(SceneObject&)> make;  // adds the collider to an object at (0, 0, 5)
    Vector3 origin;
    Vector3 direction;
    // Length along the ray in world units; a negative value marks a case that must miss, and its
    // normal is then ignored.
    float distance;
    Vector3 normal;
};

class RaycastShapeTest : public PhysicsTest, public testing::WithParamInterface<ShapeCase> {};

TEST_P(RaycastShapeTest, MeetsTheScaledTurnedShapeExactly) {
    const ShapeCase& c = GetParam();
    SceneObject& target = SceneObject::Create("Target");
    target.GetTransform().SetPosition(Vector3(0, 0, 5));
    c.make(target);

    // No step or sync comes between: a collider added a moment ago is already visible to the
    // query.
    const auto hit = Physics::Raycast(c.origin, c.direction);

    if (c.distance < 0) {
        EXPECT_FALSE(hit.has_value());
        return;
    }
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->distance, c.distance, 1e-4f);
    // The distance is in units of length, not in multiples of the vector given: Vector3(0, 0, 7)
    // must yield 4.5, not 4.5 / 7.
    ExpectNear(hit->point, c.origin + c.direction.Normalized() * c.distance, 1e-4f, "point");
    ExpectNear(hit->normal, c.normal, 1e-4f, "normal");
}

// A box turned by 30 degrees is met on its slanted face at 0.5 / cos 30, about 0.577, before its
// centre, so the distance is about 4.423.
const float kCos30 = std::cos(30.0f * engine::kDeg2Rad);

// A default capsule has radius 0.5 and height 2, so its upper cap is centred 0.5 above the middle.
// At x = 0.3 the cap stands sqrt(0.25 - 0.09) = 0.4 above that centre, at y = 0.9, so a ray from y
// = 5 travels 4.1 and the normal is (0.6, 0.8, 0). The rows with distance -1 are misses, among
// them rays that begin inside a shape.
INSTANTIATE_TEST_SUITE_P(
    Cases, RaycastShapeTest,
    testing::Values(ShapeCase{"sphereScaledByLargestAxis",
                              [](SceneObject& o) {
                                  // The largest axis scales the radius: 0.5 * 2 = 1, so the ray
                                  // meets the sphere at z = 4. Scaling by the z axis would give
                                  // 4.5.
                                  o.GetTransform().SetLocalScale(Vector3(1, 2, 1));
                                  o.AddComponent<SphereCollider>();
                              },
                              Vector3::Zero, Vector3::Forward, 4.0f, Vector3::Back},
                    ShapeCase{"sphereFromTheSide",
                              [](SceneObject& o) { o.AddComponent<SphereCollider>().radius = 1; },
                              Vector3(-5, 0, 5), Vector3(2, 0, 0), 4.0f, Vector3::Left},
                    ShapeCase{"unnormalisedDirection", [](SceneObject& o) { o.AddComponent<BoxCollider>(); },
                              Vector3::Zero, Vector3(0, 0, 7), 4.5f, Vector3::Back},
                    ShapeCase{"boxTurned30Degrees",
                              [](SceneObject& o) {
                                  o.GetTransform().SetRotation(Quaternion::Euler(0, 30, 0));
                                  o.AddComponent<BoxCollider>();
                              },
                              Vector3::Zero, Vector3::Forward, 5.0f - 0.5f / kCos30,
                              Quaternion::Euler(0, 30, 0) * Vector3::Back},
                    ShapeCase{"boxScaledAndOffCentre",
                              [](SceneObject& o) {
                                  // Both center and size are scaled: the centre moves by 0.5 * 4 =
                                  // 2 to z = 7 and the half depth becomes 2, which puts the near
                                  // face at z = 5.
                                  o.GetTransform().SetLocalScale(Vector3(2, 2, 4));
                                  o.AddComponent<BoxCollider>().center = Vector3(0, 0, 0.5f);
                              },
                              Vector3::Zero, Vector3::Forward, 5.0f, Vector3::Back},
                    ShapeCase{"boxUnderAScaledParentFromAbove",
                              [](SceneObject& o) {
                                  SceneObject& child = SceneObject::Create("Child");
                                  // With false the child keeps its local pose, so it sits at the
                                  // parent's position (0, 0, 5). The parent's y scale of 3 raises
                                  // the top to 1.5, giving 10 - 1.5 = 8.5 from above.
                                  child.GetTransform().SetParent(&o.GetTransform(), false);
                                  o.GetTransform().SetLocalScale(Vector3(1, 3, 1));
                                  child.AddComponent<BoxCollider>();
                              },
                              Vector3(0, 10, 5), Vector3::Down, 8.5f, Vector3::Up},
                    ShapeCase{"capsuleSide", [](SceneObject& o) { o.AddComponent<CapsuleCollider>(); },
                              Vector3::Zero, Vector3::Forward, 4.5f, Vector3::Back},
                    ShapeCase{"capsuleEnd", [](SceneObject& o) { o.AddComponent<CapsuleCollider>(); },
                              Vector3(0, 5, 5), Vector3::Down, 4.0f, Vector3::Up},
                    ShapeCase{"capsuleEndOffAxis", [](SceneObject& o) { o.AddComponent<CapsuleCollider>(); },
                              Vector3(0.3f, 5, 5), Vector3::Down, 4.0f + (0.5f - std::sqrt(0.25f - 0.09f)),
                              Vector3(0.3f, std::sqrt(0.25f - 0.09f), 0) / 0.5f},
                    ShapeCase{"capsuleAlongZ",
                              [](SceneObject& o) {
                                  auto& capsule = o.AddComponent<CapsuleCollider>();
                                  // Direction 2 is the z axis; the height of 4 includes the caps,
                                  // so the near end lies 2 before the centre, at z = 3.
                                  capsule.direction = 2;
                                  capsule.height = 4;
                              },
                              Vector3::Zero, Vector3::Forward, 3.0f, Vector3::Back},
                    ShapeCase{"capsuleShorterThanItsWidthIsASphere",
                              [](SceneObject& o) {
                                  auto& capsule = o.AddComponent<CapsuleCollider>();
                                  capsule.radius = 1;
                                  // The height is less than twice the radius, so no straight part
                                  // remains and the shape is a sphere of radius 1: its top is at y
                                  // = 1 and the distance from 5 is 4.
                                  capsule.height = 0.5f;
                              },
                              Vector3(0, 5, 5), Vector3::Down, 4.0f, Vector3::Up},
                    ShapeCase{"missesBeside", [](SceneObject& o) { o.AddComponent<BoxCollider>(); },
                              Vector3(0.6f, 0, 0), Vector3::Forward, -1, Vector3::Zero},
                    ShapeCase{"pointingAway", [](SceneObject& o) { o.AddComponent<SphereCollider>(); },
                              Vector3::Zero, Vector3::Back, -1, Vector3::Zero},
                    ShapeCase{"startingInsideTheBox", [](SceneObject& o) { o.AddComponent<BoxCollider>(); },
                              Vector3(0, 0, 5), Vector3::Forward, -1, Vector3::Zero},
                    ShapeCase{"startingInsideTheCapsule",
                              [](SceneObject& o) { o.AddComponent<CapsuleCollider>(); }, Vector3(0, 0.9f, 5),
                              Vector3::Up, -1, Vector3::Zero}),
    [](const testing::TestParamInfo<ShapeCase>& param) { return std::string(param.param.name); });

TEST_F(PhysicsTest, RayStartingInsideOneColliderHitsTheNextOne) {
    // The ray begins at the centre of this box, which covers -1..1, and must pass out of it
    // unreported.
    Box("Around", Vector3::Zero, Vector3(2, 2, 2));
    Box("Ahead", Vector3(0, 0, 5));
    const auto hit = Physics::Raycast(Vector3::Zero, Vector3::Forward);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->transform->Name(), "Ahead");
}

TEST_F(PhysicsTest, RayHitOnAChildColliderNamesTheBodyOwner) {
    SceneObject& body = SceneObject::Create("Body");
    auto& rb = body.AddComponent<Rigidbody>();
    rb.useGravity = false;
    SceneObject& part = Box("Part", Vector3(0, 0, 5), Vector3::One, 5);
    // Parenting keeps the part's world position at z = 5. The body's own object has no collider,
    // so the hit must come through the child.
    part.GetTransform().SetParent(&body.GetTransform());

    auto hit = Physics::Raycast(Vector3::Zero, Vector3::Forward);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider.Get(), part.GetComponent<BoxCollider>());
    EXPECT_EQ(hit->rigidbody.Get(), &rb);
    // The transform of a hit is that of the body's object, while collider still names the child.
    EXPECT_EQ(hit->transform.Get(), &body.GetTransform());
    EXPECT_EQ(part.GetComponent<BoxCollider>()->AttachedRigidbody(), &rb);

    // The child's own layer filters, not the body's.
    EXPECT_FALSE(Physics::Raycast(Vector3::Zero, Vector3::Forward, kInf, LayerMask{~(1u << 5)}).has_value());
}

TEST_F(PhysicsTest, QueriesSeeMovesFromTheNextFrameOrAfterSyncTransforms) {
    SceneObject& box = Box("Box", Vector3(0, 0, 5));
    ASSERT_NEAR(Physics::Raycast(Vector3::Zero, Vector3::Forward)->distance, 4.5f, 1e-5f);

    box.GetTransform().SetPosition(Vector3(0, 0, 8));
    Physics::SyncTransforms();
    EXPECT_NEAR(Physics::Raycast(Vector3::Zero, Vector3::Forward)->distance, 7.5f, 1e-5f);

    box.GetTransform().SetPosition(Vector3(0, 0, 3));
    Step();
    EXPECT_NEAR(Physics::Raycast(Vector3::Zero, Vector3::Forward)->distance, 2.5f, 1e-5f);
}

TEST_F(PhysicsTest, LayerChangesAndDisabledCollidersApplyToTheNextQuery) {
    SceneObject& box = Box("Box", Vector3(0, 0, 5));
    box.SetLayer(7);
    // The layer change is followed by a frame before the query, unlike the enable and active
    // switches below, which the next query sees at once.
    Step();
    EXPECT_FALSE(Physics::Raycast(Vector3::Zero, Vector3::Forward, kInf, LayerMask::Of(0)).has_value());
    EXPECT_TRUE(Physics::Raycast(Vector3::Zero, Vector3::Forward, kInf, LayerMask::Of(7)).has_value());

    box.GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast(Vector3::Zero, Vector3::Forward).has_value());
    box.GetComponent<BoxCollider>()->SetEnabled(true);
    EXPECT_TRUE(Physics::Raycast(Vector3::Zero, Vector3::Forward).has_value());
    box.SetActive(false);
    EXPECT_FALSE(Physics::Raycast(Vector3::Zero, Vector3::Forward).has_value());
}

TEST_F(PhysicsTest, ZeroDirectionWarnsAndMisses) {
    // The box lies where a ray falling back to the forward direction would hit it, so a miss shows
    // that no direction was made up.
    Box("Box", Vector3::Zero);
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 0, -5), Vector3::Zero).has_value());
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "the ray has no direction"), 1);
}

TEST(PhysicsWithoutModule, QueriesMissAndBodiesKeepTheirSettings) {
    engine::Engine engine;
    SceneObject& object = SceneObject::Create("Loose");
    object.AddComponent<BoxCollider>();
    auto& rb = object.AddComponent<Rigidbody>();
    rb.SetVelocity(Vector3(1, 2, 3));
    // Without the module nothing turns the impulse into motion: the velocity stays exactly as set
    // and ten frames do not move the object.
    rb.AddForce(Vector3(100, 0, 0), ForceMode::Impulse);
    engine.RunFrames(10);
    EXPECT_FALSE(Physics::Raycast(Vector3(0, 0, -5), Vector3::Forward).has_value());
    EXPECT_EQ(object.GetTransform().Position(), Vector3::Zero);
    EXPECT_EQ(rb.Velocity(), Vector3(1, 2, 3));
}

// --- Bodies ---

struct LandingCase {
    const char* name;
    std::function<void(SceneObject&)> shape;
    float restHeight;  // of the object's origin above the ground's top
};

class LandingTest : public PhysicsTest, public testing::WithParamInterface<LandingCase> {};

TEST_P(LandingTest, FallingBodyLandsAndBothObjectsHearTheBeginOnce) {
    SceneObject& ground = Ground();
    auto& groundLog = ground.AddComponent<ContactLog>();
    SceneObject& ball = SceneObject::Create("Ball");
    ball.GetTransform().SetPosition(Vector3(0, 2, 0));
    GetParam().shape(ball);
    auto& rb = ball.AddComponent<Rigidbody>();
    auto& ballLog = ball.AddComponent<ContactLog>();

    PhysicsSteps(150);  // 3 s: the fall takes about 0.6 s, the rest is lying still

    EXPECT_NEAR(ball.GetTransform().Position().y, GetParam().restHeight, 0.03f);
    EXPECT_NEAR(rb.Velocity().Magnitude(), 0.0f, 0.05f);
    // The contact lasts for more than two seconds after landing, yet an enter is reported once and
    // not per step.
    ASSERT_EQ(ballLog.enters.size(), 1u);
    ASSERT_EQ(groundLog.enters.size(), 1u);

    const Collision& onBall = ballLog.enters[0];
    // Seen from the ball, collider and transform belong to the ground, which has no body;
    // thisCollider below is the ball's own.
    EXPECT_EQ(onBall.collider.Get(), ground.GetComponent<BoxCollider>());
    EXPECT_FALSE(onBall.rigidbody);
    EXPECT_EQ(onBall.transform.Get(), &ground.GetTransform());
    ASSERT_FALSE(onBall.contacts.empty());
    ExpectNear(onBall.contacts[0].normal, Vector3::Up, 0.05f, "normal towards the ball");
    EXPECT_EQ(onBall.contacts[0].thisCollider.Get(), ball.GetComponent<Collider>());
    EXPECT_NEAR(onBall.contacts[0].point.y, 0.0f, 0.05f);
    // Fell about 1.5 m: about 5.4 m/s. The ground moves up towards the ball, seen from the ball.
    EXPECT_GT(onBall.relativeVelocity.y, 4.5f);

    const Collision& onGround = groundLog.enters[0];
    EXPECT_EQ(onGround.collider.Get(), ball.GetComponent<Collider>());
    EXPECT_EQ(onGround.rigidbody.Get(), &rb);
    EXPECT_EQ(onGround.transform.Get(), &ball.GetTransform());
    ASSERT_FALSE(onGround.contacts.empty());
    ExpectNear(onGround.contacts[0].normal, Vector3::Down, 0.05f, "normal towards the ground");
    // The mirror image of the ball's report: the relative velocity changes sign with the receiver,
    // as the normal does.
    EXPECT_LT(onGround.relativeVelocity.y, -4.5f);
    EXPECT_EQ(physics.TouchingPairCount(), 1u);
}

// The rest height is the half height after scaling: 0.5 * 0.4 = 0.2 for the scaled box. The lying
// capsule points along x, so its radius of 0.5 counts and not half its length.
INSTANTIATE_TEST_SUITE_P(
    Shapes, LandingTest,
    testing::Values(LandingCase{"sphere", [](SceneObject& o) { o.AddComponent<SphereCollider>(); }, 0.5f},
                    LandingCase{"box", [](SceneObject& o) { o.AddComponent<BoxCollider>(); }, 0.5f},
                    LandingCase{"scaledBox",
                                [](SceneObject& o) {
                                    o.GetTransform().SetLocalScale(Vector3(1, 0.4f, 1));
                                    o.AddComponent<BoxCollider>();
                                },
                                0.2f},
                    LandingCase{"capsuleLying",
                                [](SceneObject& o) { o.AddComponent<CapsuleCollider>().direction = 0; },
                                0.5f}),
    [](const testing::TestParamInfo<LandingCase>& param) { return std::string(param.param.name); });

TEST_F(PhysicsTest, RestingBodyLiftedByAHairDoesNotBeginAgain) {
    Ground();
    // Starts exactly one radius above the slab, so the first contact begins without a fall.
    SceneObject& ball = Ball(Vector3(0, 0.5f, 0));
    auto& ballLog = ball.AddComponent<ContactLog>();
    PhysicsSteps(25);
    ASSERT_EQ(ballLog.enters.size(), 1u);
    // Bullet keeps a sphere's contact point while the gap stays small; it settles back without a new
    // begin.
    ball.GetTransform().SetPosition(ball.GetTransform().Position() + Vector3(0, 0.005f, 0));
    PhysicsSteps(25);
    EXPECT_EQ(ballLog.enters.size(), 1u);
    // Lifted clear away, it begins anew when it lands.
    ball.GetTransform().SetPosition(Vector3(0, 1.5f, 0));
    PhysicsSteps(50);
    EXPECT_EQ(ballLog.enters.size(), 2u);
}

TEST_F(PhysicsTest, BodyFallsFreelyUnderGravityUntilItIsSwitchedOff) {
    SceneObject& ball = Ball(Vector3(0, 10, 0));
    auto& rb = *ball.GetComponent<Rigidbody>();
    PhysicsSteps(50);
    EXPECT_NEAR(rb.Velocity().y, -9.81f, 0.05f);
    // The wide tolerance covers stepwise integration: if velocity is updated before position, 50
    // steps give a fall of about 5.00 m in place of 4.905 m.
    EXPECT_NEAR(ball.GetTransform().Position().y, 10 - 0.5f * 9.81f, 0.15f);

    rb.useGravity = false;
    const float y = ball.GetTransform().Position().y;
    // Switching gravity off keeps the speed already gained, so 0.2 s more adds about 1.96 m at a
    // constant rate.
    PhysicsSteps(10);
    EXPECT_NEAR(rb.Velocity().y, -9.81f, 0.05f);
    EXPECT_NEAR(ball.GetTransform().Position().y, y - 9.81f * 0.2f, 0.02f);
}

struct FreezeCase {
    const char* name;
    RigidbodyConstraints constraints;
    bool xMoves;
    bool yMoves;
    bool turns;
};

class FreezeTest : public PhysicsTest, public testing::WithParamInterface<FreezeCase> {};

TEST_P(FreezeTest, FrozenAxesStopWhileTheOthersGoOn) {
    SceneObject& ball = Ball(Vector3(0, 10, 0));
    auto& rb = *ball.GetComponent<Rigidbody>();
    rb.SetVelocity(Vector3(2, 0, 0));
    rb.SetAngularVelocity(Vector3(0, 0, 3));
    // Lets the ball gather motion on the tested axes first, so that freezing has to stop something
    // and not just prevent it.
    PhysicsSteps(10);

    rb.constraints = GetParam().constraints;
    // One step for the new constraints to take hold before the reference pose is read.
    PhysicsSteps(1);
    const Vector3 before = ball.GetTransform().Position();
    const Quaternion turnBefore = ball.GetTransform().Rotation();
    PhysicsSteps(25);
    const Vector3 after = ball.GetTransform().Position();

    // In 0.5 s a free ball moves about 1 m along x, falls over 2 m and turns up to about 86
    // degrees, well beyond the thresholds; a frozen axis stays below them. Comparing the outcome
    // with the flag checks both moving and standing still in one line.
    EXPECT_EQ(std::fabs(after.x - before.x) > 0.5f, GetParam().xMoves);
    EXPECT_EQ(std::fabs(after.y - before.y) > 0.5f, GetParam().yMoves);
    EXPECT_EQ(Quaternion::Angle(turnBefore, ball.GetTransform().Rotation()) > 5.0f, GetParam().turns);
    if (!GetParam().yMoves) {
        // Exact, because a frozen axis must hold no velocity; gravity must not build up speed on
        // it unseen.
        EXPECT_EQ(rb.Velocity().y, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FreezeTest,
    testing::Values(FreezeCase{"none", RigidbodyConstraints::None, true, true, true},
                    FreezeCase{"positionY", RigidbodyConstraints::FreezePositionY, true, false, true},
                    FreezeCase{"position", RigidbodyConstraints::FreezePosition, false, false, true},
                    FreezeCase{"rotation", RigidbodyConstraints::FreezeRotation, true, true, false},
                    FreezeCase{"all", RigidbodyConstraints::FreezeAll, false, false, false}),
    [](const testing::TestParamInfo<FreezeCase>& param) { return std::string(param.param.name); });

struct ForceCase {
    const char* name;
    ForceMode mode;
    float immediate;  // velocity along x right after the call
    float afterStep;  // and after one physics step
    float later;      // and after one more
};

class ForceModeTest : public PhysicsTest, public testing::WithParamInterface<ForceCase> {};

TEST_P(ForceModeTest, EachModeChangesTheVelocityAsDocumented) {
    SceneObject& ball = Ball();
    auto& rb = *ball.GetComponent<Rigidbody>();
    rb.mass = 2;
    rb.useGravity = false;
    rb.angularDrag = 0;
    PhysicsSteps(1);

    // Force gives 10 / 2 * 0.02 = 0.1 and Acceleration 10 * 0.02 = 0.2, since it leaves out the
    // mass. Impulse gives 10 / 2 = 5 and VelocityChange 10, both at once.
    rb.AddForce(Vector3(10, 0, 0), GetParam().mode);
    EXPECT_NEAR(rb.Velocity().x, GetParam().immediate, 1e-4f);
    PhysicsSteps(1);
    EXPECT_NEAR(rb.Velocity().x, GetParam().afterStep, 1e-4f);
    // The second step shows that a force acts for one step and is not carried over, and that the
    // immediate modes are not applied twice.
    PhysicsSteps(1);
    EXPECT_NEAR(rb.Velocity().x, GetParam().later, 1e-4f);
}

// Mass 2, vector 10 along x, fixed step 0.02 s.
INSTANTIATE_TEST_SUITE_P(Cases, ForceModeTest,
                         testing::Values(ForceCase{"force", ForceMode::Force, 0, 0.1f, 0.1f},
                                         ForceCase{"acceleration", ForceMode::Acceleration, 0, 0.2f, 0.2f},
                                         ForceCase{"impulse", ForceMode::Impulse, 5, 5, 5},
                                         ForceCase{"velocityChange", ForceMode::VelocityChange, 10, 10, 10}),
                         [](const testing::TestParamInfo<ForceCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(PhysicsTest, ForceAddedDuringAFrameActsAtTheNextStepOnly) {
    SceneObject& pot = SceneObject::Create("Pot");
    pot.AddComponent<BoxCollider>();
    auto& rb = pot.AddComponent<Rigidbody>();
    rb.useGravity = false;
    Step();
    rb.AddForce(Vector3(-25, 10, 10));
    // A force is held until the step, so the velocity does not change at the call.
    EXPECT_EQ(rb.Velocity(), Vector3::Zero);
    PhysicsSteps(3);
    // With mass 1, one step gives (-0.5, 0.2, 0.2). Were the force kept, three steps would give
    // three times as much.
    ExpectNear(rb.Velocity(), Vector3(-25, 10, 10) * 0.02f, 1e-4f, "one step of force");
}

TEST_F(PhysicsTest, KinematicBodyFollowsItsTransformAndIgnoresForces) {
    SceneObject& platform = Box("Platform", Vector3(0, 0, 0));
    auto& rb = platform.AddComponent<Rigidbody>();
    rb.isKinematic = true;
    // VelocityChange acts at once on a dynamic body, so an unmoved platform is strong proof that a
    // kinematic one ignores forces.
    rb.AddForce(Vector3(0, 100, 0), ForceMode::VelocityChange);
    PhysicsSteps(20);
    EXPECT_EQ(platform.GetTransform().Position(), Vector3::Zero);

    platform.GetTransform().SetPosition(Vector3(0, 0, 5));
    PhysicsSteps(1);
    const auto hit = Physics::Raycast(Vector3::Zero, Vector3::Forward);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->distance, 4.5f, 1e-5f);

    rb.MovePosition(Vector3(0, 0, 8));
    // MovePosition sets a target; the transform follows at the next step.
    EXPECT_EQ(platform.GetTransform().Position(), Vector3(0, 0, 5));
    PhysicsSteps(1);
    EXPECT_EQ(platform.GetTransform().Position(), Vector3(0, 0, 8));
}

TEST_F(PhysicsTest, ContactWithAKinematicBodyIsReportedWithItsFlag) {
    SceneObject& platform = Box("Platform", Vector3(0, -0.5f, 0), Vector3(4, 1, 4));
    auto& platformBody = platform.AddComponent<Rigidbody>();
    platformBody.isKinematic = true;
    auto& platformLog = platform.AddComponent<ContactLog>();
    SceneObject& ball = Ball(Vector3(0, 2, 0));
    auto& ballBody = *ball.GetComponent<Rigidbody>();
    auto& ballLog = ball.AddComponent<ContactLog>();

    PhysicsSteps(100);

    EXPECT_EQ(platform.GetTransform().Position(), Vector3(0, -0.5f, 0));
    EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.03f);
    ASSERT_EQ(ballLog.enters.size(), 1u);
    // The reference leads to the component itself, so isKinematic is read from the live body. The
    // assert must come first, as it also rules out null.
    const Rigidbody* platformSeen = ballLog.enters[0].rigidbody.Get();
    ASSERT_EQ(platformSeen, &platformBody);
    EXPECT_TRUE(platformSeen->isKinematic);
    ASSERT_EQ(platformLog.enters.size(), 1u);
    const Rigidbody* ballSeen = platformLog.enters[0].rigidbody.Get();
    ASSERT_EQ(ballSeen, &ballBody);
    EXPECT_FALSE(ballSeen->isKinematic);
}

TEST_F(PhysicsTest, KinematicAndStaticCollidersDoNotCollide) {
    SceneObject& ground = Ground();
    auto& groundLog = ground.AddComponent<ContactLog>();
    // The block reaches from y = -0.5 to 0.5 and so sinks halfway into the slab, yet neither side
    // may report it.
    SceneObject& block = Box("Block", Vector3(0, 0, 0));
    block.AddComponent<Rigidbody>().isKinematic = true;
    auto& blockLog = block.AddComponent<ContactLog>();
    PhysicsSteps(20);
    EXPECT_TRUE(groundLog.enters.empty());
    EXPECT_TRUE(blockLog.enters.empty());
    EXPECT_EQ(physics.TouchingPairCount(), 0u);
}

TEST_F(PhysicsTest, KinematicMovePushesADynamicBodyAside) {
    SceneObject& pusher = Box("Pusher", Vector3(-2, 0.5f, 0));
    auto& rb = pusher.AddComponent<Rigidbody>();
    rb.isKinematic = true;
    rb.useGravity = false;
    SceneObject& crate = Box("Crate", Vector3(0, 0.5f, 0));
    auto& crateBody = crate.AddComponent<Rigidbody>();
    crateBody.useGravity = false;
    auto& crateLog = crate.AddComponent<ContactLog>();
    for (int i = 1; i <= 50; ++i) {
        // Moves 0.04 per step, 2 m/s, and computes the target from i so that rounding does not add
        // up. The pusher's front starts at -1.5 and meets the crate's side at -0.5 after 25 steps;
        // at the end it stands at 0.5, so the crate must have been pushed.
        rb.MovePosition(Vector3(-2 + 0.04f * static_cast<float>(i), 0.5f, 0));
        PhysicsSteps(1);
    }
    EXPECT_GT(crate.GetTransform().Position().x, 0.4f);
    ASSERT_FALSE(crateLog.enters.empty());
    const Rigidbody* pusherSeen = crateLog.enters[0].rigidbody.Get();
    ASSERT_EQ(pusherSeen, &rb);
    EXPECT_TRUE(pusherSeen->isKinematic);
}

TEST_F(PhysicsTest, BodyJumpsWhereCodePutsItsTransform) {
    SceneObject& ball = Ball();
    auto& rb = *ball.GetComponent<Rigidbody>();
    rb.useGravity = false;
    rb.SetVelocity(Vector3(1, 0, 0));
    PhysicsSteps(5);
    ball.GetTransform().SetPosition(Vector3(0, 0, 20));
    PhysicsSteps(1);
    // From the new place the ball goes on at 1 m/s for one step, 0.02 m. The jump of 20 m must not
    // be taken for motion and turned into speed.
    ExpectNear(ball.GetTransform().Position(), Vector3(0.02f, 0, 20), 1e-4f,
               "moved on from where it was put");
    ExpectNear(rb.Velocity(), Vector3(1, 0, 0), 1e-4f, "velocity kept");
}

TEST_F(PhysicsTest, ChildColliderMovesWithItsBody) {
    SceneObject& body = SceneObject::Create("Body");
    body.GetTransform().SetPosition(Vector3(0, 5, 0));
    auto& rb = body.AddComponent<Rigidbody>();
    rb.useGravity = false;
    SceneObject& arm = Box("Arm", Vector3(2, 5, 0));
    arm.GetTransform().SetParent(&body.GetTransform());
    rb.SetVelocity(Vector3(0, 0, 1));
    PhysicsSteps(50);
    ExpectNear(arm.GetTransform().Position(), Vector3(2, 5, 1), 1e-3f, "arm");
    // After 1 s the arm's underside is at y = 4.5, so an upward ray from y = 0 at the new z shows
    // that the collider moved along with the transform.
    const auto hit = Physics::Raycast(Vector3(2, 0, 1), Vector3::Up);
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
    EXPECT_EQ(hit->transform.Get(), &body.GetTransform());
}

TEST_F(PhysicsTest, RemovingTheBodyLeavesItsCollidersStatic) {
    Ground();
    SceneObject& ball = Ball(Vector3(0, 3, 0));
    auto& sphere = *ball.GetComponent<SphereCollider>();
    auto& rb = *ball.GetComponent<Rigidbody>();
    PhysicsSteps(10);
    rb.SetEnabled(false);
    // Read after the body is disabled; the later comparison is exact, so even a slight further
    // fall would fail the test.
    const Vector3 where = ball.GetTransform().Position();
    PhysicsSteps(50);
    EXPECT_EQ(ball.GetTransform().Position(), where);
    // The collider outlives its body in the simulation: it has lost the link but still stops rays.
    EXPECT_EQ(sphere.AttachedRigidbody(), nullptr);
    const auto hit = Physics::Raycast(Vector3(0, 10, 0), Vector3::Down);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->collider.Get(), &sphere);
}

// --- Triggers ---

TEST_F(PhysicsTest, BodyPassesThroughATriggerAndBothHearItOnce) {
    Ground();
    SceneObject& zone = Box("Zone", Vector3(0, 2, 0), Vector3(2, 0.5f, 2), 0, true);
    auto& zoneLog = zone.AddComponent<ContactLog>();
    SceneObject& ball = Ball(Vector3(0, 4, 0));
    auto& sphere = *ball.GetComponent<SphereCollider>();
    auto& ballLog = ball.AddComponent<ContactLog>();

    PhysicsSteps(150);

    EXPECT_NEAR(ball.GetTransform().Position().y, 0.5f, 0.03f);  // fell through onto the ground
    ASSERT_EQ(zoneLog.triggers.size(), 1u);
    EXPECT_EQ(zoneLog.triggers[0].Get(), &sphere);
    ASSERT_EQ(ballLog.triggers.size(), 1u);
    EXPECT_EQ(ballLog.triggers[0].Get(), zone.GetComponent<Collider>());
    // The two kinds of notification stay apart: the zone is reported as a trigger and the ground
    // as a collision.
    EXPECT_TRUE(zoneLog.enters.empty());
    EXPECT_EQ(ballLog.enters.size(), 1u);  // the ground
}

TEST_F(PhysicsTest, TriggerOnABodyMovesWithItAndIgnoresItsOwnColliders) {
    SceneObject& wall = Box("Wall", Vector3(5, 0, 0), Vector3(1, 4, 4));
    auto& wallLog = wall.AddComponent<ContactLog>();
    SceneObject& cart = SceneObject::Create("Cart");
    cart.AddComponent<BoxCollider>();
    auto& rb = cart.AddComponent<Rigidbody>();
    rb.useGravity = false;
    auto& cartLog = cart.AddComponent<ContactLog>();
    // The sensor covers x 0.5..1.5 and meets the cart's own box at 0.5; a report of that contact
    // would make its log longer than one.
    SceneObject& sensor = Box("Sensor", Vector3(1, 0, 0), Vector3(1, 1, 1), 0, true);
    sensor.GetTransform().SetParent(&cart.GetTransform());
    auto& sensorLog = sensor.AddComponent<ContactLog>();
    rb.SetVelocity(Vector3(2, 0, 0));

    PhysicsSteps(90);  // the sensor reaches the wall after 1.5 s, the cart itself would after 2 s

    ASSERT_EQ(sensorLog.triggers.size(), 1u);
    EXPECT_EQ(sensorLog.triggers[0].Get(), wall.GetComponent<Collider>());
    ASSERT_EQ(wallLog.triggers.size(), 1u);
    // The wall is told of the sensor, the collider it touches, and not of the cart that carries
    // it.
    EXPECT_EQ(wallLog.triggers[0].Get(), sensor.GetComponent<Collider>());
    // The body's object hears its child trigger too; its own box has not reached the wall.
    ASSERT_EQ(cartLog.triggers.size(), 1u);
    EXPECT_EQ(cartLog.triggers[0].Get(), wall.GetComponent<Collider>());
    EXPECT_TRUE(cartLog.enters.empty());
    EXPECT_TRUE(wallLog.enters.empty());
}

// --- Delivery ---

TEST_F(PhysicsTest, ReceiverMayDestroyTheOtherObjectDuringDelivery) {
    SceneObject& ground = Ground();
    auto& groundLog = ground.AddComponent<ContactLog>();
    for (int i = 0; i < 3; ++i)
        Ball(Vector3(static_cast<float>(i) * 2 - 2, 1, 0)).AddComponent<ContactLog>();
    // Runs while notifications are still being delivered. The balls start at one height and land
    // in the same step, so the first destruction happens with the others' reports outstanding.
    groundLog.onEnter = [](const Collision& c) {
        if (Collider* other = c.collider.Get()) engine::DestroyImmediate(&other->GetSceneObject());
    };
    PhysicsSteps(60);
    EXPECT_EQ(groundLog.enters.size(), 3u);
    EXPECT_EQ(SceneObject::Find("Ball"), nullptr);
    // Destroyed balls must also leave the set of touching pairs, though no ball moved away.
    EXPECT_EQ(physics.TouchingPairCount(), 0u);
}

TEST_F(PhysicsTest, DisabledComponentsStillHearCollisions) {
    Ground();
    SceneObject& ball = Ball(Vector3(0, 1, 0));
    auto& ballLog = ball.AddComponent<ContactLog>();
    // Disabling a component does not cut it off from collision callbacks, unlike a disabled
    // collider, which queries no longer find.
    ballLog.SetEnabled(false);
    PhysicsSteps(50);
    EXPECT_EQ(ballLog.enters.size(), 1u);
}

TEST(PhysicsModule, AdoptsCollidersEnabledBeforeItWasAdded) {
    engine::Engine engine;
    SceneObject& box = SceneObject::Create("Box");
    box.GetTransform().SetPosition(Vector3(0, 0, 5));
    box.AddComponent<BoxCollider>();
    // The collider exists before the module does, so adding the module has to take it in; the
    // query follows with no frame between.
    engine.AddModule<Physics>();
    const auto hit = Physics::Raycast(Vector3::Zero, Vector3::Forward);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->transform.Get(), &box.GetTransform());
}

// --- Content ---

TEST_F(PhysicsTest, CollidersAndBodiesComeFromSceneFiles) {
    const engine::Json document = engine::Json::parse(R"({
      "objects": [
        { "name": "Floor", "layer": 4, "transform": { "position": [0, 0, 5] },
          "components": [ { "type": "BoxCollider", "size": [3, 1, 1], "center": [0, 0, -0.5] } ] },
        { "name": "Pot",
          "components": [ { "type": "SphereCollider", "radius": 0.25, "isTrigger": true },
                          { "type": "Rigidbody", "mass": 3, "useGravity": false, "isKinematic": true,
                            "constraints": ["FreezePositionY", "FreezeRotation"] } ] },
        { "name": "Pillar",
          "components": [ { "type": "CapsuleCollider", "radius": 0.2, "height": 3, "direction": 2 },
                          { "type": "Rigidbody", "constraints": "FreezeAll" } ] }
      ] })");
    std::string error;
    ASSERT_TRUE(testsupport::BuildSceneDocument(document, error)) << error;

    // The second argument is a null pointer that carries a type and nothing else: decltype reads
    // it and the pointer is not followed. A missing object gives nullptr just as a missing
    // component does.
    const auto componentOf = [](const char* object, auto* typed) {
        SceneObject* found = SceneObject::Find(object);
        return found != nullptr ? found->GetComponent<std::remove_pointer_t<decltype(typed)>>() : nullptr;
    };
    const auto* floor = componentOf("Floor", static_cast<BoxCollider*>(nullptr));
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->size, Vector3(3, 1, 1));
    // The mask names the floor's layer. The floor's shape is centred at 5 - 0.5 = 4.5 and reaches
    // back by half its depth to z = 4.
    const auto hit = Physics::Raycast(Vector3::Zero, Vector3::Forward, kInf, LayerMask::Of(4));
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->distance, 4.0f, 1e-5f);

    const auto* pot = componentOf("Pot", static_cast<Rigidbody*>(nullptr));
    const auto* potShape = componentOf("Pot", static_cast<SphereCollider*>(nullptr));
    const auto* pillar = componentOf("Pillar", static_cast<Rigidbody*>(nullptr));
    const auto* pillarShape = componentOf("Pillar", static_cast<CapsuleCollider*>(nullptr));
    ASSERT_TRUE(pot != nullptr && potShape != nullptr && pillar != nullptr && pillarShape != nullptr);
    EXPECT_EQ(pot->mass, 3.0f);
    EXPECT_FALSE(pot->useGravity);
    EXPECT_TRUE(pot->isKinematic);
    // A list of names is combined into one value, whereas Pillar gives a single name as plain
    // text; both forms are accepted.
    EXPECT_EQ(pot->constraints, RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation);
    EXPECT_TRUE(potShape->isTrigger);
    EXPECT_EQ(pillar->constraints, RigidbodyConstraints::FreezeAll);
    EXPECT_EQ(pillarShape->direction, 2);
}

TEST_F(PhysicsTest, UnknownConstraintNameIsRefusedWithTheKnownNames) {
    const engine::Json document = engine::Json::parse(R"({
      "objects": [ { "name": "Pot", "components": [ { "type": "Rigidbody", "constraints": ["FreezeUp"] } ] } ] })");
    std::string error;
    // The build fails on an unknown name, and the message both quotes it and lists known ones.
    EXPECT_FALSE(testsupport::BuildSceneDocument(document, error));
    EXPECT_NE(error.find("\"FreezeUp\" is not a rigid body constraint"), std::string::npos) << error;
    EXPECT_NE(error.find("FreezePositionY"), std::string::npos) << error;
}

}  // namespace physicstest
