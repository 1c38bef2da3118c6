#pragma once
// Relays the 2D trigger contacts of its object to authored hooks, with the other collider.

#include "engine/core/Component.h"
#include "engine/events/EventHook.h"
#include "engine/physics/Collider2D.h"
#include "engine/reflection/TypeRegistry.h"

namespace Corvane::Utilities {

class TriggerReactor2D : public engine::Component {
    REFLECTED_TYPE(TriggerReactor2D);

public:
    void OnTriggerEnter2D(engine::Collider2D& other) override { triggerEntered.Invoke(&other); }
    void OnTriggerStay2D(engine::Collider2D& other) override { triggerStayed.Invoke(&other); }
    void OnTriggerExit2D(engine::Collider2D& other) override { triggerExited.Invoke(&other); }

    engine::EventHook<engine::Collider2D*> triggerEntered;
    engine::EventHook<engine::Collider2D*> triggerStayed;
    engine::EventHook<engine::Collider2D*> triggerExited;
};

}  // namespace Corvane::Utilities
