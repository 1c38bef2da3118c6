/*
 * Ties 2D collider components to the 2D physics module, answers point tests and registers the
 * types for reflection. Without a current Physics2D, enabling and disabling do nothing and a point
 * test gives false.
 */
#include "engine/physics/Collider2D.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsWorld2D.h"
#include "engine/reflection/Registration.h"

namespace engine {

// Prefers the body the simulation has attached; until there is one, it takes the nearest enabled
// body, starting at the collider's own object.
Rigidbody2D* Collider2D::AttachedRigidbody() const {
    if (slot_ != nullptr && slot_->body != nullptr) return slot_->body->rigidbody;
    for (const Transform* t = &GetTransform(); t != nullptr; t = t->Parent()) {
        for (Rigidbody2D* body : t->GetSceneObject().GetComponents<Rigidbody2D>()) {
            if (body->IsActiveAndEnabled()) return body;
        }
    }
    return nullptr;
}

bool Collider2D::OverlapPoint(Vector2 point) const {
    Physics2D* physics = Physics2D::Current();
    if (physics == nullptr || slot_ == nullptr) return false;
    // A collider enabled a moment ago may have no fixture yet, so the sync comes first and the
    // slot and fixture are checked after it.
    physics->world_->SyncForQuery();
    if (slot_ == nullptr || slot_->fixture == nullptr || !slot_->fixture->GetBody()->IsEnabled())
        return false;
    return slot_->fixture->TestPoint(b2Vec2(point.x, point.y));
}

void Collider2D::OnEnable() {
    if (Physics2D* physics = Physics2D::Current()) physics->Add(*this);
}

void Collider2D::OnDisable() {
    if (Physics2D* physics = Physics2D::Current()) physics->Remove(*this);
}

REGISTER_COMPONENT(Collider2D, "Collider2D") {
    type.Doc("2D colliders in the x-y plane: boxes and circles.");
    type.Field("offset", &Collider2D::offset).Field("isTrigger", &Collider2D::isTrigger);
}

REGISTER_COMPONENT(BoxCollider2D, "BoxCollider2D") {
    type.Base<Collider2D>().Field("size", &BoxCollider2D::size);
}

REGISTER_COMPONENT(CircleCollider2D, "CircleCollider2D") {
    type.Base<Collider2D>().Field("radius", &CircleCollider2D::radius);
}

}  // namespace engine
