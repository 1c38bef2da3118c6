/*
 * Turns each drag callback of its UI object into one call of the matching hook. Nothing is
 * remembered between the calls, so the order in which listeners hear begin, move and end is the
 * order in which the handlers are called.
 */
#pragma once
// Relays the drags of its UI object to authored hooks.

#include "engine/core/Component.h"
#include "engine/events/EventHook.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/ui/EventData.h"
#include "engine/ui/EventInterfaces.h"

namespace Corvane::Utilities::UI {

class PointerDragCoordinator : public engine::Component,
                               public engine::IBeginDragHandler,
                               public engine::IDragHandler,
                               public engine::IEndDragHandler {
    REFLECTED_TYPE(PointerDragCoordinator);

public:
    // Listeners get the address of the caller's own event data, never null.
    void OnBeginDrag(engine::PointerEventData& data) override { DragBegun.Invoke(&data); }
    void OnDrag(engine::PointerEventData& data) override { DragContinued.Invoke(&data); }
    void OnEndDrag(engine::PointerEventData& data) override { DragEnded.Invoke(&data); }

    engine::EventHook<engine::PointerEventData*> DragBegun;
    engine::EventHook<engine::PointerEventData*> DragContinued;
    engine::EventHook<engine::PointerEventData*> DragEnded;
};

}  // namespace Corvane::Utilities::UI
