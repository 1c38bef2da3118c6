/*
 * Keeps a channel's listeners in order while letting them add, remove or raise again from inside a
 * raise. The raise depth decides how a change is made: at zero the list is edited directly, above
 * zero additions wait in a second list and removals leave an empty slot. When the outermost raise
 * ends, the slots are dropped and the waiting additions are appended.
 */
#include "toolkit/events/ScriptableEvent.h"

#include <algorithm>

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::Events {

void ScriptableEvent::Add(const Listener& listener) {
    if (!listener) return;
    // While a raise walks the list in place, the list must not move.
    (raising > 0 ? pending : listeners).push_back(listener);
}

void ScriptableEvent::Remove(const Listener& listener) {
    if (!listener) return;
    // Pending entries are newer than those in the list, so searching them first, and each list
    // from the back, removes the latest addition.
    for (std::size_t i = pending.size(); i-- > 0;) {
        if (pending[i] == listener) {
            pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
    for (std::size_t i = listeners.size(); i-- > 0;) {
        if (listeners[i] && listeners[i] == listener) {
            if (raising > 0) {
                // Emptied rather than erased so that indices hold: if B removes A from A, B, C,
                // slot 0 goes empty and C is still called at index 2.
                listeners[i] = nullptr;
                holes = true;
            } else {
                listeners.erase(listeners.begin() + static_cast<std::ptrdiff_t>(i));
            }
            return;
        }
    }
}

void ScriptableEvent::Invoke(const ScriptableEventArgs& args) {
    const std::size_t count = listeners.size();
    if (count == 0) return;
    ++raising;
    for (std::size_t i = 0; i < count; ++i) {
        if (listeners[i]) listeners[i](args);
    }
    // A nested raise stops here, since an outer one is still indexing the list.
    if (--raising > 0) return;
    if (holes) Compact();
    if (!pending.empty()) {
        listeners.insert(listeners.end(), pending.begin(), pending.end());
        pending.clear();
    }
}

int ScriptableEvent::ListenerCount() const {
    const auto live = std::count_if(listeners.begin(), listeners.end(), [](const Listener& l) { return bool(l); });
    return static_cast<int>(live) + static_cast<int>(pending.size());
}

void ScriptableEvent::Compact() {
    listeners.erase(std::remove_if(listeners.begin(), listeners.end(), [](const Listener& l) { return !l; }),
                    listeners.end());
    holes = false;
}

void ScriptableEvent::Add(ScriptableEvent* scriptableEvent, const Listener& listener) {
    if (scriptableEvent != nullptr) scriptableEvent->Add(listener);
}

void ScriptableEvent::Remove(ScriptableEvent* scriptableEvent, const Listener& listener) {
    if (scriptableEvent != nullptr) scriptableEvent->Remove(listener);
}

void ScriptableEvent::Invoke(ScriptableEvent* scriptableEvent, const ScriptableEventArgs& args) {
    if (scriptableEvent != nullptr) scriptableEvent->Invoke(args);
}

REGISTER_DATA_ASSET(ScriptableEvent, "Corvane.Utilities.Events.ScriptableEvent") {
    type.Doc("A shared event channel: listeners anywhere hear it whenever it is raised.");
}

}  // namespace Corvane::Utilities::Events
