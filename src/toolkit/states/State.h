#pragma once
// One state of a StateMachine: a component on its own scene object, which is active exactly
// while the state is current. Authored hooks run when the state is entered and left.

#include "engine/core/Component.h"
#include "engine/events/EventHook.h"
#include "engine/reflection/TypeRegistry.h"

namespace Corvane::Utilities::States {

class StateMachine;

class State : public engine::Component {
    REFLECTED_TYPE(State);

public:
    const engine::EventHook<>& StartEvent() const { return startEvent; }
    const engine::EventHook<>& StopEvent() const { return stopEvent; }

    // The state has been entered (its object is active again); runs `startEvent`.
    virtual void StartState(StateMachine* stateMachine, State* prevState);
    // The state is being left (its object still active); runs `stopEvent`.
    virtual void StopState(StateMachine* stateMachine, State* nextState);

private:
    engine::EventHook<> startEvent;
    engine::EventHook<> stopEvent;
};

}  // namespace Corvane::Utilities::States
