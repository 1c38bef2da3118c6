/*
 * Passes the 2D rigid body component's calls on to its Box2D body. Enabling adds the component to
 * the current 2D physics module, and disabling removes it. While no slot is set, velocities are
 * read from and written to the component's own fields, and forces are dropped.
 */
#include "engine/physics/Rigidbody2D.h"

#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsWorld2D.h"
#include "engine/reflection/Registration.h"

namespace engine {

Vector2 Rigidbody2D::Velocity() const {
    if (slot_ == nullptr) return velocity_;
    const b2Vec2 v = slot_->body->GetLinearVelocity();
    return {v.x, v.y};
}

void Rigidbody2D::SetVelocity(Vector2 velocity) {
    if (slot_ == nullptr) {
        velocity_ = velocity;
        return;
    }
    slot_->body->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
}

float Rigidbody2D::AngularVelocity() const {
    // Box2D turns in radians per second and the component in degrees, so only the body's value is
    // converted: pi / 2 reads as 90. The kept angularVelocity_ is already in degrees.
    return slot_ != nullptr ? slot_->body->GetAngularVelocity() * kRad2Deg : angularVelocity_;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
    if (slot_ == nullptr) {
        angularVelocity_ = degreesPerSecond;
        return;
    }
    slot_->body->SetAngularVelocity(degreesPerSecond * kDeg2Rad);
}

void Rigidbody2D::AddForce(Vector2 force, ForceMode2D mode) {
    // The type tested is the one Box2D has now, so a bodyType changed since the last step does not
    // count yet.
    if (slot_ == nullptr || slot_->body->GetType() != b2_dynamicBody) return;
    if (mode == ForceMode2D::Impulse) {
        // The last argument wakes a sleeping body; without it Box2D would ignore the push.
        slot_->body->ApplyLinearImpulseToCenter(b2Vec2(force.x, force.y), true);
    } else {
        slot_->body->ApplyForceToCenter(b2Vec2(force.x, force.y), true);
    }
}

void Rigidbody2D::OnEnable() {
    if (Physics2D* physics = Physics2D::Current()) physics->Add(*this);
}

void Rigidbody2D::OnDisable() {
    if (Physics2D* physics = Physics2D::Current()) physics->Remove(*this);
}

REGISTER_ENUM(RigidbodyType2D, "RigidbodyType2D") {
    type.Value("Dynamic", RigidbodyType2D::Dynamic)
        .Value("Kinematic", RigidbodyType2D::Kinematic)
        .Value("Static", RigidbodyType2D::Static);
}

REGISTER_COMPONENT(Rigidbody2D, "Rigidbody2D") {
    type.Doc("A 2D rigid body: makes the 2D colliders of its object and of the children below it move as one in the x-y plane.");
    type.Field("bodyType", &Rigidbody2D::bodyType)
        .Field("simulated", &Rigidbody2D::simulated)
        .Field("gravityScale", &Rigidbody2D::gravityScale)
        .Field("mass", &Rigidbody2D::mass)
        .Field("drag", &Rigidbody2D::drag)
        .Field("angularDrag", &Rigidbody2D::angularDrag)
        .Field("freezeRotation", &Rigidbody2D::freezeRotation);
}

}  // namespace engine
