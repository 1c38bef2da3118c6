/*
 * Runs the 3D rigid body simulation on Bullet and keeps it in step with the scene. Enabled
 * colliders and rigid bodies get slots, and adding or removing one leaves most of the work to the
 * next Sync, which carries parents, settings, shapes and poses into Bullet. A step syncs,
 * simulates, writes poses back to the transforms and then delivers the enter callbacks, in that
 * order. Raycasts sync when needed, let Bullet's broadphase find candidates, and test those
 * exactly against shape data kept in the slots.
 */
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/physics/PhysicsWorld3D.h"
#include "engine/physics/PhysicsWorldCommon.h"
#include "engine/time/Time.h"

namespace engine {
namespace {

// The module that the static functions and the components reach through Current; null while there
// is none.
Physics* g_currentPhysics = nullptr;

// Bullet's broadphase needs a finite ray; nothing in a story scene lies this far away.
constexpr float kMaxRayLength = 1.0e6f;
// Lower limit for half extents and radii, so a size or scale of zero still gives Bullet a shape
// with some volume.
constexpr float kMinExtent = 1.0e-4f;
// Compound children on child objects are re-placed only when they moved by more than this, so
// the rounding of the transform hierarchy does not rebuild them every step.
constexpr float kChildPoseTolerance = 1.0e-5f;

}  // namespace

namespace detail {
namespace {

// The category is kept in Bullet's user index. It has to be set before the object enters the
// world, because the pair filter reads it from then on.
Category CategoryOf(const btCollisionObject* object) {
    return static_cast<Category>(object->getUserIndex());
}

bool IsBody(Category c) {
    return c == Category::DynamicBody || c == Category::KinematicBody;
}
bool IsTrigger(Category c) {
    return c == Category::StaticTrigger || c == Category::BodyTrigger;
}
bool IsStatic(Category c) {
    return c == Category::StaticSolid || c == Category::StaticTrigger;
}

// The category decides what the user pointer refers to: a BodySlot for a body, a ColliderSlot for
// anything else. Casting without looking at it first would read one struct as the other. The
// result is null for a static collider.
const BodySlot* BodyOfObject(const btCollisionObject* object) {
    if (IsBody(CategoryOf(object))) return static_cast<const BodySlot*>(object->getUserPointer());
    return static_cast<const ColliderSlot*>(object->getUserPointer())->body;
}

// Which pairs of objects are tested for contact at all. The rule is symmetric: solid pairs need
// a dynamic body (kinematic and static colliders do not collide with each other); a trigger
// overlaps anything that moves, and never the body it moves with.
bool ShouldPair(const btCollisionObject* a, const btCollisionObject* b) {
    const Category ca = CategoryOf(a);
    const Category cb = CategoryOf(b);
    // For example, a kinematic platform against a static floor gives false, while a dynamic crate
    // against either of them gives true.
    if (!IsTrigger(ca) && !IsTrigger(cb)) return ca == Category::DynamicBody || cb == Category::DynamicBody;
    const BodySlot* bodyA = BodyOfObject(a);
    // A trigger is a Bullet object of its own even when it rides on a body, so without this test
    // it would overlap the solid colliders of that same body.
    if (bodyA != nullptr && bodyA == BodyOfObject(b)) return false;
    // A trigger riding on a body still pairs with a static wall; two colliders that both lack a
    // body do not pair.
    return !(IsStatic(ca) && IsStatic(cb));
}

// Bullet asks this callback in place of its own group and mask test, so the filter values passed
// to addCollisionObject have no say in which pairs form.
class PairFilter final : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override {
        return ShouldPair(static_cast<const btCollisionObject*>(proxy0->m_clientObject),
                          static_cast<const btCollisionObject*>(proxy1->m_clientObject));
    }
};

Vector3 Abs(Vector3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

bool Near(Vector3 a, Vector3 b, float tolerance) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance;
}
// Compares components, so q and -q count as different although they are the same rotation. For the
// child poses checked with it, that costs one needless re-placement and nothing worse.
bool Near(Quaternion a, Quaternion b, float tolerance) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
           std::fabs(a.z - b.z) <= tolerance && std::fabs(a.w - b.w) <= tolerance;
}

btTransform MakeTransform(Vector3 position, Quaternion rotation) {
    return btTransform(ToBullet(rotation.Normalized()), ToBullet(position));
}

// Gathers what the Bullet shape and its placement on the object depend on. Fields that a shape
// does not use keep their defaults, so they compare equal and cannot cause a rebuild. A new shape
// property must be added here and in operator==, or changing it will not reach Bullet.
ShapeKey KeyOf(const Collider& collider) {
    ShapeKey key;
    key.shape = collider.GetShape();
    key.center = collider.center;
    key.scale = collider.GetTransform().LossyScale();
    switch (key.shape) {
        case Collider::Shape::Box:
            key.size = static_cast<const BoxCollider&>(collider).size;
            break;
        case Collider::Shape::Sphere:
            key.radius = static_cast<const SphereCollider&>(collider).radius;
            break;
        case Collider::Shape::Capsule: {
            const auto& capsule = static_cast<const CapsuleCollider&>(collider);
            key.radius = capsule.radius;
            key.height = capsule.height;
            key.direction = capsule.direction;
            break;
        }
    }
    return key;
}

// The shape's centre offset from its object's origin, in the object's rotated frame.
Vector3 ScaledCenter(const ShapeKey& key) {
    // A centre of (0, 1, 0) on an object scaled by 2 lies 2 units up from the origin.
    return Vector3::Scale(key.center, key.scale);
}

// --- Exact ray tests against the shapes; the ray direction is unit length. A ray starting
// inside a shape does not hit it. ---

bool RayBox(Vector3 origin, Vector3 direction, const ColliderSlot& s, float& t, Vector3& normal) {
    // The ray is turned into the box's own frame, where the faces are axis-aligned. Rotation keeps
    // lengths, so a distance found there also holds in the world.
    const Quaternion inverse = Quaternion::Inverse(s.worldRotation);
    const Vector3 o = inverse * (origin - s.worldCenter);
    const Vector3 d = inverse * direction;
    const Vector3 h = s.halfExtents;
    // A start on the surface counts as inside, and so gives no hit.
    if (std::fabs(o.x) <= h.x && std::fabs(o.y) <= h.y && std::fabs(o.z) <= h.z) return false;
    // near is the latest entry into the three pairs of faces and far the earliest exit; the ray is
    // inside the box between them. With half extents of 1, origin (-3, 0, 0) and direction (1, 0,
    // 0), the x faces give 2 and 4, so the hit is at 2 with normal (-1, 0, 0).
    float near = -std::numeric_limits<float>::infinity();
    float far = std::numeric_limits<float>::infinity();
    int axis = -1;
    float side = 0;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to a pair of faces would divide by zero. It either misses because it runs
        // outside them, or these faces put no limit on it.
        if (std::fabs(d[i]) < 1e-12f) {
            if (std::fabs(o[i]) > h[i]) return false;
            continue;
        }
        const float inv = 1.0f / d[i];
        float t1 = (-h[i] - o[i]) * inv;
        float t2 = (h[i] - o[i]) * inv;
        if (t1 > t2) std::swap(t1, t2);
        if (t1 > near) {
            // The face entered last is the one that is hit; its normal points against the ray
            // along that axis.
            near = t1;
            axis = i;
            side = d[i] > 0 ? -1.0f : 1.0f;
        }
        far = std::min(far, t2);
        if (near > far) return false;
    }
    // A negative entry distance means the box lies behind the origin.
    if (axis < 0 || near < 0) return false;
    Vector3 local;
    local[axis] = side;
    t = near;
    normal = s.worldRotation * local;
    return true;
}

