/*
 * Gives a 3D rigid body component its behaviour on top of Bullet, and reads and writes its axis
 * constraints as JSON. Enabling hands the component to the current physics module, and disabling
 * takes it out again. While slot_ is set, velocity and force calls go to the Bullet body at once,
 * and moves are noted in the slot for the next step. Without a slot, velocities are kept in the
 * component, moves go straight to the transform, and forces and torques are dropped.
 */
#include "engine/physics/Rigidbody.h"

#include <algorithm>

#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld3D.h"
#include "engine/reflection/Registration.h"

namespace engine {
namespace {

Vector3 Mask(Vector3 v, const btVector3& factor) {
    return {v.x * factor.x(), v.y * factor.y(), v.z * factor.z()};
}

struct ConstraintName {
    const char* name;
    RigidbodyConstraints value;
};
// The values are all distinct, so an exact match finds one row at most. A new flag needs a row
// here, and FreezeAll has to cover it for the number form to be accepted.
constexpr ConstraintName kConstraintNames[] = {
    {"None", RigidbodyConstraints::None},
    {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
    {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
    {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
    {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
    {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
    {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
    {"FreezePosition", RigidbodyConstraints::FreezePosition},
    {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
    {"FreezeAll", RigidbodyConstraints::FreezeAll},
};

// Names match exactly, case included, and out is written only on a match.
bool ReadConstraintName(const Json& j, RigidbodyConstraints& out, ReadContext& ctx) {
    if (!j.is_string())
        return ctx.Fail("expected a constraint name such as \"FreezeAll\", got " + DescribeJson(j));
    const std::string name = j.get<std::string>();
    for (const ConstraintName& c : kConstraintNames) {
        if (name == c.name) {
            out = c.value;
            return true;
        }
    }
    std::string known;
    for (const ConstraintName& c : kConstraintNames)
        known += (known.empty() ? "" : ", ") + std::string(c.name);
    return ctx.Fail("\"" + name + "\" is not a rigid body constraint (" + known + ")");
}

}  // namespace

Vector3 Rigidbody::Velocity() const {
    return slot_ != nullptr ? detail::FromBullet(slot_->body->getLinearVelocity()) : velocity_;
}

// The component's own constraints do the masking, so an axis frozen since the last step already
// keeps 0.
void Rigidbody::SetVelocity(Vector3 velocity) {
    if (slot_ == nullptr) {
        velocity_ = Vector3::Scale(velocity, detail::LinearFactor(constraints));
        return;
    }
    if (slot_->isKinematic) return;
    slot_->body->setLinearVelocity(
        detail::ToBullet(Vector3::Scale(velocity, detail::LinearFactor(constraints))));
}

Vector3 Rigidbody::AngularVelocity() const {
    return slot_ != nullptr ? detail::FromBullet(slot_->body->getAngularVelocity()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vector3 velocity) {
    if (slot_ == nullptr) {
        angularVelocity_ = velocity;
        return;
    }
    if (slot_->isKinematic) return;
    slot_->body->setAngularVelocity(detail::ToBullet(Mask(velocity, slot_->body->getAngularFactor())));
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    // The field and the slot can disagree until the next step applies a changed isKinematic;
    // either one being set drops the force.
    if (slot_ == nullptr || isKinematic || slot_->isKinematic) return;
    btRigidBody& body = *slot_->body;
    switch (mode) {
        case ForceMode::Force:
            body.applyCentralForce(detail::ToBullet(force));
            break;
        case ForceMode::Acceleration:
            // Bullet divides a force by the mass, so multiplying first leaves the acceleration: 3
            // on a mass of 2 becomes a force of 6.
            body.applyCentralForce(detail::ToBullet(force * std::max(mass, detail::kMinMass)));
            break;
        // An impulse of 10 on a mass of 2 adds 5 to the velocity. The minimum mass keeps a mass of
        // 0 from dividing by zero, and the linear factor leaves frozen axes unchanged.
        case ForceMode::Impulse:
            // By the authored mass, which Bullet learns only at the next step.
            body.setLinearVelocity(body.getLinearVelocity() +
                                   detail::ToBullet(force / std::max(mass, detail::kMinMass)) *
                                       body.getLinearFactor());
            break;
        case ForceMode::VelocityChange:
            body.setLinearVelocity(body.getLinearVelocity() +
                                   detail::ToBullet(force) * body.getLinearFactor());
            break;
    }
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    if (slot_ == nullptr || isKinematic || slot_->isKinematic) return;
    btRigidBody& body = *slot_->body;
    const btVector3 t = detail::ToBullet(torque);
    switch (mode) {
        case ForceMode::Force:
            body.applyTorque(t);
            break;
        case ForceMode::Acceleration: {
            // Bullet keeps the inverse of the inertia tensor, so inverting it again gives the
            // torque for the wanted angular acceleration. With an inverse inertia of 0.5 about an
            // axis, 3 becomes a torque of 6.
            const btMatrix3x3& inverseInertia = body.getInvInertiaTensorWorld();
            // A singular tensor, such as one with a zero inverse inertia about some axis, cannot
            // be inverted, so the call then does nothing.
            if (inverseInertia.determinant() != 0) body.applyTorque(inverseInertia.inverse() * t);
            break;
        }
        case ForceMode::Impulse:
            body.applyTorqueImpulse(t);
            break;
        case ForceMode::VelocityChange:
            body.setAngularVelocity(body.getAngularVelocity() + t * body.getAngularFactor());
            break;
    }
}

void Rigidbody::MovePosition(Vector3 position) {
    if (slot_ == nullptr) {
        GetTransform().SetPosition(position);
        return;
    }
    // Position and rotation have separate flags, so moving leaves a pending turn alone. A second
    // call before the step replaces the first target.
    slot_->movePositionPending = true;
    slot_->movePosition = position;
}

void Rigidbody::MoveRotation(Quaternion rotation) {
    if (slot_ == nullptr) {
        GetTransform().SetRotation(rotation);
        return;
    }
    slot_->moveRotationPending = true;
    slot_->moveRotation = rotation.Normalized();
}

void Rigidbody::OnEnable() {
    // Without a module the body stays unheld; a module that comes later adopts the enabled
    // components itself.
    if (Physics* physics = Physics::Current()) physics->Add(*this);
}

void Rigidbody::OnDisable() {
    if (Physics* physics = Physics::Current()) physics->Remove(*this);
}

bool FieldTraits<RigidbodyConstraints>::Read(const Json& j, RigidbodyConstraints& out, ReadContext& ctx) {
    if (j.is_number_integer()) {
        const long long bits = j.get<long long>();
        // FreezeAll is 126, so 10 (2 + 8) passes, while 1 and 128 have bits outside it and fail.
        if (bits < 0 || (bits & ~static_cast<long long>(RigidbodyConstraints::FreezeAll)) != 0) {
            return ctx.Fail(
                "constraint bits must be a sum of 2, 4, 8 (positions) and 16, 32, 64 (rotations)");
        }
        out = static_cast<RigidbodyConstraints>(bits);
        return true;
    }
    if (j.is_array()) {
        // Collected apart from out, so a bad name leaves out untouched. An empty list means None;
        // FreezePositionY with FreezeRotation gives 4 | 112 = 116.
        RigidbodyConstraints all = RigidbodyConstraints::None;
        for (std::size_t i = 0; i < j.size(); ++i) {
            ReadContext::Scope scope(ctx, i);
            RigidbodyConstraints one = RigidbodyConstraints::None;
            if (!ReadConstraintName(j[i], one, ctx)) return false;
            all = all | one;
        }
        out = all;
        return true;
    }
    return ReadConstraintName(j, out, ctx);
}

// Prefers a single name, so 14 is written as FreezePosition; 10 has no row and becomes the list
// FreezePositionX, FreezePositionZ, which Read accepts again.
Json FieldTraits<RigidbodyConstraints>::Write(RigidbodyConstraints v) {
    for (const ConstraintName& c : kConstraintNames) {
        if (c.value == v) return c.name;
    }
    Json names = Json::array();
    for (const ConstraintName& c : kConstraintNames) {
        const auto bits = static_cast<std::uint32_t>(c.value);
        // Single flags only: the combined names are covered by the exact match above.
        if (bits != 0 && (bits & (bits - 1)) == 0 && HasAll(v, c.value)) names.push_back(c.name);
    }
    return names;
}

Json FieldTraits<RigidbodyConstraints>::Schema() {
    Json names = Json::array();
    for (const ConstraintName& c : kConstraintNames)
        names.push_back(c.name);
    return Json{{"oneOf",
                 {{{"type", "string"}, {"enum", names}},
                  {{"type", "array"}, {"items", {{"type", "string"}, {"enum", names}}}},
                  {{"type", "integer"}, {"minimum", 0}, {"maximum", 126}}}}};
}

REGISTER_COMPONENT(Rigidbody, "Rigidbody") {
    type.Doc("A rigid body: makes the colliders of its object and of the children below it (down to the next rigid body) move as one, driven by gravity, forces and contacts (dynamic) or by its transform alone (kinematic).");
    type.Field("mass", &Rigidbody::mass)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("constraints", &Rigidbody::constraints)
        .Operation("MovePosition", &Rigidbody::MovePosition)
        .Operation("MoveRotation", &Rigidbody::MoveRotation);
}

}  // namespace engine
