#pragma once
// Holds a list of states and the current one, switches between them and tells listeners
// before and after each switch. Only the current state's scene object is active.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/events/Callback.h"
#include "engine/reflection/TypeRegistry.h"
#include "toolkit/states/State.h"

namespace Corvane::Utilities::States {

class StateMachine : public engine::Component {
    REFLECTED_TYPE(StateMachine);

public:
    State* DefaultState() const { return defaultState.Get(); }
    std::vector<engine::Ref<State>>& States() { return states; }
    // Whether `state` is one of the listed states.
    bool HasState(const State* state) const;
    State* CurrentState() const { return currentState.Get(); }
    // Switches to a listed state; the current state and unlisted ones are ignored.
    void SetCurrentState(State* value);
    // Switches to the default state.
    void Reset();
    // Deactivates the object of every listed state.
    void DisableAllStates();
    // Activates or deactivates the object of a present state.
    void SetStateActive(State* state, bool active);
    void StartState(State* state, State* prevState);
    void StopState(State* state, State* nextState);

    // (machine, current state, state it will change to)
    engine::Callback<StateMachine*, State*, State*> CurrentStateWillChange;
    // (machine, new current state, previous state)
    engine::Callback<StateMachine*, State*, State*> CurrentStateChanged;

protected:
    void Awake() override;
    void Start() override;

private:
    engine::Ref<State> defaultState;
    std::vector<engine::Ref<State>> states;
    engine::Ref<State> currentState;
};

}  // namespace Corvane::Utilities::States
