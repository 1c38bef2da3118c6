/*
 * Checks a list of timed hooks against the current gaze time on every frame the object is looked
 * at.
 */
#include "gaze/LookTriggeredTimer.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Brambleton {

void LookTriggeredTimer::Start() {
    OnObjectStillVisible += engine::Bind<float>(this, &LookTriggeredTimer::FireLookedAfterTimeEvent);
}

void LookTriggeredTimer::FireLookedAfterTimeEvent(float gazeTime) {
    for (std::size_t i = 0; i < OnLookAtTimeEvent.size(); ++i) {
        // A hook past its time fires again each frame unless its fireOnce is set: with times 1 and
        // 3, a gaze of 2 s fires the first only. The order of the list does not matter.
        if (gazeTime >= OnLookAtTimeEvent[i].time) OnLookAtTimeEvent[i].FireEvent();
    }
}

REGISTER_RECORD(LookTriggeredTimer::LookTimeEvent, "Corvane.Brambleton.LookTriggeredTimer.LookTimeEvent") {
    type.Doc("A gaze hook that fires after a time of looking.").Base<LookableObject::LookEvent>().Field("time", &LookTriggeredTimer::LookTimeEvent::time);
}

REGISTER_COMPONENT(LookTriggeredTimer, "Corvane.Brambleton.LookTriggeredTimer") {
    type.Doc("Fires hooks after the child has looked at its object for given times.")
        .Base<LookableObject>()
        .Field("OnLookAtTimeEvent", &LookTriggeredTimer::OnLookAtTimeEvent);
}

}  // namespace Corvane::Brambleton
