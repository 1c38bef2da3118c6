#pragma once
// Two authored hooks, "proceed" and "back", for scene wiring; no behaviour of its own.

#include "engine/core/Component.h"
#include "engine/events/EventHook.h"
#include "engine/reflection/TypeRegistry.h"

namespace Corvane::Utilities::States {

class StateHandler : public engine::Component {
    REFLECTED_TYPE(StateHandler);

public:
    const engine::EventHook<>& ProceedEvent() const { return proceedEvent; }
    const engine::EventHook<>& BackEvent() const { return backEvent; }

private:
    engine::EventHook<> proceedEvent;
    engine::EventHook<> backEvent;
};

}  // namespace Corvane::Utilities::States
