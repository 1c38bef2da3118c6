/*
 * Simulates 2D rigid bodies and colliders by mirroring them as Box2D bodies and fixtures, and
 * answers point queries against that mirror. Components join through Add and get a slot record.
 * Colliders are only queued there, and Sync later finds their body, builds fixtures, applies
 * settings and mass, and pushes transform poses. A fixed step runs Sync, advances Box2D, writes
 * poses back and then delivers contact callbacks. In between, BeginContact and EndContact maintain
 * the list of touching pairs that delivery reads. The static functions at the end act on the
 * current module and fall back to defaults when there is none.
 */
#include "engine/physics/Physics2D.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld2D.h"
#include "engine/physics/PhysicsWorldCommon.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

// Set by the module's constructor, so the most recently built module is the current one; cleared
// when that same module is destroyed.
Physics2D* g_current2D = nullptr;

constexpr float kMinHalfSize = 0.005f;  // Box2D needs polygons wider than its linear slop
constexpr float kMinRadius = 0.001f;
// Lower bound used by ApplyMass, so a mass of zero or less still leaves a dynamic body with a
// positive mass to divide by.
constexpr float kMinMass = 1.0e-4f;
// Children on other objects than their body's are rebuilt only when they moved by more than this.
constexpr float kChildPoseTolerance2D = 1.0e-5f;

}  // namespace

namespace detail {
namespace {

// Takes the direction the rotated x axis has in the x-y plane, so the result lies in [-pi, pi]. A
// turn of 90 degrees about z maps right to (0, 1) and gives atan2(1, 0), about 1.571.
float AngleOf(Quaternion rotation) {
    const Vector3 right = rotation * Vector3::Right;
    return std::atan2(right.y, right.x);
}

// Only centre and angle get the tolerance, because they may be computed from world poses and carry
// rounding noise. Sizes come straight from component values and scale, so they must match exactly.
bool SameKey(const Shape2DKey& a, const Shape2DKey& b, float tolerance) {
    return a.shape == b.shape && a.isTrigger == b.isTrigger &&
           std::fabs(a.center.x - b.center.x) <= tolerance &&
           std::fabs(a.center.y - b.center.y) <= tolerance && std::fabs(a.angle - b.angle) <= tolerance &&
           a.halfSize.x == b.halfSize.x && a.halfSize.y == b.halfSize.y && a.radius == b.radius;
}

// The pointer was stored by BuildFixture. Slots are held through unique_ptr, so their addresses
// stay valid when the collider vector grows or is reordered.
Collider2DSlot* SlotOf(b2Fixture* fixture) {
    return reinterpret_cast<Collider2DSlot*>(fixture->GetUserData().pointer);
}

Vector2 ToVector(const b2Vec2& v) {
    return {v.x, v.y};
}

b2BodyType ToBox2D(RigidbodyType2D type) {
    switch (type) {
        case RigidbodyType2D::Dynamic:
            return b2_dynamicBody;
        case RigidbodyType2D::Kinematic:
            return b2_kinematicBody;
        case RigidbodyType2D::Static:
            return b2_staticBody;
    }
    return b2_dynamicBody;
}

// Collects the best collider under one point. Box2D reports fixtures whose bounds overlap the
// query box, in no useful order, so the callback returns true to see each of them and keeps a
// running winner.
struct PointQuery final : b2QueryCallback {
    b2Vec2 point;
    LayerMask mask;
    bool hitTriggers = true;
    const Collider2DSlot* best = nullptr;

