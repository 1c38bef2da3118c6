#pragma once
// One finger on the screen, as the game sees it during a frame.

#include <cstdint>

#include "engine/math/Vector2.h"

namespace engine {

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = -1;  // stays the same for the life of the touch; -1 means "no touch"
    TouchPhase phase = TouchPhase::Canceled;
    Vector2 position;       // pixels, origin bottom left
    Vector2 deltaPosition;  // movement since the previous frame
    float deltaTime = 0;    // real seconds since the touch last began or moved
    int tapCount = 0;       // 2 for the second quick tap at the same place, and so on
};

}  // namespace engine