// Solves for the nearer crossing of the sphere, relying on a unit direction to drop the squared
// term's factor. From (0, 0, -5) along +z at a sphere of radius 1 around the origin, b is -5, c is
// 24 and the discriminant 1, so t is 5 - 1 = 4.
bool RaySphere(Vector3 origin, Vector3 direction, Vector3 center, float radius, float& t) {
    const Vector3 oc = origin - center;
    const float b = Vector3::Dot(oc, direction);
    const float c = Vector3::Dot(oc, oc) - radius * radius;
    // c at or below zero means the start is inside or on the sphere; b above zero means the ray
    // points away from its centre.
    if (c <= 0 || b > 0) return false;
    const float discriminant = b * b - c;
    if (discriminant < 0) return false;
    t = -b - std::sqrt(discriminant);
    return t >= 0;
}

bool RaySphereShape(Vector3 origin, Vector3 direction, const ColliderSlot& s, float& t, Vector3& normal) {
    if (!RaySphere(origin, direction, s.worldCenter, s.worldRadius, t)) return false;
    normal = (origin + direction * t - s.worldCenter).Normalized();
    return true;
}

// Treats the capsule as a cylinder side plus a sphere at either end and keeps the earliest entry.
// The segment from a to b joins the two sphere centres; when it has no length the capsule is a
// plain sphere and the side is skipped.
bool RayCapsule(Vector3 origin, Vector3 direction, const ColliderSlot& s, float& t, Vector3& normal) {
    Vector3 axisDir;
    axisDir[s.axis] = 1.0f;
    axisDir = s.worldRotation * axisDir;
    const Vector3 a = s.worldCenter - axisDir * s.halfSegment;
    const Vector3 b = s.worldCenter + axisDir * s.halfSegment;
    const float r = s.worldRadius;
    const Vector3 ba = b - a;
    const Vector3 oa = origin - a;
    const float baba = Vector3::Dot(ba, ba);
    // Inside: the origin is within r of the segment.
    const float along = baba > 0 ? std::clamp(Vector3::Dot(oa, ba) / baba, 0.0f, 1.0f) : 0.0f;
    if ((oa - ba * along).SqrMagnitude() <= r * r) return false;

    bool hit = false;
    float best = std::numeric_limits<float>::infinity();
    const float bard = Vector3::Dot(ba, direction);
    const float baoa = Vector3::Dot(ba, oa);
    // This tends to zero as the ray becomes parallel to the axis. Such a ray can enter through an
    // end alone, so the side test is skipped rather than dividing by a tiny number.
    const float qa = baba - bard * bard;
    if (baba > 0 && qa > 1e-9f * baba) {
        const float qb = baba * Vector3::Dot(oa, direction) - baoa * bard;
        const float qc = baba * Vector3::Dot(oa, oa) - baoa * baoa - r * r * baba;
        const float h = qb * qb - qa * qc;
        if (h >= 0) {
            // With the segment from (0, -0.5, 0) to (0, 0.5, 0), radius 0.5, and a ray from (-3,
            // 0, 0) along +x, qa is 1, qb is -3, qc is 8.75 and h is 0.25, so the side is met at 3
            // - 0.5 = 2.5.
            const float side = (-qb - std::sqrt(h)) / qa;
            // Position along the axis, scaled by the segment's squared length: 0 is at a and baba
            // at b. Outside that range the infinite cylinder was hit beyond the segment, and the
            // end spheres decide.
            const float y = baoa + side * bard;
            if (side >= 0 && y > 0 && y < baba) {
                best = side;
                const Vector3 p = origin + direction * side;
                normal = (p - (a + ba * (y / baba))).Normalized();
                hit = true;
            }
        }
    }
    float capT = 0;
    for (const Vector3& end : {a, b}) {
        // Parts of an end sphere buried in the cylinder do no harm, because the side is entered
        // earlier there and the smaller distance is kept.
        if (RaySphere(origin, direction, end, r, capT) && capT < best) {
            best = capT;
            normal = (origin + direction * capT - end).Normalized();
            hit = true;
        }
    }
    if (hit) t = best;
    return hit;
}

bool RayShape(Vector3 origin, Vector3 direction, const ColliderSlot& s, float& t, Vector3& normal) {
    switch (s.key.shape) {
        case Collider::Shape::Box:
            return RayBox(origin, direction, s, t, normal);
        case Collider::Shape::Sphere:
            return RaySphereShape(origin, direction, s, t, normal);
        case Collider::Shape::Capsule:
            return RayCapsule(origin, direction, s, t, normal);
    }
    return false;
}

// Walks Bullet's broadphase tree along the ray and tests each collider met exactly.
struct RayCallback final : btBroadphaseRayCallback {
    Vector3 origin;
    Vector3 direction;
    LayerMask mask;
    bool hitTriggers = true;
    // Distance of the nearest hit so far. It starts at the ray's length, so anything farther is
    // refused from the outset.
    float best = 0;
    const ColliderSlot* hit = nullptr;
    Vector3 normal;

    RayCallback(Vector3 origin_, Vector3 direction_, float length, LayerMask mask_, bool hitTriggers_)
        : origin(origin_), direction(direction_), mask(mask_), hitTriggers(hitTriggers_), best(length) {
        for (int i = 0; i < 3; ++i) {
            // Bullet's tree test reads the inverse direction, the signs and m_lambda_max from
            // these members, so they have to be filled in before rayTest runs. A zero component
            // gets a huge inverse in place of a division by zero.
            m_rayDirectionInverse[i] = direction[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / direction[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0f ? 1u : 0u;
        }
        // Bullet's box test excludes its far end; widen it so hits exactly at the length count.
        m_lambda_max = length + 1e-4f + length * 1e-6f;
    }

    void Test(const ColliderSlot& slot) {
        if (!mask.Contains(slot.layer)) return;
        if (slot.isTrigger && !hitTriggers) return;
        float t = 0;
        Vector3 n;
        // The comparison admits equality so that a hit exactly at the ray's length is accepted.
        // Between two colliders at the same distance, the one tested later wins.
        if (RayShape(origin, direction, slot, t, n) && t <= best) {
            best = t;
            hit = &slot;
            normal = n;
        }
    }

    bool process(const btBroadphaseProxy* proxy) override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        // A body has one entry in the tree for all its solid colliders, so reaching its bounds
        // says nothing about which of them is hit. Each is tested, and the hit names the collider
        // itself.
        if (IsBody(CategoryOf(object))) {
            for (const ColliderSlot* child : static_cast<const BodySlot*>(object->getUserPointer())->solids) {
                Test(*child);
            }
        } else {
            Test(*static_cast<const ColliderSlot*>(object->getUserPointer()));
        }
        // The search has to go on after a hit, since the tree does not hand out colliders in order
        // of distance.
        return true;
    }
};

// Stores the pose that the exact ray tests use. Code that moves a Bullet object also has to update
// this, or rays would hit the collider at its old place.
void SetWorldShape(ColliderSlot& slot, Vector3 center, Quaternion rotation) {
    slot.worldCenter = center;
    slot.worldRotation = rotation;
}

}  // namespace

