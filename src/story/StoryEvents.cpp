/*
 * Fires authored hooks and remembers that they have fired, so that callers need not track it.
 */
#include "story/StoryEvents.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Brambleton {

void StoryEvent::FireEvent() {
    if (fireOnce && eventCalledAlready) return;
    // Marked before the hook runs, so a hook that leads back here finds a one-time event already
    // spent. Without fireOnce the mark is still kept but does not stop a repeat.
    eventCalledAlready = true;
    EventToFire.Invoke();
}

// One-time with no switch: nothing here clears the flag, so later calls return at once.
void TimeEvent::FireEvent() {
    if (actionCalled) return;
    actionCalled = true;
    action.Invoke();
}

REGISTER_RECORD(StoryEvent, "Corvane.Brambleton.StoryEvent") {
    type.Doc("A hook of the story driver that may fire only once.").Field("fireOnce", &StoryEvent::fireOnce).Field("EventToFire", &StoryEvent::EventToFire);
}

REGISTER_RECORD(TimeEvent, "Corvane.Brambleton.TimeEvent") {
    type.Doc("A hook that fires at a time into a voice-over clip.").Field("time", &TimeEvent::time).Field("action", &TimeEvent::action);
}

REGISTER_RECORD(AudioEvent, "Corvane.Brambleton.AudioEvent") {
    type.Doc("One voice-over entry: the clip \"Audio/<clipName>_<language>\" and the hooks at its start, end and times.")
        .Field("clipName", &AudioEvent::clipName)
        .Refers("voiceClip")
        .Field("onClipStart", &AudioEvent::onClipStart)
        .Field("onClipEnd", &AudioEvent::onClipEnd)
        .Field("onClipTime", &AudioEvent::onClipTime);
}

}  // namespace Corvane::Brambleton
