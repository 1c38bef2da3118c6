#pragma once
// What a backend tells the input module. The headless backend (tests, the scenario
// runner) builds these in code; the desktop backend translates its window events into
// them. Positions are pixels with the origin at the bottom left and y up; the backend
// converts from its own window coordinates and scales mouse movement.

#include <cstdint>
#include <string>
#include <utility>

#include "engine/input/KeyCode.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

struct InputEvent {
    enum class Kind : std::uint8_t {
        KeyDown,
        KeyUp,
        Text,
        MouseMove,
        MouseButton,
        TouchBegin,
        TouchMove,
        TouchEnd,
        TouchCancel,
        GyroAttitude,
        GyroRate,
        GyroGravity,
        // Focus lost or application paused: every held key, button and touch is let go, because
        // the backend will not see their release.
        ReleaseAll,
    };

    Kind kind = Kind::ReleaseAll;
    KeyCode key = KeyCode::None;
    int id = 0;         // finger id of touches, button index of mouse buttons
    bool down = false;  // mouse buttons: pressed or released
    Vector2 position;   // mouse and touch position
    Vector2 delta;      // mouse movement
    Quaternion attitude;
    Vector3 vector;  // gyroscope rotation rate (radians per second) or gravity
    std::string text;

    // A key was pressed; repeats while it is held are ignored.
    static InputEvent KeyDown(KeyCode key) {
        InputEvent e = Of(Kind::KeyDown);
        e.key = key;
        return e;
    }
    // A key was released.
    static InputEvent KeyUp(KeyCode key) {
        InputEvent e = Of(Kind::KeyUp);
        e.key = key;
        return e;
    }
    // Characters typed, UTF-8.
    static InputEvent Text(std::string utf8) {
        InputEvent e = Of(Kind::Text);
        e.text = std::move(utf8);
        return e;
    }
    // The mouse moved by (dx, dy), y up, and is now at (x, y).
    static InputEvent MouseMove(float dx, float dy, float x, float y) {
        InputEvent e = Of(Kind::MouseMove);
        e.delta = {dx, dy};
        e.position = {x, y};
        return e;
    }
    // Mouse button `button` (0 left, 1 right, 2 middle) went down or up.
    static InputEvent MouseButton(int button, bool isDown) {
        InputEvent e = Of(Kind::MouseButton);
        e.id = button;
        e.down = isDown;
        return e;
    }
    // A finger touched the screen.
    static InputEvent TouchBegin(int fingerId, Vector2 at) {
        return OfFinger(Kind::TouchBegin, fingerId, at);
    }
    // A finger moved to a new position.
    static InputEvent TouchMove(int fingerId, Vector2 at) { return OfFinger(Kind::TouchMove, fingerId, at); }
    // A finger left the screen.
    static InputEvent TouchEnd(int fingerId, Vector2 at) { return OfFinger(Kind::TouchEnd, fingerId, at); }
    // The system took a touch away (a gesture, a call); it ends where it last was.
    static InputEvent TouchCancel(int fingerId) { return OfFinger(Kind::TouchCancel, fingerId, {}); }
    // The device's attitude as the gyroscope reports it.
    static InputEvent GyroAttitude(Quaternion q) {
        InputEvent e = Of(Kind::GyroAttitude);
        e.attitude = q;
        return e;
    }
    // The gyroscope's unbiased rotation rate.
    static InputEvent GyroRate(Vector3 radiansPerSecond) {
        InputEvent e = Of(Kind::GyroRate);
        e.vector = radiansPerSecond;
        return e;
    }
    // The gravity direction in device space.
    static InputEvent GyroGravity(Vector3 gravity) {
        InputEvent e = Of(Kind::GyroGravity);
        e.vector = gravity;
        return e;
    }
    // Everything held is released in the next frame.
    static InputEvent ReleaseAll() { return Of(Kind::ReleaseAll); }

private:
    static InputEvent Of(Kind kind) {
        InputEvent e;
        e.kind = kind;
        return e;
    }
    static InputEvent OfFinger(Kind kind, int fingerId, Vector2 at) {
        InputEvent e = Of(kind);
        e.id = fingerId;
        e.position = at;
        return e;
    }
};

}  // namespace engine