    bool ReportFixture(b2Fixture* fixture) override {
        const Collider2DSlot* slot = SlotOf(fixture);
        if (slot == nullptr || !mask.Contains(slot->layer)) return true;
        if (fixture->IsSensor() && !hitTriggers) return true;
        // Overlapping bounds are not enough: a point near the corner of a circle's bounding box is
        // outside the circle.
        if (!fixture->TestPoint(point)) return true;
        // Lowest z wins, and equal z falls back to the lower creation index, so the answer does
        // not depend on Box2D's tree order. With z values 2, 1 and 1, the earlier made of the last
        // two is chosen.
        if (best == nullptr || slot->z < best->z ||
            (slot->z == best->z && slot->collider->CreationIndex() < best->collider->CreationIndex())) {
            best = slot;
        }
        return true;
    }
};

}  // namespace

PhysicsWorld2D::PhysicsWorld2D() {
    world = std::make_unique<b2World>(b2Vec2(gravity.x, gravity.y));
    world->SetContactListener(this);
}

PhysicsWorld2D::~PhysicsWorld2D() {
    // Box2D frees its bodies and fixtures with the world; only the components' links are cut here.
    world->SetContactListener(nullptr);
    for (auto& slot : colliders)
        slot->collider->slot_ = nullptr;
    for (auto& body : bodies)
        body->rigidbody->slot_ = nullptr;
    // Pairs hold raw contact pointers that die with the world, so they are dropped first.
    pairs.clear();
    world.reset();
}

// Only records the collider; its fixture is built by the next Sync, once its body can be looked
// up. A collider that already has a slot is ignored.
void PhysicsWorld2D::Add(Collider2D& collider) {
    if (collider.slot_ != nullptr) return;
    auto slot = std::make_unique<Collider2DSlot>();
    slot->collider = &collider;
    slot->id = nextId++;
    collider.slot_ = slot.get();
    colliders.push_back(std::move(slot));
    topologyDirty = true;
    syncNeeded = true;
}

void PhysicsWorld2D::Remove(Collider2D& collider) {
    Collider2DSlot* slot = collider.slot_;
    if (slot == nullptr) return;
    // Must come before the slot is freed, because the fixture's user data and the body's collider
    // list both point at it.
    Detach(*slot);
    collider.slot_ = nullptr;
    auto it =
        std::find_if(colliders.begin(), colliders.end(), [slot](const auto& s) { return s.get() == slot; });
    if (it != colliders.end()) {
        // Swap and pop avoids shifting the vector but changes its order: removing B from A, B, C,
        // D leaves A, D, C. The slot is freed by the pop.
        std::swap(*it, colliders.back());
        colliders.pop_back();
    }
    syncNeeded = true;
}

// The Box2D body is created at once from the transform and the component's stored velocities,
// while colliders move over to it at the next Sync. The dynamic type is provisional: settingsKnown
// starts false, so ApplySettings sets the real one.
void PhysicsWorld2D::Add(Rigidbody2D& rigidbody) {
    if (rigidbody.slot_ != nullptr) return;
    auto slot = std::make_unique<Body2DSlot>();
    slot->rigidbody = &rigidbody;
    const Transform& t = rigidbody.GetTransform();
    slot->position = t.Position();
    slot->rotation = t.Rotation();
    slot->angle = AngleOf(slot->rotation);
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(slot->position.x, slot->position.y);
    def.angle = slot->angle;
    def.linearVelocity.Set(rigidbody.velocity_.x, rigidbody.velocity_.y);
    // The component stores degrees per second and Box2D takes radians: 180 becomes about 3.142.
    def.angularVelocity = rigidbody.angularVelocity_ * kDeg2Rad;
    // Bodies never sleep: a small scene costs little awake, and nothing has to wake them.
    def.allowSleep = false;
    slot->body = world->CreateBody(&def);
    rigidbody.slot_ = slot.get();
    bodies.push_back(std::move(slot));
    topologyDirty = true;
    syncNeeded = true;
}

void PhysicsWorld2D::Remove(Rigidbody2D& rigidbody) {
    Body2DSlot* body = rigidbody.slot_;
    if (body == nullptr) return;
    // Velocities are saved in the component before the body goes, so adding it again resumes the
    // same motion.
    rigidbody.velocity_ = ToVector(body->body->GetLinearVelocity());
    rigidbody.angularVelocity_ = body->body->GetAngularVelocity() * kRad2Deg;
    // Iterates over a copy, because Detach erases each slot from body->colliders.
    const std::vector<Collider2DSlot*> attached = body->colliders;
    for (Collider2DSlot* slot : attached)
        Detach(*slot);
    world->DestroyBody(body->body);
    rigidbody.slot_ = nullptr;
    auto it = std::find_if(bodies.begin(), bodies.end(), [body](const auto& b) { return b.get() == body; });
    if (it != bodies.end()) {
        std::swap(*it, bodies.back());
        bodies.pop_back();
    }
    // The detached colliders now have no fixture. The refresh attaches each to a body further up
    // its hierarchy, or gives it a static body of its own.
    topologyDirty = true;
    syncNeeded = true;
}

// Walks from the collider's object towards the root and takes the first rigid body that is in the
// world, so the nearest one wins. Bodies without a slot are passed over. Null means the collider
// is static.
Body2DSlot* PhysicsWorld2D::FindBody(const Collider2D& collider) const {
    for (const Transform* t = &collider.GetTransform(); t != nullptr; t = t->Parent()) {
        for (Rigidbody2D* rb : t->GetSceneObject().GetComponents<Rigidbody2D>()) {
            if (rb->slot_ != nullptr) return rb->slot_;
        }
    }
    return nullptr;
}

void PhysicsWorld2D::RefreshTopology() {
    topologyDirty = false;
    for (auto& owned : colliders) {
        Collider2DSlot& slot = *owned;
        Body2DSlot* wanted = FindBody(*slot.collider);
        slot.parentSeen = slot.collider->GetTransform().Parent();
        // A collider that keeps its body also keeps its fixture, and with it the contacts. Newly
        // added slots have no fixture, so they fall through and get attached.
        if (slot.fixture != nullptr && slot.body == wanted) continue;
        Detach(slot);
        Attach(slot, wanted);
    }
}

// Expects a detached slot. Without a rigid body, the collider gets a private static body at its
// transform; otherwise it joins the body's list. The body link is set first because KeyFor and
// BuildFixture both depend on it.
void PhysicsWorld2D::Attach(Collider2DSlot& slot, Body2DSlot* body) {
    slot.body = body;
    if (body == nullptr) {
        const Transform& t = slot.collider->GetTransform();
        slot.position = t.Position();
        slot.rotation = t.Rotation();
        b2BodyDef def;
        def.type = b2_staticBody;
        def.position.Set(slot.position.x, slot.position.y);
        def.angle = AngleOf(slot.rotation);
        slot.ownBody = world->CreateBody(&def);
    } else {
        body->colliders.push_back(&slot);
        body->massDirty = true;
    }
    slot.key = KeyFor(slot);
    BuildFixture(slot);
}

// Undoes Attach in full and leaves the slot with no fixture and no body. On a slot that was never
// attached, each step finds nothing to do.
void PhysicsWorld2D::Detach(Collider2DSlot& slot) {
    DestroyFixture(slot);
    if (slot.ownBody != nullptr) {
        world->DestroyBody(slot.ownBody);
        slot.ownBody = nullptr;
    }
    if (Body2DSlot* body = slot.body) {
        auto it = std::find(body->colliders.begin(), body->colliders.end(), &slot);
        if (it != body->colliders.end()) body->colliders.erase(it);
        body->massDirty = true;
    }
    slot.body = nullptr;
}

void PhysicsWorld2D::DestroyFixture(Collider2DSlot& slot) {
    if (slot.fixture == nullptr) return;
    // Box2D calls EndContact for each touching contact of the fixture in here, which removes the
    // matching pairs while the slot still exists.
    slot.fixture->GetBody()->DestroyFixture(slot.fixture);
    slot.fixture = nullptr;
}

// Computes where and how large the shape should be in its body's frame. It reads transforms rather
// than Box2D poses, so Sync can compare keys before PushPoses has moved the bodies.
Shape2DKey PhysicsWorld2D::KeyFor(const Collider2DSlot& slot) const {
    const Collider2D& collider = *slot.collider;
    const Transform& t = collider.GetTransform();
    const Vector3 scale = t.LossyScale();
    Shape2DKey key;
    key.shape = collider.GetShape();
    key.isTrigger = collider.isTrigger;
    const Transform* bodyTransform = slot.body != nullptr ? &slot.body->rigidbody->GetTransform() : nullptr;
    if (bodyTransform == nullptr || bodyTransform == &t) {
        // The body shares the collider's position and rotation here, so only the scaled offset
        // remains: offset (1, 0) at scale (2, 2) gives (2, 0).
        key.center = Vector2(collider.offset.x * scale.x, collider.offset.y * scale.y);
        key.angle = 0;
    } else {
        // For a collider on another object, the world centre is taken relative to the body and
        // turned back by the body's angle. With the body at (10, 0) turned 90 degrees and the
        // centre at (10, 2), the difference (0, 2) becomes (2, 0).
        const Vector3 world3 = t.TransformPoint(Vector3(collider.offset.x, collider.offset.y, 0));
        const Vector3 bodyPosition = bodyTransform->Position();
        const float bodyAngle = AngleOf(bodyTransform->Rotation());
        const float dx = world3.x - bodyPosition.x;
        const float dy = world3.y - bodyPosition.y;
        const float c = std::cos(-bodyAngle);
        const float s = std::sin(-bodyAngle);
        key.center = Vector2(c * dx - s * dy, s * dx + c * dy);
        key.angle = AngleOf(t.Rotation()) - bodyAngle;
    }
    // Mirrored objects have negative scale, but sizes must be positive. A box size of 1 at scale
    // -2 gives a half size of 1.
    const float sx = std::fabs(scale.x);
    const float sy = std::fabs(scale.y);
    if (key.shape == Collider2D::Shape::Box) {
        const Vector2 size = static_cast<const BoxCollider2D&>(collider).size;
        key.halfSize = Vector2(std::max(std::fabs(size.x) * sx * 0.5f, kMinHalfSize),
                               std::max(std::fabs(size.y) * sy * 0.5f, kMinHalfSize));
    } else {
        // A circle cannot be stretched, so the larger axis scale is used: radius 0.5 at scale (1,
        // 3) gives 1.5.
        key.radius = std::max(
            std::fabs(static_cast<const CircleCollider2D&>(collider).radius) * std::max(sx, sy), kMinRadius);
    }
    return key;
}

// Expects the slot to have a key, a body and no fixture.
void PhysicsWorld2D::BuildFixture(Collider2DSlot& slot) {
    b2Body* target = slot.body != nullptr ? slot.body->body : slot.ownBody;
    b2FixtureDef def;
    // With density 1, Box2D derives the centre of mass and relative inertia from the shapes;
    // ApplyMass then rescales them to the wanted mass.
    def.density = 1.0f;
    def.friction = 0.4f;
    def.restitution = 0.0f;
    def.isSensor = slot.key.isTrigger;
    def.userData.pointer = reinterpret_cast<uintptr_t>(&slot);
    // Both shapes are declared outside the branches because def.shape points at one of them until
    // CreateFixture has cloned it.
    b2PolygonShape box;
    b2CircleShape circle;
    if (slot.key.shape == Collider2D::Shape::Box) {
        box.SetAsBox(slot.key.halfSize.x, slot.key.halfSize.y, b2Vec2(slot.key.center.x, slot.key.center.y),
                     slot.key.angle);
        def.shape = &box;
    } else {
        circle.m_p.Set(slot.key.center.x, slot.key.center.y);
        circle.m_radius = slot.key.radius;
        def.shape = &circle;
    }
    slot.fixture = target->CreateFixture(&def);
    if (slot.body != nullptr) slot.body->massDirty = true;
}

// Compares the component's public settings with the values last applied and passes on only what
// differs. The first call for a slot applies everything, since its stored defaults were never sent
// to Box2D.
void PhysicsWorld2D::ApplySettings(Body2DSlot& slot) {
    Rigidbody2D& rb = *slot.rigidbody;
    b2Body& body = *slot.body;
    const bool known = slot.settingsKnown;
    slot.settingsKnown = true;
    if (!known || rb.bodyType != slot.bodyType) {
        slot.bodyType = rb.bodyType;
        body.SetType(ToBox2D(rb.bodyType));
        // SetType makes Box2D recompute the mass from the fixtures, which would discard the
        // configured mass, so it is applied again. The same holds for SetFixedRotation below.
        slot.massDirty = true;
    }
    if (!known || rb.simulated != slot.simulated) {
        slot.simulated = rb.simulated;
        body.SetEnabled(rb.simulated);
    }
    if (!known || rb.gravityScale != slot.gravityScale) {
        slot.gravityScale = rb.gravityScale;
        body.SetGravityScale(rb.gravityScale);
    }
    if (!known || rb.mass != slot.mass) {
        slot.mass = rb.mass;
        slot.massDirty = true;
    }
    if (!known || rb.drag != slot.drag || rb.angularDrag != slot.angularDrag) {
        slot.drag = rb.drag;
        slot.angularDrag = rb.angularDrag;
        // Negative drag would make a body speed up, so it counts as zero.
        body.SetLinearDamping(std::max(rb.drag, 0.0f));
        body.SetAngularDamping(std::max(rb.angularDrag, 0.0f));
    }
    if (!known || rb.freezeRotation != slot.freezeRotation) {
        slot.freezeRotation = rb.freezeRotation;
        body.SetFixedRotation(rb.freezeRotation);
        slot.massDirty = true;
    }
}

// Gives the body exactly its configured mass while keeping the mass distribution of its shapes.
// Only dynamic bodies have mass in Box2D; a later switch to dynamic sets the flag again through
// ApplySettings.
void PhysicsWorld2D::ApplyMass(Body2DSlot& slot) {
    slot.massDirty = false;
    b2Body& body = *slot.body;
    if (body.GetType() != b2_dynamicBody) return;
    body.ResetMassData();
    b2MassData data;
    body.GetMassData(&data);
    const float mass = std::max(slot.rigidbody->mass, kMinMass);
    if (slot.colliders.empty() || data.mass <= 0) {
        // With no shape to derive inertia from, the body still gets a positive one so that it can
        // rotate: mass 1 gives 0.1.
        data.center.SetZero();
        data.I = mass * 0.1f;
    } else {
        // Inertia grows in proportion to mass. A 2 by 1 box has mass 2 and inertia about 0.83 at
        // density 1, so a configured mass of 5 scales the inertia by 2.5 to about 2.08.
        data.I *= mass / data.mass;
    }
    data.mass = mass;
    body.SetMassData(&data);
}

void PhysicsWorld2D::PushPoses() {
    for (auto& owned : bodies) {
        Body2DSlot& slot = *owned;
        const Transform& t = slot.rigidbody->GetTransform();
        const Vector3 position = t.Position();
        const Quaternion rotation = t.Rotation();
        // An exact comparison tells a transform set by code from one that still holds what
        // WriteBackPoses left there. Only the former teleports the body, and SetTransform leaves
        // its velocity alone.
        if (!SameBits(position, slot.position) || !SameBits(rotation, slot.rotation)) {
            slot.position = position;
            slot.rotation = rotation;
            slot.angle = AngleOf(rotation);
            slot.body->SetTransform(b2Vec2(position.x, position.y), slot.angle);
        }
        // Sync ends here and Step advances the world straight after, so this is the velocity
        // before any collision response. Contact reports use it as the impact velocity.
        slot.velocityBeforeStep = ToVector(slot.body->GetLinearVelocity());
    }
    for (auto& owned : colliders) {
        Collider2DSlot& slot = *owned;
        // Colliders attached to a rigid body move with it; only private static bodies need a pose
        // of their own.
        if (slot.ownBody == nullptr) continue;
        const Transform& t = slot.collider->GetTransform();
        const Vector3 position = t.Position();
        const Quaternion rotation = t.Rotation();
        if (SameBits(position, slot.position) && SameBits(rotation, slot.rotation)) continue;
        slot.position = position;
        slot.rotation = rotation;
        slot.ownBody->SetTransform(b2Vec2(position.x, position.y), AngleOf(rotation));
    }
}

// The order matters: colliders need their body before keys are computed, fixtures must be final
// before mass is derived from them, and poses go last so that velocities are captured just before
// a step.
void PhysicsWorld2D::Sync() {
    syncNeeded = false;
    for (auto& slot : colliders) {
        // Compares direct parents with those recorded by RefreshTopology. One difference is enough
        // to stop, since the refresh visits every collider.
        if (slot->collider->GetTransform().Parent() != slot->parentSeen) {
            topologyDirty = true;
            break;
        }
    }
    if (topologyDirty) RefreshTopology();
    for (auto& body : bodies)
        ApplySettings(*body);
    for (auto& owned : colliders) {
        Collider2DSlot& slot = *owned;
        slot.layer = slot.collider->GetSceneObject().Layer();
        slot.z = slot.collider->GetTransform().Position().z;
        const Shape2DKey key = KeyFor(slot);
        // On its own object, a key depends only on offset, size and scale and repeats exactly. A
        // child's key is derived from world poses that change as the body moves, so tiny rounding
        // differences must not rebuild its fixture and drop its contacts.
        const bool onOwnObject =
            slot.body == nullptr || &slot.body->rigidbody->GetTransform() == &slot.collider->GetTransform();
        // The stored key stays as built when the difference is tolerated, so slow drift adds up
        // against it and rebuilds the fixture once it passes the limit.
        if (SameKey(key, slot.key, onOwnObject ? 0.0f : kChildPoseTolerance2D)) continue;
        DestroyFixture(slot);
        slot.key = key;
        BuildFixture(slot);
    }
    for (auto& body : bodies) {
        if (body->massDirty) ApplyMass(*body);
    }
    PushPoses();
}

// Syncs at most once per frame unless components were added or removed since. Step does not record
// the frame, so the first query of a frame syncs even after a step.
void PhysicsWorld2D::SyncForQuery() {
    const std::int64_t frame = Time::FrameCount();
    if (!syncNeeded && !topologyDirty && frame == syncedFrame) return;
    Sync();
    syncedFrame = frame;
}

void PhysicsWorld2D::WriteBackPoses() {
    for (auto& owned : bodies) {
        Body2DSlot& slot = *owned;
        if (slot.body->GetType() != b2_dynamicBody || !slot.body->IsEnabled()) continue;
        Transform& t = slot.rigidbody->GetTransform();
        const b2Vec2 p = slot.body->GetPosition();
        // World z is kept from the transform, because Box2D knows only x and y.
        Vector3 position = t.Position();
        position.x = p.x;
        position.y = p.y;
        t.SetPosition(position);
        const float angle = slot.body->GetAngle();
        if (angle != slot.angle) {
            // Applies just the change in angle about the z axis, so any tilt about x or y
            // survives. From 0.5 to 0.6 radians, the transform turns by about 5.73 degrees.
            t.SetRotation(Quaternion::AngleAxis((angle - slot.angle) * kRad2Deg, Vector3::Forward) *
                          t.Rotation());
            slot.angle = angle;
        }
        // Reads the pose back instead of storing the values just set, since going through a parent
        // transform can round them. Otherwise PushPoses would take the difference for a move made
        // by code.
        slot.position = t.Position();
        slot.rotation = t.Rotation();
    }
}

// Called by Box2D when two fixtures start touching. The pair is only recorded here, and Deliver
// reports it once the step is over.
void PhysicsWorld2D::BeginContact(b2Contact* contact) {
    Collider2DSlot* a = SlotOf(contact->GetFixtureA());
    Collider2DSlot* b = SlotOf(contact->GetFixtureB());
    if (a == nullptr || b == nullptr) return;
    const bool trigger = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    pairs.push_back(Pair{contact, a, b, trigger, true});
}

void PhysicsWorld2D::EndContact(b2Contact* contact) {
    auto it =
        std::find_if(pairs.begin(), pairs.end(), [contact](const Pair& p) { return p.contact == contact; });
    if (it == pairs.end()) return;
    // Contacts that end outside a step do so because a fixture or body was removed, rebuilt or
    // disabled; those pairs vanish without an exit. During a step, what the exit report needs is
    // copied, as the pair is erased.
    if (stepping) {
        Ended e;
        e.a = it->a->collider;
        e.b = it->b->collider;
        e.bodyA = it->a->body != nullptr ? it->a->body->rigidbody : nullptr;
        e.bodyB = it->b->body != nullptr ? it->b->body->rigidbody : nullptr;
        e.velocityA = it->a->body != nullptr ? it->a->body->velocityBeforeStep : Vector2::Zero;
        e.velocityB = it->b->body != nullptr ? it->b->body->velocityBeforeStep : Vector2::Zero;
        e.trigger = it->trigger;
        ended.push_back(std::move(e));
    }
    pairs.erase(it);
}

// Poses are written back before delivery, so callbacks see where the objects ended up.
void PhysicsWorld2D::Step(float delta) {
    Sync();
    stepping = true;
    // Box2D runs 8 velocity and 3 position iterations per step; more would stiffen contacts at a
    // higher cost.
    world->Step(delta, 8, 3);
    stepping = false;
    WriteBackPoses();
    Deliver();
}

// Works in two passes. It first turns the pairs and ended contacts into one side per receiving
// collider, then runs the callbacks. Callbacks may disable or destroy colliders, which changes the
// pair list, so no callback runs while that list is being walked.
void PhysicsWorld2D::Deliver() {
    using Kind = Side::Kind;
    std::size_t used = 0;
    // Reuses the sides of earlier steps, with their contact lists, so a resting pair costs no allocation.
    const auto next = [this, &used]() -> Side& {
        // Growing the vector can move its elements, so a reference returned earlier must not be
        // used after the next call. Entries past `used` are leftovers from earlier steps and are
        // not read.
        if (used == sides.size()) sides.emplace_back();
        Side& side = sides[used++];
        side.receivers[0] = nullptr;
        side.receivers[1] = nullptr;
        side.collision.contacts.clear();
        return side;
    };
    // The collider's own object is told, and also the rigid body's object when it is a different
    // one. For a collider on a child of the body, both hear of the contact; on the same object, it
    // is told once.
    const auto setReceivers = [](Side& side, const Ref<Collider2D>& self, const Ref<Rigidbody2D>& body) {
        const Collider2D* collider = self.Get();
        if (collider == nullptr) return;
        side.receivers[0] = &collider->GetSceneObject();
        const Rigidbody2D* rb = body.Get();
        if (rb != nullptr && &rb->GetSceneObject() != &collider->GetSceneObject()) {
            side.receivers[1] = &rb->GetSceneObject();
        }
    };
    for (Pair& pair : pairs) {
        const Kind kind = pair.begunThisStep ? Kind::Enter : Kind::Stay;
        // Cleared as soon as Enter is chosen, so the next step reports the same pair as Stay.
        pair.begunThisStep = false;
        b2WorldManifold manifold;
        pair.contact->GetWorldManifold(&manifold);
        // Triggers have no contact points, so their contact list stays empty.
        const int points = pair.trigger ? 0 : pair.contact->GetManifold()->pointCount;
        Collider2DSlot* ends[2] = {pair.a, pair.b};
        for (int s = 0; s < 2; ++s) {
            Collider2DSlot& self = *ends[s];
            Collider2DSlot& other = *ends[1 - s];
            Side& side = next();
            side.kind = kind;
            side.trigger = pair.trigger;
            Collision2D& c = side.collision;
            c.collider = other.collider;
            c.otherCollider = self.collider;
            c.rigidbody = other.body != nullptr ? other.body->rigidbody : nullptr;
            c.otherRigidbody = self.body != nullptr ? self.body->rigidbody : nullptr;
            const Vector2 vSelf = self.body != nullptr ? self.body->velocityBeforeStep : Vector2::Zero;
            const Vector2 vOther = other.body != nullptr ? other.body->velocityBeforeStep : Vector2::Zero;
            // Velocity of the other collider as seen from this one: moving at (3, 0) into a static
            // wall gives (-3, 0). Static colliders count as zero.
            c.relativeVelocity = vOther - vSelf;
            // Box2D's normal points from A to B; each side gets it pointing towards itself.
            const Vector2 normal = ToVector(manifold.normal) * (s == 0 ? -1.0f : 1.0f);
            for (int k = 0; k < points; ++k) {
                c.contacts.push_back(
                    ContactPoint2D{ToVector(manifold.points[k]), normal, manifold.separations[k]});
            }
            setReceivers(side, c.otherCollider, c.otherRigidbody);
        }
    }
    for (const Ended& e : ended) {
        for (int s = 0; s < 2; ++s) {
            const Ref<Collider2D>& self = s == 0 ? e.a : e.b;
            // A collider that no longer exists has nobody to notify, but the other side still gets
            // its exit.
            if (!self) continue;
            Side& side = next();
            side.kind = Kind::Exit;
            side.trigger = e.trigger;
            Collision2D& c = side.collision;
            c.collider = s == 0 ? e.b : e.a;
            c.otherCollider = self;
            c.rigidbody = s == 0 ? e.bodyB : e.bodyA;
            c.otherRigidbody = s == 0 ? e.bodyA : e.bodyB;
            c.relativeVelocity = s == 0 ? e.velocityB - e.velocityA : e.velocityA - e.velocityB;
            setReceivers(side, self, c.otherRigidbody);
        }
    }
    ended.clear();

    for (std::size_t i = 0; i < used; ++i) {
        const Side& side = sides[i];
        for (const Ref<SceneObject>& receiver : side.receivers) {
            DeliverTo(receiver, scratch, [&side](Component& component) {
                const Collision2D& c = side.collision;
                if (side.trigger) {
                    Collider2D* other = c.collider.Get();
                    // An earlier callback in this pass may have destroyed the other collider, and
                    // the trigger callbacks take a reference. Collision callbacks get the whole
                    // record, whose references may be empty.
                    if (other == nullptr) return;
                    if (side.kind == Kind::Enter) component.OnTriggerEnter2D(*other);
                    if (side.kind == Kind::Stay) component.OnTriggerStay2D(*other);
                    if (side.kind == Kind::Exit) component.OnTriggerExit2D(*other);
                } else {
                    if (side.kind == Kind::Enter) component.OnCollisionEnter2D(c);
                    if (side.kind == Kind::Stay) component.OnCollisionStay2D(c);
                    if (side.kind == Kind::Exit) component.OnCollisionExit2D(c);
                }
            });
        }
    }
}

Collider2D* PhysicsWorld2D::OverlapPoint(Vector2 point, LayerMask mask) {
    SyncForQuery();
    PointQuery query;
    query.point.Set(point.x, point.y);
    query.mask = mask;
    query.hitTriggers = queriesHitTriggers;
    b2AABB box;
    // The tiny box only selects candidates from Box2D's tree; PointQuery then tests the exact
    // point.
    box.lowerBound.Set(point.x - 1e-4f, point.y - 1e-4f);
    box.upperBound.Set(point.x + 1e-4f, point.y + 1e-4f);
    world->QueryAABB(&query, box);
    return query.best != nullptr ? query.best->collider : nullptr;
}

}  // namespace detail

