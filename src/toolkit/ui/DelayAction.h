#pragma once
// Runs an authored hook after a delay, unless a condition listener vetoes it.

#include "engine/core/Component.h"
#include "engine/events/EventHook.h"
#include "engine/reflection/TypeRegistry.h"
#include "toolkit/collections/Wrapper.h"

namespace Corvane::Utilities::UI {

class DelayAction : public engine::Component {
    REFLECTED_TYPE(DelayAction);

public:
    // Listeners get the shared holder and may set its value to false to hold the action back.
    using DelayedActionInvokeConditionCheck = engine::EventHook<Wrapper<bool>*>;

    float TimeInterval() const { return timeInterval; }
    void SetTimeInterval(float seconds) { timeInterval = seconds; }
    DelayedActionInvokeConditionCheck& ActionConditionCheck() { return actionConditionCheck; }

    // (Re)starts the wait; the action runs when it is over and the condition holds.
    void Run();
    // Stops a running wait; its action does not run.
    void CancelRun();

private:
    engine::Routine Delay();

    float timeInterval = 0;
    engine::EventHook<> actionEvent;
    DelayedActionInvokeConditionCheck actionConditionCheck;
    engine::RoutineHandle delayRoutine;
    // Never reset: a listener that set it to false holds back later runs too, until one sets it back.
    Wrapper<bool> conditionCheck{true};
};

}  // namespace Corvane::Utilities::UI
