#pragma once
// Real (unscaled) time for code that must not slow down with the game.

#include "engine/core/Component.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/time/Time.h"

namespace Corvane::Utilities {

class RealTime : public engine::Component {
    REFLECTED_TYPE(RealTime);

public:
    // Unscaled seconds since the app started.
    static float Time() { return engine::Time::RealTime(); }
    // The unscaled length of the last frame.
    static float DeltaTime() { return engine::Time::UnscaledDeltaTime(); }
};

}  // namespace Corvane::Utilities
