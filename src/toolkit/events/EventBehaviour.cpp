/*
 * Registers the private hook as a field and Invoke as an operation, so both can be reached by name
 * through reflection.
 */
#include "toolkit/events/EventBehaviour.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities {

REGISTER_COMPONENT(EventBehaviour, "Corvane.Utilities.EventBehaviour") {
    type.Doc("Runs its authored hook when its Invoke operation is called.")
        .Field("invokedEvent", &EventBehaviour::invokedEvent)
        .Operation("Invoke", &EventBehaviour::Invoke);
}

}  // namespace Corvane::Utilities
