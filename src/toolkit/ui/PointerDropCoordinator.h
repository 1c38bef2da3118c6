#pragma once
// Relays drops on its UI object to an authored hook.

#include "engine/core/Component.h"
#include "engine/events/EventHook.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/ui/EventData.h"
#include "engine/ui/EventInterfaces.h"

namespace Corvane::Utilities::UI {

class PointerDropCoordinator : public engine::Component, public engine::IDropHandler {
    REFLECTED_TYPE(PointerDropCoordinator);

public:
    void OnDrop(engine::PointerEventData& data) override { DroppedEvent.Invoke(&data); }

    engine::EventHook<engine::PointerEventData*> DroppedEvent;
};

}  // namespace Corvane::Utilities::UI
