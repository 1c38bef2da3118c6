#pragma once
// Inside of the 3D physics module: the Bullet world and the records that tie each
// collider and rigid body component to its Bullet objects. Only the physics
// sources include this header.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace engine::detail {

struct BodySlot;

// What a Bullet collision object stands for; kept in its user index.
enum class Category : int {
    StaticSolid = 1,  // a collider without a rigid body
    StaticTrigger,    // a trigger without a rigid body
    BodyTrigger,      // a trigger that moves with a rigid body
    DynamicBody,      // the compound of a dynamic body's solid colliders
    KinematicBody,    // the same for a kinematic body
};

// A collider's authored shape as last built; any difference rebuilds the shape.
struct ShapeKey {
    Collider::Shape shape = Collider::Shape::Box;
    Vector3 center;
    Vector3 size;
    float radius = 0;
    float height = 0;
    int direction = 1;
    Vector3 scale;  // world (lossy) scale of the collider's object
    bool operator==(const ShapeKey&) const;
};

struct ColliderSlot {
    Collider* collider = nullptr;  // valid for the slot's life: the component removes itself on disable
    std::uint32_t id = 0;          // never reused, so pair keys stay unique
    BodySlot* body = nullptr;      // the body it moves with; null when static
    bool isTrigger = false;        // as built
    int childIndex = -1;           // index in the body's compound, or -1 for an object of its own
    ShapeKey key;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // static colliders and triggers own one
    const Transform* parentSeen = nullptr;      // parent of its object when it was attached
    int layer = 0;

    // Transform pose last pushed (own objects) or offset from the body (compound children).
    Vector3 position;
    Quaternion rotation;

    // The shape in world space, for ray tests.
    Vector3 worldCenter;
    Quaternion worldRotation;
    Vector3 halfExtents;       // box
    float worldRadius = 0;     // sphere and capsule
    float halfSegment = 0;     // capsule: half the distance between the end centres
    int axis = 1;              // capsule axis
    Vector3 localCenter;       // compound children: shape centre in the body's frame
    Quaternion localRotation;  // compound children: shape rotation in the body's frame
};

struct BodySlot {
    Rigidbody* rigidbody = nullptr;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> placeholder;  // a body without solid colliders still simulates
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderSlot*> solids;    // compound children, in child order
    std::vector<ColliderSlot*> triggers;  // trigger colliders that move with it
    bool compoundDirty = true;
    bool inWorld = false;

    // Settings as applied to Bullet.
    float mass = -1;
    float drag = -1;
    float angularDrag = -1;
    bool useGravity = true;
    bool isKinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;

    Vector3 position;  // pose last exchanged with the transform
    Quaternion rotation;
    Vector3 velocityBeforeStep;
    bool movePositionPending = false;
    bool moveRotationPending = false;
    Vector3 movePosition;
    Quaternion moveRotation;
};

// Bullet's vectors and rotations carry the engine's values component by component.
inline btVector3 ToBullet(Vector3 v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion ToBullet(Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}
inline Vector3 FromBullet(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quaternion FromBullet(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

// Masses below this are taken as this; Bullet treats a mass of 0 as immovable.
constexpr float kMinMass = 1.0e-7f;

// 1 along the world axes a body may move along (turn about), 0 along the frozen ones.
inline Vector3 LinearFactor(RigidbodyConstraints c) {
    return {HasAll(c, RigidbodyConstraints::FreezePositionX) ? 0.0f : 1.0f,
            HasAll(c, RigidbodyConstraints::FreezePositionY) ? 0.0f : 1.0f,
            HasAll(c, RigidbodyConstraints::FreezePositionZ) ? 0.0f : 1.0f};
}
inline Vector3 AngularFactor(RigidbodyConstraints c) {
    return {HasAll(c, RigidbodyConstraints::FreezeRotationX) ? 0.0f : 1.0f,
            HasAll(c, RigidbodyConstraints::FreezeRotationY) ? 0.0f : 1.0f,
            HasAll(c, RigidbodyConstraints::FreezeRotationZ) ? 0.0f : 1.0f};
}

struct PhysicsWorld3D {
    PhysicsWorld3D();
    ~PhysicsWorld3D();

    void Add(Collider& collider);
    void Remove(Collider& collider);
    void Add(Rigidbody& body);
    void Remove(Rigidbody& body);

    // Brings the Bullet world in line with the components and transforms.
    void Sync();
    // Syncs when the frame changed since the last sync or something was added.
    void SyncForQuery();
    void Step(float delta);
    std::optional<RaycastHit> Raycast(Vector3 origin, Vector3 direction, float maxDistance, LayerMask mask,
                                      bool hitTriggers);

    // Parts of Sync.
    void RefreshTopology();
    void Attach(ColliderSlot& slot, BodySlot* body);
    void Detach(ColliderSlot& slot);
    void ApplySettings(BodySlot& body);
    void RebuildCompound(BodySlot& body);
    void AddBodyToWorld(BodySlot& body);
    void RemoveBodyFromWorld(BodySlot& body);
    void AddOwnObject(ColliderSlot& slot);
    void RemoveOwnObject(ColliderSlot& slot);
    void RebuildShape(ColliderSlot& slot);
    void PushPoses();
    void WriteBackPoses();
    void UpdateChildWorldShapes(BodySlot& body);
    void CollectAndDeliverContacts();
    BodySlot* FindBody(const Collider& collider) const;
    ColliderSlot* ColliderOf(const btCollisionObject* object, int childIndex) const;

    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btOverlapFilterCallback> filter;

    std::vector<std::unique_ptr<ColliderSlot>> colliders;
    std::vector<std::unique_ptr<BodySlot>> bodies;
    std::uint32_t nextId = 1;
    bool topologyDirty = false;
    bool syncNeeded = true;
    std::int64_t syncedFrame = -1;
    Vector3 gravity{0.0f, -9.81f, 0.0f};
    bool queriesHitTriggers = true;

    // Pairs touching after the previous step, as sorted keys; reused between steps.
    std::vector<std::uint64_t> touching;
    std::vector<std::uint64_t> touchingNext;
    struct PointRecord {
        std::uint64_t key;  // the two collider ids, lower first
        ColliderSlot* a;
        ColliderSlot* b;
        Vector3 point;
        Vector3 normal;  // from b towards a
        float distance;
    };
    struct Span {
        std::size_t begin;
        std::size_t end;
        Vector3 velocityA;  // of the two bodies as they approached
        Vector3 velocityB;
    };
    std::vector<PointRecord> points;
    std::vector<Span> begun;
    // Pairs Bullet has points for, sorted by key, with the bodies' velocities from the step their
    // first point appeared: the solver stops a body before it touches, so by the step a point
    // reaches distance 0 the impact speed is gone.
    struct Approach {
        std::uint64_t key;
        Vector3 velocityA;
        Vector3 velocityB;
    };
    std::vector<Approach> approaches;
    std::vector<Approach> approachesNext;
    // Shapes replaced or left by removed colliders; a body's compound may point at them until it
    // is rebuilt at the next sync.
    std::vector<std::unique_ptr<btCollisionShape>> retired;
};

}  // namespace engine::detail
