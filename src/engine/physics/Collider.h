#pragma once
// 3D colliders: box, sphere and capsule shapes placed on a scene object. A collider
// moves with the rigid body on its object or the nearest parent that has one; with
// no rigid body above it the collider is static. The object's world (lossy) scale
// scales the shape. A trigger collider blocks nothing and reports overlaps instead.
// Colliders take part in physics while enabled on an active object.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/reflection/TypeRegistry.h"

namespace engine {

class Rigidbody;
namespace detail {
struct ColliderSlot;
struct PhysicsWorld3D;
}  // namespace detail

class Collider : public Component {
    REFLECTED_TYPE(Collider);

public:
    enum class Shape { Box, Sphere, Capsule };

    // Centre of the shape in the object's local space.
    Vector3 center = Vector3::Zero;
    // Triggers report overlaps (OnTriggerEnter) instead of colliding.
    bool isTrigger = false;

    Shape GetShape() const { return shape_; }
    // The rigid body this collider moves with; null for a static collider or without physics.
    Rigidbody* AttachedRigidbody() const;

protected:
    explicit Collider(Shape shape) : shape_(shape) {}
    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct detail::PhysicsWorld3D;
    Shape shape_;
    detail::ColliderSlot* slot_ = nullptr;  // set while the physics module holds this collider
};

// An axis-aligned box in the object's local space.
class BoxCollider final : public Collider {
    REFLECTED_TYPE(BoxCollider);

public:
    BoxCollider() : Collider(Shape::Box) {}
    // Edge lengths along the local x, y and z axes.
    Vector3 size = Vector3::One;
};

class SphereCollider final : public Collider {
    REFLECTED_TYPE(SphereCollider);

public:
    SphereCollider() : Collider(Shape::Sphere) {}
    // Scaled by the largest of the object's three scale factors.
    float radius = 0.5f;
};

// A cylinder with half-sphere ends along one local axis.
class CapsuleCollider final : public Collider {
    REFLECTED_TYPE(CapsuleCollider);

public:
    CapsuleCollider() : Collider(Shape::Capsule) {}
    // Radius of the cylinder and the ends; scaled by the larger of the two cross-axis scales.
    float radius = 0.5f;
    // Length from end to end, the half spheres included; never less than twice the radius.
    float height = 2.0f;
    // The axis it lies along: 0 x, 1 y, 2 z.
    int direction = 1;
};

// One point where two colliders touch.
struct ContactPoint {
    Vector3 point;         // world point, midway between the two surfaces
    Vector3 normal;        // unit normal pointing from the other collider towards this one
    float separation = 0;  // distance between the surfaces there; negative when they overlap
    Ref<Collider> thisCollider;
    Ref<Collider> otherCollider;
};

// What a component learns when a collision of its object begins.
struct Collision {
    Ref<Collider> collider;    // the other collider
    Ref<Rigidbody> rigidbody;  // the other collider's rigid body; absent when it is static
    // The object that owns the other rigid body, or else the other collider's own object.
    Ref<Transform> transform;
    std::vector<ContactPoint> contacts;  // the touching points of the pair
    // Velocity of the other body relative to this one (other minus this) just before the step.
    Vector3 relativeVelocity;
};

}  // namespace engine