// Decides whether a shape is rebuilt. The vectors are compared exactly and without tolerance, so
// even a tiny change of size or scale takes effect.
bool ShapeKey::operator==(const ShapeKey& o) const {
    return shape == o.shape && SameBits(center, o.center) && SameBits(size, o.size) && radius == o.radius &&
           height == o.height && direction == o.direction && SameBits(scale, o.scale);
}

// Bullet's world keeps plain pointers to these parts, so they are built first and must outlive it.
// The filter is installed before any object is added, so no pair can form without it.
PhysicsWorld3D::PhysicsWorld3D() {
    configuration = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                      configuration.get());
    filter = std::make_unique<PairFilter>();
    world->getPairCache()->setOverlapFilterCallback(filter.get());
    world->setGravity(ToBullet(gravity));
    // Static colliders sleep; their bounds are updated when they are moved.
    world->setForceUpdateAllAabbs(false);
}

// Objects leave the world while it still exists, and the components' slot pointers are cleared
// because the components may outlive the module. The world then goes before the filter, solver,
// broadphase, dispatcher and configuration it points to.
PhysicsWorld3D::~PhysicsWorld3D() {
    for (auto& slot : colliders) {
        RemoveOwnObject(*slot);
        slot->collider->slot_ = nullptr;
    }
    for (auto& body : bodies) {
        RemoveBodyFromWorld(*body);
        body->rigidbody->slot_ = nullptr;
    }
    colliders.clear();
    bodies.clear();
    world.reset();
    filter.reset();
    solver.reset();
    broadphase.reset();
    dispatcher.reset();
    configuration.reset();
}

void PhysicsWorld3D::Add(Collider& collider) {
    // A collider that is already held is left alone, so adding twice does not create a second
    // slot.
    if (collider.slot_ != nullptr) return;
    auto slot = std::make_unique<ColliderSlot>();
    slot->collider = &collider;
    // Ids count upwards, so a collider that is disabled and enabled again gets a new one. Its
    // pairs then have new keys, and contacts still present begin afresh.
    slot->id = nextId++;
    collider.slot_ = slot.get();
    colliders.push_back(std::move(slot));
    // Nothing enters Bullet yet; the next Sync finds the body above the collider and attaches it.
    topologyDirty = true;
    syncNeeded = true;
}

void PhysicsWorld3D::Remove(Collider& collider) {
    ColliderSlot* slot = collider.slot_;
    if (slot == nullptr) return;
    Detach(*slot);
    // The body's compound may still point to this shape until the next Sync rebuilds it, so the
    // shape is parked instead of freed.
    if (slot->shape) retired.push_back(std::move(slot->shape));
    collider.slot_ = nullptr;
    auto it =
        std::find_if(colliders.begin(), colliders.end(), [slot](const auto& s) { return s.get() == slot; });
    if (it != colliders.end()) {
        // Swapping with the last element avoids shifting the list. The order of slots changes,
        // which is harmless because contact pairs are ordered by id.
        std::swap(*it, colliders.back());
        colliders.pop_back();
    }
    syncNeeded = true;
}

// Creates the Bullet body but leaves it out of the world. The next Sync sees that inWorld is
// false, gathers the body's colliders, builds the compound and adds it.
void PhysicsWorld3D::Add(Rigidbody& rigidbody) {
    if (rigidbody.slot_ != nullptr) return;
    auto slot = std::make_unique<BodySlot>();
    slot->rigidbody = &rigidbody;
    slot->compound = std::make_unique<btCompoundShape>(false);
    slot->placeholder = std::make_unique<btEmptyShape>();
    // An empty child stands in while the body has no solid colliders, so that its compound has at
    // least one child.
    slot->compound->addChildShape(btTransform::getIdentity(), slot->placeholder.get());
    const float mass = std::max(rigidbody.mass, kMinMass);
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, slot->compound.get(),
                                                  btVector3(mass, mass, mass));
    slot->body = std::make_unique<btRigidBody>(info);
    slot->body->setUserPointer(slot.get());
    slot->body->setUserIndex(static_cast<int>(Category::DynamicBody));
    // Bodies are kept from falling asleep, so Bullet goes on simulating them and updating their
    // bounds without having to be woken after a change.
    slot->body->setActivationState(DISABLE_DEACTIVATION);
    // Velocities kept in the component are restored here; Remove saves them there, so disabling
    // and enabling a body does not stop it.
    slot->body->setLinearVelocity(ToBullet(rigidbody.velocity_));
    slot->body->setAngularVelocity(ToBullet(rigidbody.angularVelocity_));
    const Transform& t = rigidbody.GetTransform();
    // The recorded pose is the one Bullet has been given. PushPoses later compares the transform
    // with it to notice that a script moved the object.
    slot->position = t.Position();
    slot->rotation = t.Rotation();
    slot->body->setWorldTransform(MakeTransform(slot->position, slot->rotation));
    slot->body->setInterpolationWorldTransform(slot->body->getWorldTransform());
    rigidbody.slot_ = slot.get();
    bodies.push_back(std::move(slot));
    topologyDirty = true;
    syncNeeded = true;
}

void PhysicsWorld3D::Remove(Rigidbody& rigidbody) {
    BodySlot* body = rigidbody.slot_;
    if (body == nullptr) return;
    // The velocities live in Bullet while the body is held, so they are copied out before the slot
    // is destroyed.
    rigidbody.velocity_ = FromBullet(body->body->getLinearVelocity());
    rigidbody.angularVelocity_ = FromBullet(body->body->getAngularVelocity());
    // Its colliders fall back to a body further up, or become static, at the next sync.
    std::vector<ColliderSlot*> attached = body->solids;
    // Detach erases from the body's own lists, so the loop has to run over a copy.
    attached.insert(attached.end(), body->triggers.begin(), body->triggers.end());
    for (ColliderSlot* slot : attached)
        Detach(*slot);
    RemoveBodyFromWorld(*body);
    rigidbody.slot_ = nullptr;
    auto it = std::find_if(bodies.begin(), bodies.end(), [body](const auto& b) { return b.get() == body; });
    if (it != bodies.end()) {
        std::swap(*it, bodies.back());
        bodies.pop_back();
    }
    topologyDirty = true;
    syncNeeded = true;
}

// Looks for a body that has a slot rather than one that is merely enabled, because colliders can
// only be attached to something the world holds. The nearest one wins, starting with the
// collider's own object.
BodySlot* PhysicsWorld3D::FindBody(const Collider& collider) const {
    for (const Transform* t = &collider.GetTransform(); t != nullptr; t = t->Parent()) {
        for (Rigidbody* rb : t->GetSceneObject().GetComponents<Rigidbody>()) {
            if (rb->slot_ != nullptr) return rb->slot_;
        }
    }
    return nullptr;
}

