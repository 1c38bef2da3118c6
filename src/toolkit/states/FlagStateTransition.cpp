/*
 * Adds the flag and its setter to the base transition's registration; reading the condition does
 * not clear the flag, so it holds until SetFlag(false).
 */
#include "toolkit/states/FlagStateTransition.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::States {

REGISTER_COMPONENT(FlagStateTransition, "Corvane.Utilities.States.FlagStateTransition") {
    type.Doc("A state transition taken while its flag is set.")
        .Base<StateTransition>()
        .Field("flag", &FlagStateTransition::flag)
        .Operation("SetFlag", &FlagStateTransition::SetFlag);
}

}  // namespace Corvane::Utilities::States
