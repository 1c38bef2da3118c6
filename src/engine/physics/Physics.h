#pragma once
// 3D physics: the module that owns the simulated world, steps it at the fixed
// physics step and reports collisions, plus the scene queries (ray casts).
//
// Each fixed step:
//   1. Transforms that moved since the last step are pushed into the world: static
//      colliders, kinematic bodies, and dynamic bodies whose transform was set by code
//      (they jump there, keeping their velocity). Changed collider and body settings
//      are applied too.
//   2. The world advances by the fixed delta.
//   3. Dynamic bodies write their new pose back into their transforms.
//   4. Pairs that began touching in this step are reported (OnCollisionEnter,
//      OnTriggerEnter) to every component of both objects.
//
// Queries see colliders where their transforms were at the last synchronisation:
// before every physics step, at the first query of each frame, after colliders were
// added, and whenever SyncTransforms is called. Code that moves a collider and
// queries again within the same frame calls SyncTransforms in between.

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include "engine/Engine.h"
#include "engine/core/LayerMask.h"
#include "engine/core/Ref.h"
#include "engine/math/Math.h"

namespace engine {

class Collider;
class Rigidbody;
class Transform;
namespace detail {
struct PhysicsWorld3D;
}  // namespace detail

// Whether a query reports trigger colliders.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// The nearest hit of a ray.
struct RaycastHit {
    Ref<Collider> collider;    // the collider hit
    Ref<Rigidbody> rigidbody;  // the rigid body it moves with; absent for a static collider
    // The object that owns the rigid body, or else the collider's own object.
    Ref<Transform> transform;
    Vector3 point;       // world point where the ray met the surface
    Vector3 normal;      // unit surface normal there, facing the ray's origin side
    float distance = 0;  // from the ray's origin to the point
};

class Physics final : public EngineModule {
public:
    Physics();
    ~Physics() override;
    Physics(const Physics&) = delete;
    Physics& operator=(const Physics&) = delete;

    // The running engine's 3D physics module; null when none was added.
    static Physics* Current();

    // The nearest collider the ray meets within maxDistance. Only colliders whose object's layer is
    // in layerMask count; triggers count when `triggers` says so (UseGlobal: QueriesHitTriggers).
    // A ray whose origin lies inside a collider does not hit that collider. No hit when there is no
    // physics module, the direction is zero or maxDistance is negative.
    static std::optional<RaycastHit> Raycast(
        Vector3 origin, Vector3 direction, float maxDistance = std::numeric_limits<float>::infinity(),
        LayerMask layerMask = LayerMask::Everything(),
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Pushes every moved transform into the world now, so the next query sees it.
    static void SyncTransforms();

    // Acceleration applied to bodies that use gravity; (0, -9.81, 0) by default.
    static Vector3 Gravity();
    static void SetGravity(Vector3 gravity);
    // Whether queries report triggers when they leave it to this setting; true by default.
    static bool QueriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);

    void OnFixedStep(float fixedDelta) override;

    // For the components: they join the world while enabled.
    void Add(Collider& collider);
    void Remove(Collider& collider);
    void Add(Rigidbody& body);
    void Remove(Rigidbody& body);

    // Number of collider pairs currently touching (contact distance at most 0); for tests and tools.
    std::size_t TouchingPairCount() const;

private:
    std::unique_ptr<detail::PhysicsWorld3D> world_;
};

}  // namespace engine