// Compares each collider's body and trigger state with what the scene now asks for and moves over
// those that differ. The flag is cleared first, and the parent is noted so that Sync can notice a
// later change.
void PhysicsWorld3D::RefreshTopology() {
    topologyDirty = false;
    for (auto& owned : colliders) {
        ColliderSlot& slot = *owned;
        BodySlot* wanted = FindBody(*slot.collider);
        const bool trigger = slot.collider->isTrigger;
        slot.parentSeen = slot.collider->GetTransform().Parent();
        // Three states count as placed: a child of a built compound, a Bullet object of its own,
        // or a solid listed with a body whose compound is still to be built. A slot fresh from Add
        // or Detach is in none of them and is therefore attached even when it has no body.
        const bool attached =
            slot.childIndex >= 0 || slot.object != nullptr || (slot.body != nullptr && !slot.isTrigger);
        if (attached && slot.body == wanted && slot.isTrigger == trigger) continue;
        Detach(slot);
        slot.isTrigger = trigger;
        Attach(slot, wanted);
    }
}

// A solid collider with a body becomes part of that body's compound and gets no Bullet object.
// Static solids and all triggers get their own object; a trigger with a body is also listed there
// so that Remove can find it.
void PhysicsWorld3D::Attach(ColliderSlot& slot, BodySlot* body) {
    slot.body = body;
    if (!slot.shape) RebuildShape(slot);
    if (body != nullptr && !slot.isTrigger) {
        body->solids.push_back(&slot);
        body->compoundDirty = true;
        return;
    }
    if (body != nullptr) body->triggers.push_back(&slot);
    AddOwnObject(slot);
}

// Undoes Attach and is harmless on a slot that is not attached. The compound is only marked here
// and keeps its old child until Sync rebuilds it, so the shape must stay alive until then.
void PhysicsWorld3D::Detach(ColliderSlot& slot) {
    if (BodySlot* body = slot.body) {
        auto drop = [&slot](std::vector<ColliderSlot*>& list) {
            auto it = std::find(list.begin(), list.end(), &slot);
            if (it == list.end()) return false;
            list.erase(it);
            return true;
        };
        if (drop(body->solids)) body->compoundDirty = true;
        drop(body->triggers);
    }
    RemoveOwnObject(slot);
    slot.childIndex = -1;
    slot.body = nullptr;
}

// Builds the Bullet shape for the current settings and stores the matching sizes for the ray
// tests. Scale is applied by magnitude, so a mirrored object gets the same shape as an unmirrored
// one.
void PhysicsWorld3D::RebuildShape(ColliderSlot& slot) {
    const ShapeKey key = KeyOf(*slot.collider);
    const Vector3 scale = Abs(key.scale);
    std::unique_ptr<btCollisionShape> shape;
    switch (key.shape) {
        case Collider::Shape::Box: {
            Vector3 half = Vector3::Scale(Abs(key.size), scale) * 0.5f;
            half = Vector3::Max(half, Vector3(kMinExtent, kMinExtent, kMinExtent));
            auto box = std::make_unique<btBoxShape>(ToBullet(half));
            // The margin lies inside the box; keep it small next to thin boxes.
            box->setMargin(std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})));
            slot.halfExtents = half;
            shape = std::move(box);
            break;
        }
        case Collider::Shape::Sphere: {
            const float r =
                std::max(std::fabs(key.radius) * std::max({scale.x, scale.y, scale.z}), kMinExtent);
            slot.worldRadius = r;
            shape = std::make_unique<btSphereShape>(r);
            break;
        }
        case Collider::Shape::Capsule: {
            const int axis = std::clamp(key.direction, 0, 2);
            // The two axes other than the capsule's own, found by wrapping around: for axis 2 they
            // are 0 and 1.
            const float radial = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
            const float r = std::max(std::fabs(key.radius) * radial, kMinExtent);
            // The height includes both ends, so the radius is taken off each half. Radius 0.5 and
            // height 2 at scale 1 leave a half segment of 0.5. A height below twice the radius
            // would go negative and is held at 0, which makes a sphere.
            const float halfSegment = std::max(0.0f, std::fabs(key.height) * scale[axis] * 0.5f - r);
            slot.worldRadius = r;
            slot.halfSegment = halfSegment;
            slot.axis = axis;
            if (axis == 0) {
                // Bullet's capsule height is the distance between the centres of the two ends, not
                // the full length.
                shape = std::make_unique<btCapsuleShapeX>(r, 2 * halfSegment);
            } else if (axis == 2) {
                shape = std::make_unique<btCapsuleShapeZ>(r, 2 * halfSegment);
            } else {
                shape = std::make_unique<btCapsuleShape>(r, 2 * halfSegment);
            }
            break;
        }
    }
    slot.key = key;
    const bool hadObject = slot.object != nullptr;
    // Taking the object out and adding it again drops the pairs and contacts Bullet holds for the
    // old shape. The slot's id stays the same, so contacts that are still there after the rebuild
    // do not begin again.
    if (hadObject) RemoveOwnObject(slot);
    // The old shape may still be a child of a compound, so it is kept until Sync has rebuilt the
    // compounds.
    if (slot.shape) retired.push_back(std::move(slot.shape));
    slot.shape = std::move(shape);
    if (hadObject) AddOwnObject(slot);
    if (slot.body != nullptr && !slot.isTrigger) slot.body->compoundDirty = true;
}

