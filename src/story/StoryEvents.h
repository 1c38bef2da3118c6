#pragma once
// The records the story scenes author: events fired on request (once or every time),
// a timed event inside a voice-over clip, and a voice-over entry with its hooks.

#include <string>

#include "engine/events/EventHook.h"
#include "engine/reflection/TypeRegistry.h"

namespace Corvane::Brambleton {

class StoryEvent {
    REFLECTED_TYPE(StoryEvent);

public:
    bool FireOnce() const { return fireOnce; }
    void SetFireOnce(bool once) { fireOnce = once; }
    bool EventCalledAlready() const { return eventCalledAlready; }
    void SetEventCalledAlready(bool called) { eventCalledAlready = called; }
    // Fires the hook, unless it fires once and already has.
    void FireEvent();

    bool fireOnce = false;
    engine::EventHook<> EventToFire;

private:
    bool eventCalledAlready = false;
};

class TimeEvent {
    REFLECTED_TYPE(TimeEvent);

public:
    float Time() const { return time; }
    void SetTime(float seconds) { time = seconds; }
    bool ActionCalled() const { return actionCalled; }
    // Fires the hook the first time only.
    void FireEvent();

    float time = 0;
    engine::EventHook<> action;

private:
    bool actionCalled = false;
    friend class Storyteller;
};

class AudioEvent {
    REFLECTED_TYPE(AudioEvent);

public:
    const std::string& ClipName() const { return clipName; }

    std::string clipName;
    engine::EventHook<> onClipStart;
    engine::EventHook<> onClipEnd;
    TimeEvent onClipTime;
};

}  // namespace Corvane::Brambleton