// --- The module ---

Physics2D::Physics2D() : world_(std::make_unique<detail::PhysicsWorld2D>()) {
    g_current2D = this;
    detail::AdoptEnabledComponents<Rigidbody2D, Collider2D>(*world_);
}

Physics2D::~Physics2D() {
    // Destroying the world cuts the slot links of components still in it, so they do not keep
    // pointers to freed records.
    world_.reset();
    // A newer module may have taken over as current, and it must stay so.
    if (g_current2D == this) g_current2D = nullptr;
}

Physics2D* Physics2D::Current() {
    return g_current2D;
}

Collider2D* Physics2D::OverlapPoint(Vector2 point, LayerMask layerMask) {
    Physics2D* physics = Current();
    // A NaN or infinite coordinate cannot form a valid query box, so it counts as covering
    // nothing.
    if (physics == nullptr || !std::isfinite(point.x) || !std::isfinite(point.y)) return nullptr;
    return physics->world_->OverlapPoint(point, layerMask);
}

void Physics2D::SyncTransforms() {
    if (Physics2D* physics = Current()) {
        physics->world_->Sync();
        // Recording the frame lets later queries in it skip another sync, unless components join
        // or leave.
        physics->world_->syncedFrame = Time::FrameCount();
    }
}

Vector2 Physics2D::Gravity() {
    Physics2D* physics = Current();
    return physics != nullptr ? physics->world_->gravity : Vector2(0.0f, -9.81f);
}

