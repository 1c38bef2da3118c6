/*
 * Registers the two hooks as fields, so that authoring can fill them under the names proceedEvent
 * and backEvent.
 */
#include "toolkit/states/StateHandler.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::States {

REGISTER_COMPONENT(StateHandler, "Corvane.Utilities.States.StateHandler") {
    type.Doc("Holds a proceed and a back hook for a state's wiring.")
        .Field("proceedEvent", &StateHandler::proceedEvent)
        .Field("backEvent", &StateHandler::backEvent);
}

}  // namespace Corvane::Utilities::States
