#pragma once
// A 2D rigid body: makes the 2D colliders of its object and of the children below
// it move as one in the x-y plane. Writes back x, y and the turn about z; the
// transform's z and its tilt about x and y are left alone.

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/reflection/TypeRegistry.h"

namespace engine {

namespace detail {
struct Body2DSlot;
struct PhysicsWorld2D;
}  // namespace detail

enum class RigidbodyType2D {
    Dynamic,    // moved by gravity, forces and contacts
    Kinematic,  // follows its transform; pushes dynamic bodies, ignores forces
    Static,     // does not move
};

enum class ForceMode2D {
    Force,    // acts during the next physics step
    Impulse,  // changes the velocity now
};

class Rigidbody2D final : public Component {
    REFLECTED_TYPE(Rigidbody2D);

public:
    // Changes to these fields take effect at the next physics step.
    RigidbodyType2D bodyType = RigidbodyType2D::Dynamic;
    // Whether it takes part at all; a body that is not simulated neither moves nor touches.
    bool simulated = true;
    float gravityScale = 1.0f;
    float mass = 1.0f;  // kilograms, for dynamic bodies
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool freezeRotation = false;

    // Linear velocity in world units per second.
    Vector2 Velocity() const;
    void SetVelocity(Vector2 velocity);
    // Turning speed about z, in degrees per second.
    float AngularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    // Applies a force or an impulse at the centre; only dynamic bodies respond.
    void AddForce(Vector2 force, ForceMode2D mode = ForceMode2D::Force);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct detail::PhysicsWorld2D;
    detail::Body2DSlot* slot_ = nullptr;
    Vector2 velocity_;
    float angularVelocity_ = 0;
};

}  // namespace engine
