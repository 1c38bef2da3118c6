#pragma once
// A data asset that is a shared event channel: whoever holds the asset can listen to it or
// raise it, without knowing each other. Its listeners are run-time state, never saved.

#include <cstddef>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/events/Delegate.h"
#include "engine/reflection/TypeRegistry.h"
#include "toolkit/events/ScriptableEventArgs.h"

namespace Corvane::Utilities::Events {

class ScriptableEvent : public engine::DataAsset {
    REFLECTED_TYPE(ScriptableEvent);

public:
    using Listener = engine::Delegate<const ScriptableEventArgs&>;

    // Adds a listener after the others; adding one twice calls it twice.
    void Add(const Listener& listener);
    // Removes the last occurrence of a listener; during a raise it is skipped from then on.
    void Remove(const Listener& listener);
    // Calls every listener in the order they were added. Listeners added during the raise wait for
    // the next one; listeners removed (or whose object is freed) during it are not called.
    void Invoke(const ScriptableEventArgs& args);
    // Raises the channel with no sender and no payload, for authored calls.
    void Raise() { Invoke(ScriptableEventArgs(nullptr)); }
    int ListenerCount() const;

    // The same on a channel that may be absent; an absent channel is ignored.
    static void Add(ScriptableEvent* scriptableEvent, const Listener& listener);
    static void Remove(ScriptableEvent* scriptableEvent, const Listener& listener);
    static void Invoke(ScriptableEvent* scriptableEvent, const ScriptableEventArgs& args);

private:
    void Compact();

    // Removed entries become empty while a raise walks the list, and are dropped afterwards, so a
    // raise walks in place and allocates nothing.
    std::vector<Listener> listeners;
    std::vector<Listener> pending;  // added during a raise; joins the list when it is over
    int raising = 0;
    bool holes = false;
};

}  // namespace Corvane::Utilities::Events