void PhysicsWorld3D::AddOwnObject(ColliderSlot& slot) {
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(slot.shape.get());
    Category category = Category::StaticSolid;
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (slot.isTrigger && slot.body != nullptr) {
        category = Category::BodyTrigger;
        // A trigger that moves with a body is marked kinematic, since Bullet does not move it
        // itself; its pose is set from the transform. The no-response flag keeps contacts for
        // reporting without pushing anything.
        flags = btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE;
    } else if (slot.isTrigger) {
        category = Category::StaticTrigger;
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    }
    object->setCollisionFlags(flags);
    // The pointer and category have to be in place before addCollisionObject, because Bullet can
    // call the pair filter as soon as the object enters the broadphase.
    object->setUserPointer(&slot);
    object->setUserIndex(static_cast<int>(category));
    const Transform& t = slot.collider->GetTransform();
    slot.position = t.Position();
    slot.rotation = t.Rotation();
    const Vector3 center = slot.position + slot.rotation * ScaledCenter(slot.key);
    SetWorldShape(slot, center, slot.rotation);
    object->setWorldTransform(MakeTransform(center, slot.rotation));
    world->addCollisionObject(object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    // Bullet skips a pair when neither object is active, so a trigger on a body is kept awake to
    // notice sleeping static colliders. Static objects sleep, and so their bounds are not
    // recomputed each step.
    object->setActivationState(slot.body != nullptr ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    slot.object = std::move(object);
}

void PhysicsWorld3D::RemoveOwnObject(ColliderSlot& slot) {
    if (!slot.object) return;
    world->removeCollisionObject(slot.object.get());
    slot.object.reset();
}

void PhysicsWorld3D::AddBodyToWorld(BodySlot& body) {
    if (body.inWorld) return;
    // The category is set again on each entry because isKinematic may have changed while the body
    // was out of the world, and the pair filter depends on it.
    body.body->setUserIndex(
        static_cast<int>(body.isKinematic ? Category::KinematicBody : Category::DynamicBody));
    world->addRigidBody(body.body.get());
    body.body->forceActivationState(DISABLE_DEACTIVATION);
    // addRigidBody gives every body the world's gravity; bodies without gravity keep none.
    if (!body.useGravity) body.body->setGravity(btVector3(0, 0, 0));
    body.inWorld = true;
}

// Leaving the world also drops the body's pairs in Bullet, which is why changes of shape or kind
// are made between this call and AddBodyToWorld.
void PhysicsWorld3D::RemoveBodyFromWorld(BodySlot& body) {
    if (!body.inWorld) return;
    world->removeRigidBody(body.body.get());
    body.inWorld = false;
}

// Brings the Bullet body in line with the component, touching only the settings that differ from
// those last applied. It runs for each body in Sync and again after a compound is built.
void PhysicsWorld3D::ApplySettings(BodySlot& slot) {
    Rigidbody& rb = *slot.rigidbody;
    btRigidBody& body = *slot.body;
    const float mass = std::max(rb.mass, kMinMass);
    const bool kinematicChanged = rb.isKinematic != slot.isKinematic;
    if (kinematicChanged || mass != slot.mass) {
        const bool wasInWorld = slot.inWorld;
        // Pairs were chosen by the old category, so a switch between dynamic and kinematic takes
        // the body out and adds it again below, which makes Bullet ask the filter anew.
        if (kinematicChanged) RemoveBodyFromWorld(slot);
        slot.isKinematic = rb.isKinematic;
        slot.mass = mass;
        if (slot.isKinematic) {
            // Zero mass makes Bullet mark the body static, so the next call clears that flag as it
            // sets the kinematic one.
            body.setMassProps(0, btVector3(0, 0, 0));
            body.setCollisionFlags((body.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                   btCollisionObject::CF_KINEMATIC_OBJECT);
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
        } else {
            btVector3 inertia(0, 0, 0);
            const bool single = slot.solids.size() == 1 &&
                                &slot.solids[0]->collider->GetSceneObject() == &rb.GetSceneObject() &&
                                SameBits(slot.solids[0]->collider->center, Vector3::Zero);
            // A lone centred collider uses the exact formula of its own shape. For a compound,
            // Bullet estimates the inertia from the bounding box, which differs for round shapes.
            if (single) {
                slot.solids[0]->shape->calculateLocalInertia(mass, inertia);
            } else if (!slot.solids.empty()) {
                slot.compound->calculateLocalInertia(mass, inertia);
            } else {
                // A body without solid colliders has no shape to work from, yet needs some inertia
                // to be able to turn: a mass of 2 gives 0.2 about each axis.
                inertia = btVector3(mass, mass, mass) * 0.1f;
            }
            body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            body.setMassProps(mass, inertia);
            body.updateInertiaTensor();
        }
        if (kinematicChanged && wasInWorld) AddBodyToWorld(slot);
    }
    // Gravity is applied again after a change of kind as well, because Bullet turns the
    // acceleration into a force with the body's mass and a kinematic body has none.
    if (rb.useGravity != slot.useGravity || kinematicChanged) {
        slot.useGravity = rb.useGravity;
        if (slot.useGravity) {
            body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(ToBullet(gravity));
        } else {
            body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
            body.setGravity(btVector3(0, 0, 0));
        }
    }
    if (rb.drag != slot.drag || rb.angularDrag != slot.angularDrag) {
        slot.drag = rb.drag;
        slot.angularDrag = rb.angularDrag;
        // A drag of 1 becomes a damping of 0.5 and a drag of 3 one of 0.75, which keeps a quarter
        // of the speed after a second. Negative drag counts as 0, so the damping stays below 1.
        const float linear = std::max(rb.drag, 0.0f);
        const float angular = std::max(rb.angularDrag, 0.0f);
        // Bullet damps by a fraction per second; drag d keeps 1 / (1 + d) of the speed per second.
        body.setDamping(linear / (1 + linear), angular / (1 + angular));
    }
    if (rb.constraints != slot.constraints || kinematicChanged) {
        slot.constraints = rb.constraints;
        const btVector3 linear = ToBullet(LinearFactor(rb.constraints));
        const btVector3 angular = ToBullet(AngularFactor(rb.constraints));
        body.setLinearFactor(linear);
        body.setAngularFactor(angular);
        // The factors scale what later forces and impulses do, so speed already present on a
        // locked axis has to be removed here: (3, 2, 0) with a factor of (1, 0, 1) becomes (3, 0,
        // 0).
        body.setLinearVelocity(body.getLinearVelocity() * linear);
        body.setAngularVelocity(body.getAngularVelocity() * angular);
    }
}

// Builds a new compound from the body's solid colliders and puts the body back into the world. It
// takes the body out first, since its shape, and with it its bounds and contacts, is about to
// change.
void PhysicsWorld3D::RebuildCompound(BodySlot& slot) {
    slot.compoundDirty = false;
    RemoveBodyFromWorld(slot);
    auto compound = std::make_unique<btCompoundShape>(false);
    const Transform& bodyTransform = slot.rigidbody->GetTransform();
    const Vector3 bodyPosition = bodyTransform.Position();
    const Quaternion bodyRotation = bodyTransform.Rotation();
    const Quaternion inverse = Quaternion::Inverse(bodyRotation);
    for (std::size_t i = 0; i < slot.solids.size(); ++i) {
        ColliderSlot& child = *slot.solids[i];
        // Children are added in the order of the list, so a child index reported by Bullet is also
        // an index into solids. ColliderOf depends on this.
        child.childIndex = static_cast<int>(i);
        const Transform& t = child.collider->GetTransform();
        // On the body's own object the offset is exact, without rounding from going through world
        // space, so a centred collider keeps a local centre of exactly zero and passes the test
        // below.
        if (&t == &bodyTransform) {
            child.localCenter = ScaledCenter(child.key);
            child.localRotation = Quaternion::Identity;
        } else {
            const Quaternion rotation = t.Rotation();
            const Vector3 center = t.Position() + rotation * ScaledCenter(child.key);
            // A collider centred at (10, 2, 0) under an unrotated body at (10, 0, 0) gets the
            // local centre (0, 2, 0).
            child.localCenter = inverse * (center - bodyPosition);
            child.localRotation = inverse * rotation;
        }
        compound->addChildShape(MakeTransform(child.localCenter, child.localRotation), child.shape.get());
    }
    if (slot.solids.empty()) compound->addChildShape(btTransform::getIdentity(), slot.placeholder.get());
    // A body made of one centred collider on its own object uses that shape directly: Bullet then
    // keeps its contact points across small gaps, where a compound drops them as soon as the
    // bounds part.
    const bool direct = slot.solids.size() == 1 &&
                        &slot.solids[0]->collider->GetTransform() == &bodyTransform &&
                        SameBits(slot.solids[0]->localCenter, Vector3::Zero);
    // The new shape is set before the old compound is replaced on the next line, so the body does
    // not point to a destroyed shape.
    slot.body->setCollisionShape(direct ? slot.solids[0]->shape.get() : compound.get());
    slot.compound = std::move(compound);
    slot.mass = -1;  // recompute the inertia for the new shape
    // The settings come before the body is added, because its category is taken from isKinematic,
    // and after the compound is stored, because the inertia is computed from it.
    ApplySettings(slot);
    AddBodyToWorld(slot);
    UpdateChildWorldShapes(slot);
}

// Works from Bullet's pose rather than the transform's, so rays meet a body's colliders where the
// simulation has them.
void PhysicsWorld3D::UpdateChildWorldShapes(BodySlot& slot) {
    const btTransform& xf = slot.body->getWorldTransform();
    const Vector3 position = FromBullet(xf.getOrigin());
    const Quaternion rotation = FromBullet(xf.getRotation());
    for (ColliderSlot* child : slot.solids) {
        SetWorldShape(*child, position + rotation * child->localCenter, rotation * child->localRotation);
    }
}

// Carries poses from the scene into Bullet, first for the bodies and their solid children, then
// for colliders with an object of their own. Unchanged poses are left alone, so a body that nobody
// moved keeps Bullet's own value.
void PhysicsWorld3D::PushPoses() {
    for (auto& owned : bodies) {
        BodySlot& slot = *owned;
        btRigidBody& body = *slot.body;
        const Transform& t = slot.rigidbody->GetTransform();
        Vector3 position = t.Position();
        Quaternion rotation = t.Rotation();
        // The recorded pose is what the last sync or write-back left in the transform, so any
        // difference means something else has moved the object since.
        const bool teleported = !SameBits(position, slot.position) || !SameBits(rotation, slot.rotation);
        const bool moving = slot.movePositionPending || slot.moveRotationPending;
        // A pending move takes precedence over the transform. It stays pending here and is cleared
        // by WriteBackPoses, so a sync made for a query does not use it up.
        if (slot.movePositionPending) position = slot.movePosition;
        if (slot.moveRotationPending) rotation = slot.moveRotation;
        if (teleported || moving) {
            body.setWorldTransform(MakeTransform(position, rotation));
            // A kinematic body moved by MovePosition gets the velocity of that move from Bullet;
            // everything else jumps.
            if (!(slot.isKinematic && moving)) body.setInterpolationWorldTransform(body.getWorldTransform());
            if (slot.inWorld) world->updateSingleAabb(&body);
            if (teleported) {
                slot.position = t.Position();
                slot.rotation = t.Rotation();
            }
        }
        // Recorded before the simulation changes it, for the relative velocity that collision
        // callbacks report.
        slot.velocityBeforeStep = FromBullet(body.getLinearVelocity());

        // Children on other objects may have moved relative to the body.
        const Quaternion inverse = Quaternion::Inverse(t.Rotation());
        bool childMoved = false;
        for (ColliderSlot* child : slot.solids) {
            const Transform& ct = child->collider->GetTransform();
            // A collider on the body's own object cannot shift relative to it; a change of its
            // centre or scale goes through RebuildShape instead.
            if (&ct == &t) continue;
            const Quaternion childRotation = ct.Rotation();
            const Vector3 center = ct.Position() + childRotation * ScaledCenter(child->key);
            const Vector3 localCenter = inverse * (center - t.Position());
            const Quaternion localRotation = inverse * childRotation;
            if (Near(localCenter, child->localCenter, kChildPoseTolerance) &&
                Near(localRotation, child->localRotation, kChildPoseTolerance)) {
                continue;
            }
            child->localCenter = localCenter;
            child->localRotation = localRotation;
            slot.compound->updateChildTransform(child->childIndex, MakeTransform(localCenter, localRotation),
                                                false);
            childMoved = true;
        }
        if (childMoved) {
            // updateChildTransform was told not to refresh the compound's bounds, so this is done
            // once after all the children have been placed.
            slot.compound->recalculateLocalAabb();
            if (slot.inWorld) world->updateSingleAabb(&body);
        }
        UpdateChildWorldShapes(slot);
    }
    for (auto& owned : colliders) {
        ColliderSlot& slot = *owned;
        // Solid colliders on a body have no object of their own and were handled with the body
        // above.
        if (!slot.object) continue;
        const Transform& t = slot.collider->GetTransform();
        const Vector3 position = t.Position();
        const Quaternion rotation = t.Rotation();
        if (SameBits(position, slot.position) && SameBits(rotation, slot.rotation)) continue;
        slot.position = position;
        slot.rotation = rotation;
        const Vector3 center = position + rotation * ScaledCenter(slot.key);
        SetWorldShape(slot, center, rotation);
        slot.object->setWorldTransform(MakeTransform(center, rotation));
        // Static objects sleep and Bullet does not refresh their bounds by itself, so without this
        // call the broadphase would still find them at the old place.
        world->updateSingleAabb(slot.object.get());
    }
}

// Brings Bullet up to date with the scene. The order matters: which collider belongs to which body
// comes first, then settings and shapes, then the compounds built from those shapes, and poses
// last, when each body is in the world.
void PhysicsWorld3D::Sync() {
    syncNeeded = false;
    for (auto& slot : colliders) {
        // isTrigger is a plain public field and parents can change without notice, so both are
        // compared here. One difference is enough, since RefreshTopology goes through all
        // colliders.
        if (slot->collider->isTrigger != slot->isTrigger ||
            slot->collider->GetTransform().Parent() != slot->parentSeen) {
            topologyDirty = true;
            break;
        }
    }
    if (topologyDirty) RefreshTopology();
    for (auto& body : bodies)
        ApplySettings(*body);
    for (auto& slot : colliders) {
        // The layer is copied so that ray tests can filter without going back to the scene object;
        // a change of layer is seen from the next sync on.
        slot->layer = slot->collider->GetSceneObject().Layer();
        if (!(KeyOf(*slot->collider) == slot->key)) RebuildShape(*slot);
    }
    for (auto& body : bodies) {
        // Bodies that are not in the world are included, so a new body without any collider is
        // also built and added here.
        if (body->compoundDirty || !body->inWorld) RebuildCompound(*body);
    }
    // By now the compounds have been rebuilt with the new shapes, so nothing points to the
    // replaced ones any more and they can be freed.
    retired.clear();
    PushPoses();
}

// Syncs at most once a frame for queries, unless components were added or removed in between. A
// transform changed after the first query of a frame is therefore not seen by later ones until the
// next Sync.
void PhysicsWorld3D::SyncForQuery() {
    const std::int64_t frame = Time::FrameCount();
    if (!syncNeeded && !topologyDirty && frame == syncedFrame) return;
    Sync();
    syncedFrame = frame;
}

// Copies the simulated poses into the transforms. Kinematic bodies are not moved by the
// simulation, so only a pending MovePosition or MoveRotation is written for them.
void PhysicsWorld3D::WriteBackPoses() {
    for (auto& owned : bodies) {
        BodySlot& slot = *owned;
        if (!slot.inWorld) continue;
        Transform& t = slot.rigidbody->GetTransform();
        if (!slot.isKinematic) {
            const btTransform& xf = slot.body->getWorldTransform();
            t.SetPosition(FromBullet(xf.getOrigin()));
            t.SetRotation(FromBullet(xf.getRotation()).Normalized());
            // Bullet moves bodies after its collision pass, so the bounds are refreshed for
            // queries made before the next step.
            world->updateSingleAabb(slot.body.get());
        } else {
            if (slot.movePositionPending) t.SetPosition(slot.movePosition);
            if (slot.moveRotationPending) t.SetRotation(slot.moveRotation);
        }
        slot.movePositionPending = false;
        slot.moveRotationPending = false;
        // Read back from the transform instead of taken from Bullet, because a hierarchy can round
        // the value. Otherwise the next PushPoses would take that rounding for a move by a script.
        slot.position = t.Position();
        slot.rotation = t.Rotation();
        UpdateChildWorldShapes(slot);
    }
    // Triggers riding on bodies follow their transforms at once, so queries after the step see them there.
    for (auto& owned : colliders) {
        ColliderSlot& slot = *owned;
        if (!slot.object || slot.body == nullptr) continue;
        const Transform& t = slot.collider->GetTransform();
        slot.position = t.Position();
        slot.rotation = t.Rotation();
        const Vector3 center = slot.position + slot.rotation * ScaledCenter(slot.key);
        SetWorldShape(slot, center, slot.rotation);
        slot.object->setWorldTransform(MakeTransform(center, slot.rotation));
        world->updateSingleAabb(slot.object.get());
    }
}

ColliderSlot* PhysicsWorld3D::ColliderOf(const btCollisionObject* object, int childIndex) const {
    if (!IsBody(CategoryOf(object))) return static_cast<ColliderSlot*>(object->getUserPointer());
    const auto* body = static_cast<const BodySlot*>(object->getUserPointer());
    if (childIndex >= 0 && static_cast<std::size_t>(childIndex) < body->solids.size()) {
        return body->solids[static_cast<std::size_t>(childIndex)];
    }
    // When a body uses its one collider's shape directly there is no compound child and the index
    // is not usable, but the answer is clear. With several colliders and no valid index the result
    // is null and the caller drops the point.
    return body->solids.size() == 1 ? body->solids[0] : nullptr;
}

void PhysicsWorld3D::Step(float delta) {
    Sync();
    // Zero substeps makes Bullet advance once by exactly delta. The caller already supplies fixed
    // steps, so Bullet must not divide them again.
    world->stepSimulation(delta, 0);
    WriteBackPoses();
    // Callbacks come last, when transforms and queries already show the result of the step.
    CollectAndDeliverContacts();
}

// Groups Bullet's contact points by collider pair, compares the pairs with the previous step to
// find those that have just begun, and tells both sides. The scratch lists are members, cleared at
// the start and reused from step to step.
void PhysicsWorld3D::CollectAndDeliverContacts() {
    points.clear();
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(i);
        const int count = manifold->getNumContacts();
        if (count == 0) continue;
        const btCollisionObject* objectA = manifold->getBody0();
        const btCollisionObject* objectB = manifold->getBody1();
        for (int j = 0; j < count; ++j) {
            const btManifoldPoint& p = manifold->getContactPoint(j);
            ColliderSlot* a = ColliderOf(objectA, p.m_index0);
            ColliderSlot* b = ColliderOf(objectB, p.m_index1);
            if (a == nullptr || b == nullptr || a == b) continue;
            Vector3 normal = FromBullet(p.m_normalWorldOnB);  // from b towards a
            // The lower id goes first, so a pair has the same key whichever way round Bullet
            // reports it. The normal is flipped with the swap to keep pointing from b towards a.
            if (a->id > b->id) {
                std::swap(a, b);
                normal = normal * -1.0f;
            }
            const Vector3 point =
                (FromBullet(p.getPositionWorldOnA()) + FromBullet(p.getPositionWorldOnB())) * 0.5f;
            points.push_back(
                PointRecord{(std::uint64_t{a->id} << 32) | b->id, a, b, point, normal, p.getDistance()});
        }
    }
    // Sorting brings together the points of a pair that come from different manifolds, and a
    // stable sort keeps Bullet's order within the pair. It also leaves the key lists built below
    // sorted, which their binary searches need.
    std::stable_sort(points.begin(), points.end(),
                     [](const PointRecord& x, const PointRecord& y) { return x.key < y.key; });

    // A pair begins touching when a point reaches distance 0 and stays touching while Bullet keeps
    // any point for it, so resting contacts that hover around 0 do not begin again and again.
    touchingNext.clear();
    approachesNext.clear();
    begun.clear();
    // The velocity from before the step, as the solver has changed the current one by now. Static
    // colliders count as standing still.
    const auto velocityOf = [](const ColliderSlot* slot) {
        return slot->body != nullptr ? slot->body->velocityBeforeStep : Vector3::Zero;
    };
    for (std::size_t i = 0; i < points.size();) {
        std::size_t end = i;
        bool deep = false;
        while (end < points.size() && points[end].key == points[i].key) {
            deep = deep || points[end].distance <= 0;
            ++end;
        }
        const std::uint64_t key = points[i].key;
        auto seen = std::lower_bound(approaches.begin(), approaches.end(), key,
                                     [](const Approach& a, std::uint64_t k) { return a.key < k; });
        // Keeps the velocities from the step in which the pair first had any point. Bullet can
        // report a point at distance 0.02 and slow the body before it touches; a body that came in
        // at 5 still reports 5 when the distance reaches 0 a step later.
        const Approach approach = seen != approaches.end() && seen->key == key
                                      ? *seen
                                      : Approach{key, velocityOf(points[i].a), velocityOf(points[i].b)};
        approachesNext.push_back(approach);
        const bool before = std::binary_search(touching.begin(), touching.end(), key);
        // A pair with no points left is not carried over, so its next touch counts as a new
        // beginning. A pair that merely hovers from the start is not recorded here until a point
        // reaches 0.
        if (deep || before) touchingNext.push_back(key);
        if (deep && !before) begun.push_back(Span{i, end, approach.velocityA, approach.velocityB});
        i = end;
    }
    // The new state is in place before any callback runs, even when nothing has begun.
    std::swap(touching, touchingNext);
    std::swap(approaches, approachesNext);
    if (begun.empty()) return;

    // Everything a callback needs is copied out first: callbacks may destroy colliders, bodies and
    // objects, or change the world.
    struct Side {
        Ref<SceneObject> receivers[2];
        bool trigger = false;
        Ref<Collider> other;
        Collision collision;
    };
    std::vector<Side> sides;
    sides.reserve(begun.size() * 2);
    for (const Span& span : begun) {
        const PointRecord& first = points[span.begin];
        ColliderSlot* pair[2] = {first.a, first.b};
        // One trigger is enough to turn the pair into an overlap for both sides, with no contact
        // data.
        const bool trigger = first.a->isTrigger || first.b->isTrigger;
        for (int s = 0; s < 2; ++s) {
            ColliderSlot& self = *pair[s];
            ColliderSlot& other = *pair[1 - s];
            Side side;
            side.trigger = trigger;
            side.receivers[0] = &self.collider->GetSceneObject();
            // The body's object is told as well when it is a different one. If it is the same
            // object, a second entry would deliver the event to it twice.
            if (self.body != nullptr &&
                &self.body->rigidbody->GetSceneObject() != &self.collider->GetSceneObject()) {
                side.receivers[1] = &self.body->rigidbody->GetSceneObject();
            }
            side.other = other.collider;
            if (!trigger) {
                Collision& c = side.collision;
                c.collider = other.collider;
                c.rigidbody = other.body != nullptr ? other.body->rigidbody : nullptr;
                c.transform = other.body != nullptr ? &other.body->rigidbody->GetTransform()
                                                    : &other.collider->GetTransform();
                const Vector3 vSelf = s == 0 ? span.velocityA : span.velocityB;
                const Vector3 vOther = s == 0 ? span.velocityB : span.velocityA;
                // If a falls at (0, -5, 0) onto a static b, a is told (0, 5, 0) and b is told (0,
                // -5, 0).
                c.relativeVelocity = vOther - vSelf;
                // Stored normals point from b towards a, which is already from the other side
                // towards a; for b they are reversed.
                const float sign = s == 0 ? 1.0f : -1.0f;
                for (std::size_t k = span.begin; k < span.end; ++k) {
                    const PointRecord& p = points[k];
                    c.contacts.push_back(
                        ContactPoint{p.point, p.normal * sign, p.distance, self.collider, other.collider});
                }
            }
            sides.push_back(std::move(side));
        }
    }
    std::vector<Ref<Component>> scratch;
    for (Side& side : sides) {
        for (const Ref<SceneObject>& receiver : side.receivers) {
            if (side.trigger) {
                DeliverTo(receiver, scratch, [&side](Component& c) {
                    // An earlier callback in this loop may have destroyed the other collider, in
                    // which case the reference is empty and the event is dropped.
                    if (Collider* other = side.other.Get()) c.OnTriggerEnter(*other);
                });
            } else {
                DeliverTo(receiver, scratch, [&side](Component& c) { c.OnCollisionEnter(side.collision); });
            }
        }
    }
}

// Expects a unit direction, since the exact tests and the returned distance rely on it;
// Physics::Raycast takes care of that.
std::optional<RaycastHit> PhysicsWorld3D::Raycast(Vector3 origin, Vector3 direction, float maxDistance,
                                                  LayerMask mask, bool hitTriggers) {
    SyncForQuery();
    const float length = std::min(maxDistance, kMaxRayLength);
    RayCallback callback(origin, direction, length, mask, hitTriggers);
    // The end point uses the slightly widened length so that it agrees with m_lambda_max. Hits in
    // the extra stretch are still refused, because best starts at the true length.
    broadphase->rayTest(ToBullet(origin), ToBullet(origin + direction * callback.m_lambda_max), callback);
    if (callback.hit == nullptr) return std::nullopt;
    const ColliderSlot& slot = *callback.hit;
    RaycastHit hit;
    hit.collider = slot.collider;
    // A hit on a body reports the body's transform, which may belong to a parent of the object
    // that carries the collider.
    if (slot.body != nullptr) {
        hit.rigidbody = slot.body->rigidbody;
        hit.transform = &slot.body->rigidbody->GetTransform();
    } else {
        hit.transform = &slot.collider->GetTransform();
    }
    hit.distance = callback.best;
    hit.point = origin + direction * callback.best;
    hit.normal = callback.normal;
    return hit;
}

}  // namespace detail

// --- The module ---

Physics::Physics() : world_(std::make_unique<detail::PhysicsWorld3D>()) {
    g_currentPhysics = this;
    // Components enabled while there was no module found no Current and were not added, so they
    // are taken over here.
    detail::AdoptEnabledComponents<Rigidbody, Collider>(*world_);
}

// The world goes first and clears the components' slot pointers. Current is reset only if it still
// refers to this module, because a newer one may have taken its place.
Physics::~Physics() {
    world_.reset();
    if (g_currentPhysics == this) g_currentPhysics = nullptr;
}

Physics* Physics::Current() {
    return g_currentPhysics;
}

std::optional<RaycastHit> Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance,
                                           LayerMask layerMask, QueryTriggerInteraction triggers) {
    Physics* physics = Current();
    // Written as a negation so that NaN is refused along with negative distances.
    if (physics == nullptr || !(maxDistance >= 0)) return std::nullopt;
    const float length = direction.Magnitude();
    if (!(length > 1e-12f) || !std::isfinite(length)) {
        Log::Warning("Physics.Raycast: the ray has no direction; pass a non-zero direction vector");
        return std::nullopt;
    }
    const bool hitTriggers = triggers == QueryTriggerInteraction::UseGlobal
                                 ? physics->world_->queriesHitTriggers
                                 : triggers == QueryTriggerInteraction::Collide;
    // The direction is made unit length, so maxDistance is in world units however long the given
    // vector is: (0, 0, 5) with a distance of 10 reaches 10 units, not 50.
    return physics->world_->Raycast(origin, direction / length, maxDistance, layerMask, hitTriggers);
}