void Physics2D::SetGravity(Vector2 gravity) {
    Physics2D* physics = Current();
    if (physics == nullptr) return;
    physics->world_->gravity = gravity;
    // Box2D keeps its own copy, so both are updated to keep Gravity() in step with the simulation.
    physics->world_->world->SetGravity(b2Vec2(gravity.x, gravity.y));
}

bool Physics2D::QueriesHitTriggers() {
    Physics2D* physics = Current();
    return physics == nullptr || physics->world_->queriesHitTriggers;
}

void Physics2D::SetQueriesHitTriggers(bool hit) {
    if (Physics2D* physics = Current()) physics->world_->queriesHitTriggers = hit;
}

void Physics2D::OnFixedStep(float fixedDelta) {
    world_->Step(fixedDelta);
}

void Physics2D::Add(Collider2D& collider) {
    world_->Add(collider);
}
void Physics2D::Remove(Collider2D& collider) {
    world_->Remove(collider);
}
void Physics2D::Add(Rigidbody2D& body) {
    world_->Add(body);
}
void Physics2D::Remove(Rigidbody2D& body) {
    world_->Remove(body);
}

std::size_t Physics2D::TouchingPairCount() const {
    // Trigger pairs count too. The number also drops between steps, as soon as a touching collider
    // is detached.
    return world_->pairs.size();
}

}  // namespace engine
