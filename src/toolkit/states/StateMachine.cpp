/*
 * Routes every change of currentState through SetCurrentState. Awake turns all listed objects off,
 * then Start enters the default state through Reset. A switch announces itself, stops and
 * deactivates the old state, activates and starts the new one, and announces again.
 */
#include "toolkit/states/StateMachine.h"

#include <algorithm>

#include "engine/log/Log.h"
#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::States {

bool StateMachine::HasState(const State* state) const {
    if (state == nullptr) return false;
    return std::any_of(states.begin(), states.end(), [state](const engine::Ref<State>& s) { return s == state; });
}

void StateMachine::SetCurrentState(State* value) {
    State* old = currentState.Get();
    if (value == old) return;
    if (!HasState(value)) {
        // Never back to having no state: an unlisted (or missing) state is refused.
        engine::Log::Warning("StateMachine '" + Name() + "': " +
                                 (value != nullptr ? "'" + value->Name() + "' is not one of its states"
                                                   : std::string("there is no state to switch to")) +
                                 "; the current state stays. Add the state to 'states'",
                             this);
        return;
    }
    // Listeners run while currentState is still the old one and this switch has not yet touched
    // either object.
    CurrentStateWillChange(this, old, value);
    if (old != nullptr) {
        StopState(old, value);
        SetStateActive(old, false);
    }
    State* previous = old;
    // Assigned before the activation and StartState, so code they run already reads the new state
    // as current.
    currentState = value;
    SetStateActive(value, true);
    StartState(value, previous);
    // currentState is read again because StartState may have switched further: going from idle to
    // walk, where walk's start moves on to run, reports (run, walk) first and (run, idle) after
    // it.
    CurrentStateChanged(this, currentState.Get(), previous);
}

// Without a default state this does nothing, silently, while no state is current; later the null
// is refused with the warning.
void StateMachine::Reset() { SetCurrentState(defaultState.Get()); }

void StateMachine::DisableAllStates() {
    for (const engine::Ref<State>& state : states) SetStateActive(state.Get(), false);
}

void StateMachine::SetStateActive(State* state, bool active) {
    if (state != nullptr) state->GetSceneObject().SetActive(active);
}

void StateMachine::StartState(State* state, State* prevState) {
    if (state != nullptr) state->StartState(this, prevState);
}

void StateMachine::StopState(State* state, State* nextState) {
    if (state != nullptr) state->StopState(this, nextState);
}

void StateMachine::Awake() { DisableAllStates(); }

void StateMachine::Start() { Reset(); }

REGISTER_COMPONENT(StateMachine, "Corvane.Utilities.States.StateMachine") {
    type.Doc("Switches between listed states, keeping only the current state's object active.")
        .Field("defaultState", &StateMachine::defaultState)
        .Field("states", &StateMachine::states)
        .Operation("SetCurrentState", &StateMachine::SetCurrentState)
        .Operation("Reset", &StateMachine::Reset)
        .Operation("DisableAllStates", &StateMachine::DisableAllStates);
}

}  // namespace Corvane::Utilities::States
