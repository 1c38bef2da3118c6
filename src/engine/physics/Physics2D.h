#pragma once
// 2D physics in the x-y plane: the module that owns the 2D world, steps it at the
// fixed physics step and reports contacts, plus the point query. Objects take part
// with their world x and y; z plays no part in the simulation (the point query uses
// it only to pick the collider nearest the viewer).
//
// Each fixed step moves transforms into the world, advances it, writes dynamic
// bodies back, then tells the components of both objects of each pair:
//   OnCollisionEnter2D / OnTriggerEnter2D  in the step the pair began touching,
//   OnCollisionStay2D  / OnTriggerStay2D   in every later step while it touches,
//   OnCollisionExit2D  / OnTriggerExit2D   in the step it stopped touching.
// A pair whose collider is disabled or destroyed stops without an exit.
//
// Queries see colliders where their transforms were at the last synchronisation, as in
// 3D: before every step, at the first query of each frame, after colliders were added,
// and on SyncTransforms.

#include <memory>

#include "engine/Engine.h"
#include "engine/core/LayerMask.h"
#include "engine/math/Math.h"

namespace engine {

class Collider2D;
class Rigidbody2D;
namespace detail {
struct PhysicsWorld2D;
}  // namespace detail

class Physics2D final : public EngineModule {
public:
    Physics2D();
    ~Physics2D() override;
    Physics2D(const Physics2D&) = delete;
    Physics2D& operator=(const Physics2D&) = delete;

    // The running engine's 2D physics module; null when none was added.
    static Physics2D* Current();

    // The collider that covers a world point (x and y; z is ignored), on a layer in layerMask;
    // triggers count when QueriesHitTriggers. Of several, the one with the lowest world z (nearest
    // the viewer), then the one made first. Null when none covers it or there is no 2D module.
    static Collider2D* OverlapPoint(Vector2 point, LayerMask layerMask = LayerMask::Everything());
    // Pushes every moved transform into the world now, so the next query sees it.
    static void SyncTransforms();

    // Acceleration of bodies with gravity scale 1; (0, -9.81) by default.
    static Vector2 Gravity();
    static void SetGravity(Vector2 gravity);
    // Whether queries report triggers; true by default.
    static bool QueriesHitTriggers();
    static void SetQueriesHitTriggers(bool hit);

    void OnFixedStep(float fixedDelta) override;

    // For the components: they join the world while enabled.
    void Add(Collider2D& collider);
    void Remove(Collider2D& collider);
    void Add(Rigidbody2D& body);
    void Remove(Rigidbody2D& body);

    // Number of collider pairs touching after the last step; for tests and tools.
    std::size_t TouchingPairCount() const;

private:
    friend class Collider2D;
    std::unique_ptr<detail::PhysicsWorld2D> world_;
};

}  // namespace engine
