/*
 * Subscribes the hook to its channel on enable and unsubscribes on disable. Each call binds a new
 * delegate to the same object and method, and removal relies on these comparing equal.
 */
#include "toolkit/events/ScriptableEventListener.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::Events {

void ScriptableEventListener::ScriptableEventInvoked(const ScriptableEventArgs& /*args*/) { scriptableInvokedEvent.Invoke(); }

void ScriptableEventListener::SetScriptableEvent(ScriptableEvent* channel) {
    // The old channel is left before the field is overwritten, as its pointer is lost afterwards.
    // A disabled listener just stores the channel; OnEnable subscribes to it later.
    if (IsActiveAndEnabled()) ScriptableEvent::Remove(scriptableEvent.Get(), Listener());
    scriptableEvent = channel;
    if (IsActiveAndEnabled()) ScriptableEvent::Add(scriptableEvent.Get(), Listener());
}

void ScriptableEventListener::OnEnable() { ScriptableEvent::Add(scriptableEvent.Get(), Listener()); }

void ScriptableEventListener::OnDisable() { ScriptableEvent::Remove(scriptableEvent.Get(), Listener()); }

REGISTER_COMPONENT(ScriptableEventListener, "Corvane.Utilities.Events.ScriptableEventListener") {
    type.Doc("Runs its hook whenever its event channel is raised, while it is enabled.")
        .Field("scriptableEvent", &ScriptableEventListener::scriptableEvent)
        .Field("scriptableInvokedEvent", &ScriptableEventListener::scriptableInvokedEvent);
}

}  // namespace Corvane::Utilities::Events
