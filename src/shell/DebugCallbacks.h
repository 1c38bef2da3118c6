#pragma once
// Log-only targets for authored hooks, to see during development that a hook fires.

#include <string>

#include "engine/core/Component.h"
#include "engine/reflection/TypeRegistry.h"

class DebugCallbacks : public engine::Component {
    REFLECTED_TYPE(DebugCallbacks);

public:
    // Logs "Callback called".
    void ActionCallback();
    // Logs the message as it is.
    void ActionCallbackString(const std::string& msg);
    // Logs the value in its shortest decimal form ("1.5", "2").
    void ActionCallbackFloat(float value);
};
