#pragma once
// 2D colliders in the x-y plane: boxes and circles. A 2D collider moves with the
// 2D rigid body on its object or the nearest parent that has one; with none above
// it the collider is static. The object's world scale (x and y) scales the shape, and
// its turn about z turns it. Triggers report overlaps instead of colliding.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"
#include "engine/reflection/TypeRegistry.h"

namespace engine {

class Rigidbody2D;
namespace detail {
struct Collider2DSlot;
struct PhysicsWorld2D;
}  // namespace detail

class Collider2D : public Component {
    REFLECTED_TYPE(Collider2D);

public:
    enum class Shape { Box, Circle };

    // Centre of the shape relative to the object, in its local x-y plane.
    Vector2 offset = Vector2::Zero;
    // Triggers report overlaps (OnTriggerEnter2D...) instead of colliding.
    bool isTrigger = false;

    Shape GetShape() const { return shape_; }
    // The 2D rigid body this collider moves with; null when static.
    Rigidbody2D* AttachedRigidbody() const;
    // Whether the collider covers a world point (x, y), as the world stood at the last sync.
    bool OverlapPoint(Vector2 point) const;

protected:
    explicit Collider2D(Shape shape) : shape_(shape) {}
    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct detail::PhysicsWorld2D;
    Shape shape_;
    detail::Collider2DSlot* slot_ = nullptr;  // set while the 2D module holds this collider
};

class BoxCollider2D final : public Collider2D {
    REFLECTED_TYPE(BoxCollider2D);

public:
    BoxCollider2D() : Collider2D(Shape::Box) {}
    // Width and height in the object's local x-y plane.
    Vector2 size = Vector2::One;
};

class CircleCollider2D final : public Collider2D {
    REFLECTED_TYPE(CircleCollider2D);

public:
    CircleCollider2D() : Collider2D(Shape::Circle) {}
    // Scaled by the larger of the object's x and y scale.
    float radius = 0.5f;
};

// One point where two 2D colliders touch.
struct ContactPoint2D {
    Vector2 point;         // world point
    Vector2 normal;        // unit normal pointing from the other collider towards this one
    float separation = 0;  // negative when the shapes overlap
};

// What a component learns about a 2D contact of its object.
struct Collision2D {
    Ref<Collider2D> collider;              // the other collider
    Ref<Collider2D> otherCollider;         // this object's collider in the pair
    Ref<Rigidbody2D> rigidbody;            // the other collider's body; absent when it is static
    Ref<Rigidbody2D> otherRigidbody;       // this collider's body; absent when it is static
    std::vector<ContactPoint2D> contacts;  // empty in the exit notification
    // Velocity of the other body relative to this one (other minus this) before the step.
    Vector2 relativeVelocity;
};

}  // namespace engine
