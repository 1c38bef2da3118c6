#include "engine/events/EventHook.h"

#include "engine/log/Log.h"
#include "engine/reflection/TypeInfo.h"

namespace engine {

void EventHookBase::InvokeAuthored(const std::any* eventArgument) const {
    if (calls_.empty()) return;
    const std::vector<HookCall> snapshot = calls_;  // a call may rebind this hook
    for (const HookCall& call : snapshot) {
        Object* target = call.target.Get();
        if (target == nullptr || call.operation == nullptr) continue;
        static const std::any kNone;
        const std::any& argument =
            call.passesEventArgument && eventArgument != nullptr ? *eventArgument : call.argument.has_value() ? call.argument : kNone;
        if (!call.operation->invoke(target, argument)) {
            Log::Error("Event hook call '" + call.text + "' was given an argument its operation cannot take",
                       target);
        }
    }
}

}  // namespace engine
