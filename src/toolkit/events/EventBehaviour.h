#pragma once
// Exposes one authored hook as an operation that other hooks, messages and code can call.

#include "engine/core/Component.h"
#include "engine/events/EventHook.h"
#include "engine/reflection/TypeRegistry.h"

namespace Corvane::Utilities {

class EventBehaviour : public engine::Component {
    REFLECTED_TYPE(EventBehaviour);

public:
    // Runs the hook.
    void Invoke() { invokedEvent.Invoke(); }

private:
    engine::EventHook<> invokedEvent;
};

}  // namespace Corvane::Utilities
