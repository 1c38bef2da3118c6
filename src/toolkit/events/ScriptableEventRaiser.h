#pragma once
// Raises an event channel from authored hooks, with itself as the sender.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"
#include "toolkit/events/ScriptableEvent.h"

namespace Corvane::Utilities::Events {

class ScriptableEventRaiser : public engine::Component {
    REFLECTED_TYPE(ScriptableEventRaiser);

public:
    // Raises the channel (nothing without one); the sender is this component.
    void Raise() { ScriptableEvent::Invoke(scriptableEvent.Get(), ScriptableEventArgs(this)); }

private:
    engine::Ref<ScriptableEvent> scriptableEvent;
};

}  // namespace Corvane::Utilities::Events
