#pragma once
// Inside of the 2D physics module: the Box2D world and the records that tie each 2D
// collider and body component to its Box2D objects. Only the physics sources include
// this header.

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/Rigidbody2D.h"

namespace engine::detail {

struct Body2DSlot;

// A 2D shape as placed in its Box2D body; any difference rebuilds the fixture.
struct Shape2DKey {
    Collider2D::Shape shape = Collider2D::Shape::Box;
    Vector2 center;    // in the body's frame
    float angle = 0;   // radians, in the body's frame
    Vector2 halfSize;  // box
    float radius = 0;  // circle
    bool isTrigger = false;
};

struct Collider2DSlot {
    Collider2D* collider = nullptr;
    std::uint32_t id = 0;
    Body2DSlot* body = nullptr;  // null when static
    b2Body* ownBody = nullptr;   // the static body of a collider without a rigid body
    b2Fixture* fixture = nullptr;
    Shape2DKey key;
    const Transform* parentSeen = nullptr;
    int layer = 0;
    float z = 0;       // world z, for picking among overlapping colliders
    Vector3 position;  // transform pose last pushed into the own body
    Quaternion rotation;
};

struct Body2DSlot {
    Rigidbody2D* rigidbody = nullptr;
    b2Body* body = nullptr;
    std::vector<Collider2DSlot*> colliders;
    bool massDirty = true;

    // Settings as applied to Box2D.
    bool settingsKnown = false;
    RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
    bool simulated = true;
    float gravityScale = 1;
    float mass = 1;
    float drag = 0;
    float angularDrag = 0;
    bool freezeRotation = false;

    Vector3 position;  // transform pose last exchanged
    Quaternion rotation;
    float angle = 0;  // Box2D angle written into `rotation`
    Vector2 velocityBeforeStep;
};

struct PhysicsWorld2D final : b2ContactListener {
    PhysicsWorld2D();
    ~PhysicsWorld2D() override;

    void Add(Collider2D& collider);
    void Remove(Collider2D& collider);
    void Add(Rigidbody2D& body);
    void Remove(Rigidbody2D& body);

    void Sync();
    void SyncForQuery();
    void Step(float delta);
    Collider2D* OverlapPoint(Vector2 point, LayerMask mask);

    void RefreshTopology();
    void Attach(Collider2DSlot& slot, Body2DSlot* body);
    void Detach(Collider2DSlot& slot);
    void DestroyFixture(Collider2DSlot& slot);
    void BuildFixture(Collider2DSlot& slot);
    Shape2DKey KeyFor(const Collider2DSlot& slot) const;
    void ApplySettings(Body2DSlot& body);
    void ApplyMass(Body2DSlot& body);
    void PushPoses();
    void WriteBackPoses();
    void Deliver();
    Body2DSlot* FindBody(const Collider2D& collider) const;

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;

    Vector2 gravity{0.0f, -9.81f};  // before `world`, which is made from it
    std::unique_ptr<b2World> world;
    std::vector<std::unique_ptr<Collider2DSlot>> colliders;
    std::vector<std::unique_ptr<Body2DSlot>> bodies;
    std::uint32_t nextId = 1;
    bool topologyDirty = false;
    bool syncNeeded = true;
    std::int64_t syncedFrame = -1;
    bool stepping = false;
    bool queriesHitTriggers = true;

    // Pairs touching now, each one Box2D contact.
    struct Pair {
        b2Contact* contact;
        Collider2DSlot* a;  // fixture A's collider
        Collider2DSlot* b;
        bool trigger;
        bool begunThisStep;
    };
    std::vector<Pair> pairs;
    // Pairs that stopped touching during the step, with what their exit notification needs.
    struct Ended {
        Ref<Collider2D> a, b;
        Ref<Rigidbody2D> bodyA, bodyB;
        Vector2 velocityA, velocityB;
        bool trigger;
    };
    std::vector<Ended> ended;
    // What one component side of a pair is told; kept between steps so resting pairs reuse it.
    struct Side {
        enum class Kind { Enter, Stay, Exit } kind = Kind::Stay;
        bool trigger = false;
        Ref<SceneObject> receivers[2];
        Collision2D collision;
    };
    std::vector<Side> sides;
    std::vector<Ref<Component>> scratch;
};

}  // namespace engine::detail
