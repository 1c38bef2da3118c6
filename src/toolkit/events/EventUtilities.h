#pragma once
// Raises callback lists only when they have listeners, and only when needed.

#include "engine/events/Callback.h"

namespace Corvane::Utilities {

class EventUtilities {
public:
    // Calls the list with the arguments when it has listeners.
    template <class... Args>
    static void Notify(const engine::Callback<Args...>& callback, std::type_identity_t<Args>... arguments) {
        if (callback) callback(arguments...);
    }
    // Calls an argument-less list when `needed` and it has listeners.
    static void NotifyIfNeeded(bool needed, const engine::Callback<>& callback) {
        if (needed && callback) callback();
    }
    // Calls the list with the arguments when `needed` and it has listeners.
    template <class... Args>
    static void Notify(bool needed, const engine::Callback<Args...>& callback, std::type_identity_t<Args>... arguments) {
        if (needed && callback) callback(arguments...);
    }
};

}  // namespace Corvane::Utilities
