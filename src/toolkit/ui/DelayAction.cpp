/*
 * Runs an action hook a set time after Run, provided the condition holder is true once its
 * listeners have been asked. Run and CancelRun share one routine handle, so a new Run replaces a
 * wait in progress.
 */
#include "toolkit/ui/DelayAction.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::UI {

void DelayAction::Run() {
    CancelRun();
    delayRoutine = StartRoutine(Delay());
}

void DelayAction::CancelRun() {
    if (delayRoutine) StopRoutine(delayRoutine);
    delayRoutine = {};
}

engine::Routine DelayAction::Delay() {
    co_await engine::Seconds(timeInterval);
    // Cleared before the hooks, so a listener that calls Run starts a new wait instead of stopping
    // this routine.
    delayRoutine = {};
    actionConditionCheck.Invoke(&conditionCheck);
    if (conditionCheck.Value()) actionEvent.Invoke();
}

REGISTER_COMPONENT(DelayAction, "Corvane.Utilities.UI.DelayAction") {
    type.Doc("Runs a hook a time after Run, unless a condition listener holds it back.")
        .Field("timeInterval", &DelayAction::timeInterval)
        .Field("actionEvent", &DelayAction::actionEvent)
        .Field("actionConditionCheck", &DelayAction::actionConditionCheck)
        .Operation("Run", &DelayAction::Run)
        .Operation("CancelRun", &DelayAction::CancelRun);
}

}  // namespace Corvane::Utilities::UI
