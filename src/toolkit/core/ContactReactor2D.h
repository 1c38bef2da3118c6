/*
 * Passes each collision callback straight to its own event hook, with no filtering and no state
 * kept between contacts, so the hooks run inside the callback itself.
 */
#pragma once
// Relays the 2D contacts of its object to authored hooks: begun, continuing, ended.

#include "engine/core/Component.h"
#include "engine/events/EventHook.h"
#include "engine/physics/Collider2D.h"
#include "engine/reflection/TypeRegistry.h"

namespace Corvane::Utilities {

class ContactReactor2D : public engine::Component {
    REFLECTED_TYPE(ContactReactor2D);

public:
    void OnCollisionEnter2D(const engine::Collision2D& collision) override {
        triggerEntered.Invoke(collision);
    }
    void OnCollisionStay2D(const engine::Collision2D& collision) override { triggerStayed.Invoke(collision); }
    void OnCollisionExit2D(const engine::Collision2D& collision) override { triggerExited.Invoke(collision); }

    // Invoked from the collision callbacks above, despite the word trigger. The same names are
    // registered as field names, so renaming one means changing the registration too.
    engine::EventHook<engine::Collision2D> triggerEntered;
    engine::EventHook<engine::Collision2D> triggerStayed;
    engine::EventHook<engine::Collision2D> triggerExited;
};

}  // namespace Corvane::Utilities
