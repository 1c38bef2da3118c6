#include "engine/events/EventHook.h"

#include "engine/log/Log.h"
#include "engine/reflection/TypeInfo.h"
#include "engine/trace/Trace.h"

namespace engine {

void EventHookBase::InvokeAuthored(const std::any* eventArgument) const {
    if (calls_.empty()) return;
    // By index, without a copy: authored calls are only ever appended (by loading), and a call
    // that makes the hook grow must not run the new calls in this invocation.
    const std::size_t count = calls_.size();
    const bool traced = Trace::Wants("hook-call");
    for (std::size_t i = 0; i < count && i < calls_.size(); ++i) {
        const HookCall& call = calls_[i];
        Object* target = call.target.Get();
        if (target == nullptr || call.operation == nullptr) continue;
        static const std::any kNone;
        if (traced) Trace::Record("hook-call", Json{{"call", call.text}, {"object", target->DisplayName()}});
        const std::any& argument =
            call.passesEventArgument && eventArgument != nullptr ? *eventArgument : call.argument.has_value() ? call.argument : kNone;
        if (!call.operation->invoke(target, argument)) {
            Log::Error("Event hook call '" + call.text + "' was given an argument its operation cannot take",
                       target);
        }
    }
}

}  // namespace engine
