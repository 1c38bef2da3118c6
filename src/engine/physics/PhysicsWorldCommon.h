#pragma once
// What the 3D and the 2D physics worlds do alike: adopting the components that were
// enabled before the module came, comparing transform poses, and telling the
// components of an object about a contact. Only the physics sources include this
// header.

#include <vector>

#include "engine/Engine.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/math/Math.h"

namespace engine::detail {

// Whether two values are the same to the bit, for telling whether a pose or a shape changed since
// it was last taken over: the vectors' own == allows a tolerance, which would miss small changes.
inline bool SameBits(Vector3 a, Vector3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool SameBits(Quaternion a, Quaternion b) {
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Adds to `world` every body and collider component that is already enabled on an active object
// of the running engine, for a module added after them.
template <class Body, class AnyCollider, class PhysicsWorld>
void AdoptEnabledComponents(PhysicsWorld& world) {
    if (!Engine::HasCurrent()) return;
    for (SceneObject* object : Engine::Current().GetWorld().Objects()) {
        for (const auto& component : object->Components()) {
            if (!component->IsActiveAndEnabled()) continue;
            if (auto* body = dynamic_cast<Body*>(component.get())) world.Add(*body);
            if (auto* collider = dynamic_cast<AnyCollider*>(component.get())) world.Add(*collider);
        }
    }
}

// Delivers a callback to every component of an object that is still there and active, disabled
// components included. A receiver may destroy objects and components: the ones gone by their turn
// are skipped, and so are the rest once the object is gone or inactive.
template <class F>
void DeliverTo(const Ref<SceneObject>& target, std::vector<Ref<Component>>& scratch, F&& call) {
    SceneObject* object = target.Get();
    if (object == nullptr || !object->ActiveInHierarchy()) return;
    scratch.clear();
    for (const auto& c : object->Components())
        scratch.emplace_back(c.get());
    for (const Ref<Component>& ref : scratch) {
        Component* component = ref.Get();
        SceneObject* owner = target.Get();
        if (component == nullptr || owner == nullptr || !owner->ActiveInHierarchy()) continue;
        call(*component);
    }
}

}  // namespace engine::detail
