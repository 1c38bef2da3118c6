/*
 * Turns enter and exit messages into callbacks that derived components bind to. OnLookingAt and
 * OnStoppedLooking set the state and announce the change at once, while Update measures the gaze
 * and reports it each frame.
 */
#include "gaze/LookableObject.h"

#include "engine/reflection/Registration.h"
#include "engine/time/Time.h"
#include "engine/trace/Trace.h"

namespace Corvane::Brambleton {

void LookableObject::LookEvent::FireEvent() {
    if (fireOnce && eventCalledAlready) return;
    // Marked before the call, so a fireOnce hook whose reaction leads back here does not fire
    // twice.
    eventCalledAlready = true;
    EventToFire.Invoke();
}

void LookableObject::OnLookingAt() {
    timer = 0;
    isLookedAt = true;
    engine::Trace::Record("gaze-started", engine::Json{{"object", Name()}});
    OnObjectStartsBeingVisible();
}

void LookableObject::OnStoppedLooking() {
    isLookedAt = false;
    engine::Trace::Record("gaze-ended", engine::Json{{"object", Name()}});
    OnObjectStopsBeingVisible();
}

void LookableObject::Update() {
    if (isLookedAt) {
        if (!OnLookedAtStartsBeingVisibleFired) {
            OnObjectStartsBeingVisible();
            OnLookedAtStartsBeingVisibleFired = true;
        }
        // Reported before this frame's time is added, so the first report of a gaze is 0.
        OnObjectStillVisible(timer);
        timer += engine::Time::DeltaTime();
    } else {
        timer = 0;
        // Cleared only here, so a gaze that leaves and returns between two updates is announced by
        // the enter message alone.
        OnLookedAtStartsBeingVisibleFired = false;
    }
}

REGISTER_RECORD(LookableObject::LookEvent, "Corvane.Brambleton.LookableObject.LookEvent") {
    type.Doc("A gaze hook that may fire only once.")
        .Field("fireOnce", &LookableObject::LookEvent::fireOnce)
        .Field("EventToFire", &LookableObject::LookEvent::EventToFire);
}

REGISTER_COMPONENT(LookableObject, "Corvane.Brambleton.LookableObject") {
    type.Doc("Something the gaze pointer can look at; told when the look starts and stops.")
        .Operation("OnLookingAt", &LookableObject::OnLookingAt)
        .Operation("OnStoppedLooking", &LookableObject::OnStoppedLooking);
}

}  // namespace Corvane::Brambleton
