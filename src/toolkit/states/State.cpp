/*
 * Both base handlers ignore the machine and the neighbouring state and just run their hook, so an
 * override should call the base version if the hook is still to run.
 */
#include "toolkit/states/State.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::States {

void State::StartState(StateMachine* /*stateMachine*/, State* /*prevState*/) { startEvent.Invoke(); }

void State::StopState(StateMachine* /*stateMachine*/, State* /*nextState*/) { stopEvent.Invoke(); }

REGISTER_COMPONENT(State, "Corvane.Utilities.States.State") {
    type.Doc("A state of a state machine; its object is active while it is current.")
        .Field("startEvent", &State::startEvent)
        .Field("stopEvent", &State::stopEvent);
}

}  // namespace Corvane::Utilities::States
