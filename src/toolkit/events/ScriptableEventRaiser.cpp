/*
 * Registers the channel as a field and Raise as an operation, so the channel is chosen by
 * authoring and raised by name.
 */
#include "toolkit/events/ScriptableEventRaiser.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::Events {

REGISTER_COMPONENT(ScriptableEventRaiser, "Corvane.Utilities.Events.ScriptableEventRaiser") {
    type.Doc("Raises an event channel when its Raise operation is called from a hook.")
        .Field("scriptableEvent", &ScriptableEventRaiser::scriptableEvent)
        .Operation("Raise", &ScriptableEventRaiser::Raise);
}

}  // namespace Corvane::Utilities::Events
