#pragma once
// Watches a condition every frame while its state is current and switches the machine to
// the next state when it holds. It sits on the state's scene object.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"
#include "toolkit/states/State.h"
#include "toolkit/states/StateMachine.h"

namespace Corvane::Utilities::States {

class StateTransition : public engine::Component {
    REFLECTED_TYPE(StateTransition);

public:
    // The machine on this object or above it, looked up once.
    States::StateMachine* StateMachine();
    // The state on this object, looked up once.
    States::State* State();
    States::State* NextState() const { return nextState.Get(); }

    virtual bool IsTransitionConditionMet() = 0;
    // Performs the transition when its condition is met.
    void CheckTransitionCondition();
    // Switches the machine to the next state.
    void PerformTransition();

protected:
    void Update() override { CheckTransitionCondition(); }

private:
    engine::Ref<States::State> nextState;
    engine::Ref<States::StateMachine> stateMachine;
    engine::Ref<States::State> state;
    bool machineLookedUp = false;
    bool stateLookedUp = false;
    bool warned = false;
};

}  // namespace Corvane::Utilities::States