// Syncs at once, even if a query has already synced this frame, and notes the frame so that the
// next query does not repeat the work.
void Physics::SyncTransforms() {
    if (Physics* physics = Current()) {
        physics->world_->Sync();
        physics->world_->syncedFrame = Time::FrameCount();
    }
}

Vector3 Physics::Gravity() {
    Physics* physics = Current();
    // Without a module the default gravity is reported, and SetGravity has no effect.
    return physics != nullptr ? physics->world_->gravity : Vector3(0.0f, -9.81f, 0.0f);
}

void Physics::SetGravity(Vector3 gravity) {
    Physics* physics = Current();
    if (physics == nullptr) return;
    physics->world_->gravity = gravity;
    physics->world_->world->setGravity(detail::ToBullet(gravity));
    for (auto& body : physics->world_->bodies) {
        // Bullet's setGravity hands the new value to bodies in the world, so those that opted out
        // are put back to zero.
        if (!body->useGravity) body->body->setGravity(btVector3(0, 0, 0));
    }
}

bool Physics::QueriesHitTriggers() {
    Physics* physics = Current();
    // Without a module the answer is true.
    return physics == nullptr || physics->world_->queriesHitTriggers;
}

void Physics::SetQueriesHitTriggers(bool hit) {
    if (Physics* physics = Current()) physics->world_->queriesHitTriggers = hit;
}

void Physics::OnFixedStep(float fixedDelta) {
    world_->Step(fixedDelta);
}

void Physics::Add(Collider& collider) {
    world_->Add(collider);
}
void Physics::Remove(Collider& collider) {
    world_->Remove(collider);
}
void Physics::Add(Rigidbody& body) {
    world_->Add(body);
}
void Physics::Remove(Rigidbody& body) {
    world_->Remove(body);
}

// Counts pairs as the last step left them, overlaps with triggers included. A collider removed
// since then is still counted until the next step.
std::size_t Physics::TouchingPairCount() const {
    return world_->touching.size();
}

}  // namespace engine
