#include "story/StoryEvents.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Brambleton {

void StoryEvent::FireEvent() {
    if (fireOnce && eventCalledAlready) return;
    eventCalledAlready = true;
    EventToFire.Invoke();
}

void TimeEvent::FireEvent() {
    if (actionCalled) return;
    actionCalled = true;
    action.Invoke();
}

REGISTER_RECORD(StoryEvent, "Corvane.Brambleton.StoryEvent") {
    type.Field("fireOnce", &StoryEvent::fireOnce).Field("EventToFire", &StoryEvent::EventToFire);
}

REGISTER_RECORD(TimeEvent, "Corvane.Brambleton.TimeEvent") {
    type.Field("time", &TimeEvent::time).Field("action", &TimeEvent::action);
}

REGISTER_RECORD(AudioEvent, "Corvane.Brambleton.AudioEvent") {
    type.Field("clipName", &AudioEvent::clipName)
        .Field("onClipStart", &AudioEvent::onClipStart)
        .Field("onClipEnd", &AudioEvent::onClipEnd)
        .Field("onClipTime", &AudioEvent::onClipTime);
}

}  // namespace Corvane::Brambleton
