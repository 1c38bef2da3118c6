/*
 * Turns each press and release callback of its UI object into one call of the matching hook. It
 * keeps no state and does not pair the two, so a listener that needs a press before a release has
 * to track that itself.
 */
#pragma once
// Relays presses and releases on its UI object to authored hooks.

#include "engine/core/Component.h"
#include "engine/events/EventHook.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/ui/EventData.h"
#include "engine/ui/EventInterfaces.h"

namespace Corvane::Utilities::UI {

class PointerEventsCoordinator : public engine::Component,
                                 public engine::IPointerDownHandler,
                                 public engine::IPointerUpHandler {
    REFLECTED_TYPE(PointerEventsCoordinator);

public:
    // Listeners get the address of the caller's event data, not a copy.
    void OnPointerDown(engine::PointerEventData& data) override { PointerDownEvent.Invoke(&data); }
    void OnPointerUp(engine::PointerEventData& data) override { PointerUpEvent.Invoke(&data); }

    engine::EventHook<engine::PointerEventData*> PointerDownEvent;
    engine::EventHook<engine::PointerEventData*> PointerUpEvent;
};

}  // namespace Corvane::Utilities::UI
