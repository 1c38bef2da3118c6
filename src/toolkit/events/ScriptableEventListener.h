#pragma once
// Turns an event channel into an authored hook on a scene object: while enabled, every raise
// of the channel runs the hook.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/events/EventHook.h"
#include "engine/reflection/TypeRegistry.h"
#include "toolkit/events/ScriptableEvent.h"

namespace Corvane::Utilities::Events {

class ScriptableEventListener : public engine::Component {
    REFLECTED_TYPE(ScriptableEventListener);

public:
    ScriptableEvent* GetScriptableEvent() const { return scriptableEvent.Get(); }
    // Follows another channel; an enabled listener moves its subscription.
    void SetScriptableEvent(ScriptableEvent* channel);
    // Runs the authored hook (the arguments are not passed on).
    void ScriptableEventInvoked(const ScriptableEventArgs& args);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    ScriptableEvent::Listener Listener() {
        return engine::Bind<const ScriptableEventArgs&>(this, &ScriptableEventListener::ScriptableEventInvoked);
    }

    engine::Ref<ScriptableEvent> scriptableEvent;
    engine::EventHook<> scriptableInvokedEvent;
};

}  // namespace Corvane::Utilities::Events
