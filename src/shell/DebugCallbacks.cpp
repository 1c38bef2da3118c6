/*
 * Writes one log line for each call, with separate entry points for hooks that pass nothing, a
 * text or a number. The component passes itself along with each message.
 */
#include "shell/DebugCallbacks.h"

#include <charconv>

#include "engine/core/NumberChars.h"
#include "engine/log/Log.h"
#include "engine/reflection/Registration.h"

void DebugCallbacks::ActionCallback() {
    engine::Log::Info("Callback called", this);
}

void DebugCallbacks::ActionCallbackString(const std::string& msg) {
    engine::Log::Info(msg, this);
}

void DebugCallbacks::ActionCallbackFloat(float value) {
    char text[32];
    const auto result = engine::FloatToChars(text, text + sizeof text, value);
    // The view's length is the returned end minus the buffer's start, so no terminating zero is
    // needed: "1.5" gives a length of 3.
    engine::Log::Info(std::string_view(text, static_cast<std::size_t>(result.ptr - text)), this);
}

REGISTER_COMPONENT(DebugCallbacks, "DebugCallbacks") {
    type.Doc("Writes to the log when its operations are called, for checking authored hooks.")
        .Operation("ActionCallback", &DebugCallbacks::ActionCallback)
        .Operation("ActionCallbackString", &DebugCallbacks::ActionCallbackString)
        .Operation("ActionCallbackFloat", &DebugCallbacks::ActionCallbackFloat);
}
