#pragma once
// A rigid body: makes the colliders of its object and of the children below it
// (down to the next rigid body) move as one, driven by gravity, forces and
// contacts (dynamic) or by its transform alone (kinematic). It takes part in
// physics while enabled on an active object; without the physics module it keeps
// its settings and does nothing.

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/math/Math.h"
#include "engine/reflection/FieldTraits.h"
#include "engine/reflection/TypeRegistry.h"

namespace engine {

namespace detail {
struct BodySlot;
struct PhysicsWorld3D;
}  // namespace detail

// How AddForce and AddTorque use their vector.
enum class ForceMode {
    Force,           // a force (mass x distance / s²) acting over the next physics step
    Acceleration,    // an acceleration over the next physics step, whatever the mass
    Impulse,         // an instant change of momentum (mass x distance / s)
    VelocityChange,  // an instant change of velocity, whatever the mass
};

// Axes a body may not move along or turn about, in world space. Flags combine with |.
enum class RigidbodyConstraints : std::uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
    FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
    FreezeAll = FreezePosition | FreezeRotation,
};

constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<std::uint32_t>(a) & static_cast<std::uint32_t>(b));
}
// Whether every flag of `flags` is set in `set`.
constexpr bool HasAll(RigidbodyConstraints set, RigidbodyConstraints flags) {
    return (set & flags) == flags;
}

class Rigidbody final : public Component {
    REFLECTED_TYPE(Rigidbody);

public:
    // Changes to these fields take effect at the next physics step.
    float mass = 1.0f;          // kilograms; values below 1e-7 are treated as 1e-7
    float drag = 0.0f;          // slows linear motion; 0 for none
    float angularDrag = 0.05f;  // slows turning
    bool useGravity = true;
    // A kinematic body follows its transform (or MovePosition) and pushes dynamic bodies aside;
    // forces and contacts do not move it.
    bool isKinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;

    // Linear velocity in world units per second.
    Vector3 Velocity() const;
    // Sets the linear velocity now; frozen axes keep 0.
    void SetVelocity(Vector3 velocity);
    // Angular velocity in radians per second about a world axis.
    Vector3 AngularVelocity() const;
    void SetAngularVelocity(Vector3 velocity);
    // Applies a force at the centre (the object's origin); Force and Acceleration act during the
    // next physics step only, Impulse and VelocityChange change the velocity now. Kinematic
    // bodies ignore forces.
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    // The same for turning, about a world axis.
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    // Moves the body to a world position at the next physics step; a kinematic body moves there
    // smoothly, pushing what is in the way, and its transform follows.
    void MovePosition(Vector3 position);
    // Turns the body to a world rotation at the next physics step, like MovePosition.
    void MoveRotation(Quaternion rotation);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct detail::PhysicsWorld3D;
    detail::BodySlot* slot_ = nullptr;  // set while the physics module holds this body
    Vector3 velocity_;                  // kept while no physics module holds the body
    Vector3 angularVelocity_;
};

// Constraints are authored as one flag name ("FreezeAll"), a list of names
// (["FreezePositionY", "FreezeRotation"]) or the flag bits as a number.
template <>
struct FieldTraits<RigidbodyConstraints> {
    static std::string Name() { return "RigidbodyConstraints"; }
    static bool Read(const Json& j, RigidbodyConstraints& out, ReadContext& ctx);
    static Json Write(RigidbodyConstraints v);
    static void Copy(RigidbodyConstraints& dst, const RigidbodyConstraints& src, CloneContext&) { dst = src; }
    static Json Schema();
};

}  // namespace engine
