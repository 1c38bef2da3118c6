#pragma once
// What game code asks about input. Answers come from the engine's InputModule; with no
// module installed nothing is ever pressed, touched or moved.

#include <string>
#include <string_view>

#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

// The device's gyroscope as the running engine's input module reports it. It holds no
// state, so keeping one around is safe.
class Gyroscope {
public:
    // Whether readings are wanted; off until the game turns it on.
    bool Enabled() const;
    // Turns readings on or off; does nothing without an input module.
    void SetEnabled(bool enabled);
    // The device's attitude; Identity while off.
    Quaternion Attitude() const;
    // Rotation rate in radians per second with the drift removed; zero while off.
    Vector3 RotationRateUnbiased() const;
    // Gravity in device space; zero while off.
    Vector3 Gravity() const;
};

class Input {
public:
    // Whether the key went down this frame.
    static bool GetKeyDown(KeyCode key);
    // Whether the key was released this frame.
    static bool GetKeyUp(KeyCode key);
    // Whether the key is held down.
    static bool GetKey(KeyCode key);
    // Characters typed this frame, in order, UTF-8.
    static std::string InputString();

    // "Mouse X" / "Mouse Y": this frame's mouse movement; unknown names give 0 and warn once each.
    static float GetAxis(std::string_view name);
    // Mouse position in pixels, origin bottom left, z = 0.
    static Vector3 MousePosition();
    // Whether mouse button `button` (0 left, 1 right, 2 middle) is held.
    static bool GetMouseButton(int button);
    // Whether the button went down this frame.
    static bool GetMouseButtonDown(int button);
    // Whether the button was released this frame.
    static bool GetMouseButtonUp(int button);

    // Number of touches this frame, ended ones included.
    static int TouchCount();
    // Touch `index`, 0..TouchCount()-1; out of range gives fingerId -1 and a warning.
    static Touch GetTouch(int index);

    // The gyroscope.
    static Gyroscope Gyro();
};

}  // namespace engine
