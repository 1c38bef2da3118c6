#pragma once
// An event hook: authored calls (bound in content: a target, an operation name and
// at most one constant argument) followed by run-time listeners added in code.
// Invoking runs the authored calls first, then the listeners, each in order.
// Run-time listeners can be removed one by one or all at once; authored calls stay.

#include <any>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/events/Delegate.h"

namespace engine {

struct OperationInfo;

// One authored call of an event hook.
struct HookCall {
    Ref<Object> target;
    const OperationInfo* operation = nullptr;
    std::any argument;           // the constant argument, when the call has one
    bool passesEventArgument = false;  // a typed hook hands its own argument to the operation
    std::string text;            // as written in content ("#id/Type.Operation"), for messages
};

class EventHookBase {
public:
    // Adds an authored call; content loading does this.
    void AddAuthoredCall(HookCall call) { calls_.push_back(std::move(call)); }
    const std::vector<HookCall>& AuthoredCalls() const { return calls_; }
    // Number of authored calls; listeners are not counted.
    int AuthoredCallCount() const { return static_cast<int>(calls_.size()); }

protected:
    // Runs every authored call; calls whose target is absent are skipped.
    void InvokeAuthored(const std::any* eventArgument) const;
    std::vector<HookCall> calls_;
};

template <class... Args>
class EventHook : public EventHookBase {
    static_assert(sizeof...(Args) <= 1, "event hooks carry at most one argument");

public:
    // Adds a run-time listener after the ones already there.
    void AddListener(const Delegate<Args...>& listener) {
        if (listener) listeners_.push_back(listener);
    }
    // Removes one occurrence of a run-time listener (the last added).
    void RemoveListener(const Delegate<Args...>& listener) {
        for (auto it = listeners_.rbegin(); it != listeners_.rend(); ++it) {
            if (*it == listener) {
                listeners_.erase(std::next(it).base());
                return;
            }
        }
    }
    // Removes every run-time listener; authored calls stay.
    void RemoveAllListeners() { listeners_.clear(); }
    int ListenerCount() const { return static_cast<int>(listeners_.size()); }

    // Runs the authored calls, then the listeners, in order.
    void Invoke(Args... args) const {
        if constexpr (sizeof...(Args) == 0) {
            InvokeAuthored(nullptr);
        } else {
            const std::any argument = MakeArgument(args...);
            InvokeAuthored(&argument);
        }
        if (listeners_.empty()) return;
        const std::vector<Delegate<Args...>> snapshot = listeners_;
        for (const auto& listener : snapshot) listener(args...);
    }

private:
    template <class A>
    static std::any MakeArgument(const A& value) {
        return std::any(std::decay_t<A>(value));
    }
    std::vector<Delegate<Args...>> listeners_;
};

}  // namespace engine
