/*
 * Polls the subclass's condition on each Update and, when it holds, asks the machine on the object
 * or above it to switch. The target is checked against the machine's list here first, so an
 * unlisted one does not bring the machine's own warning frame after frame.
 */
#include "toolkit/states/StateTransition.h"

#include "engine/log/Log.h"
#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::States {

// The flag, not the pointer, marks the lookup as done, so a failed search is not repeated every
// frame; a machine added after the first call is not picked up.
StateMachine* StateTransition::StateMachine() {
    if (!machineLookedUp) {
        machineLookedUp = true;
        stateMachine = GetComponentInParent<States::StateMachine>(true);
    }
    return stateMachine.Get();
}

State* StateTransition::State() {
    if (!stateLookedUp) {
        stateLookedUp = true;
        state = GetComponent<States::State>();
    }
    return state.Get();
}

void StateTransition::CheckTransitionCondition() {
    if (IsTransitionConditionMet()) PerformTransition();
}

void StateTransition::PerformTransition() {
    States::State* next = nextState.Get();
    // An unset target ends the call before the machine is looked up, and without a warning.
    if (next == nullptr) return;
    States::StateMachine* machine = StateMachine();
    if (machine == nullptr || !machine->HasState(next)) {
        // A condition that stays met would say this every frame; once is enough.
        if (!warned) {
            warned = true;
            engine::Log::Warning("StateTransition on '" + Name() + "': " +
                                     (machine == nullptr ? std::string("no StateMachine on its object or above it")
                                                         : "'" + next->Name() + "' is not one of the machine's states") +
                                     "; the transition does nothing",
                                 this);
        }
        return;
    }
    // If the next state is already current, SetCurrentState returns at once, so a condition that
    // stays met does not stop and start it again.
    machine->SetCurrentState(next);
}

REGISTER_COMPONENT(StateTransition, "Corvane.Utilities.States.StateTransition") {
    type.Doc("The base of state transitions: switches its machine to the next state when its condition holds.")
        .Field("nextState", &StateTransition::nextState)
        .Operation("CheckTransitionCondition", &StateTransition::CheckTransitionCondition)
        .Operation("PerformTransition", &StateTransition::PerformTransition);
}

}  // namespace Corvane::Utilities::States
