/*
 * Ties 3D collider components to the physics module and registers the collider types for
 * reflection. Enabling a collider hands it to the current Physics and disabling it takes it back;
 * with no module running, both do nothing.
 */
#include "engine/physics/Collider.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld3D.h"
#include "engine/reflection/Registration.h"

namespace engine {

// The body recorded in the slot wins because it is the one the simulation uses. The walk starts at
// the collider's own object, so a body there is found before one on a parent.
Rigidbody* Collider::AttachedRigidbody() const {
    if (slot_ != nullptr && slot_->body != nullptr) return slot_->body->rigidbody;
    // Before the next physics step has attached it, or without physics: the nearest enabled body above.
    for (const Transform* t = &GetTransform(); t != nullptr; t = t->Parent()) {
        for (Rigidbody* body : t->GetSceneObject().GetComponents<Rigidbody>()) {
            if (body->IsActiveAndEnabled()) return body;
        }
    }
    return nullptr;
}

void Collider::OnEnable() {
    if (Physics* physics = Physics::Current()) physics->Add(*this);
}

// Must mirror OnEnable: removal clears slot_, so the collider holds no pointer to a slot that is
// gone.
void Collider::OnDisable() {
    if (Physics* physics = Physics::Current()) physics->Remove(*this);
}

REGISTER_COMPONENT(Collider, "Collider") {
    type.Doc("3D colliders: box, sphere and capsule shapes placed on a scene object.");
    type.Field("center", &Collider::center).Field("isTrigger", &Collider::isTrigger);
}

REGISTER_COMPONENT(BoxCollider, "BoxCollider") {
    type.Doc("An axis-aligned box in the object's local space.");
    type.Base<Collider>().Field("size", &BoxCollider::size);
}

REGISTER_COMPONENT(SphereCollider, "SphereCollider") {
    type.Base<Collider>().Field("radius", &SphereCollider::radius);
}

REGISTER_COMPONENT(CapsuleCollider, "CapsuleCollider") {
    type.Doc("A cylinder with half-sphere ends along one local axis.");
    type.Base<Collider>()
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);
}

}  // namespace engine
