#pragma once
// The input state of one frame, built from the events a backend pushes.
//
// Events pushed between two frames become the state of the next frame in its input
// step; "this frame" flags (key down, key up, button down/up, typed text, mouse
// movement) last exactly that one frame. A key pressed and released between two
// frames reports down and up in the same frame and is not held. A touch reports
// Began in the frame it starts (its end waits for the next frame if it came in the
// same batch), Stationary in frames it did not move, and Ended or Canceled in the
// frame it ends, after which it is gone. Push is for the main thread only.

#include <bitset>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Engine.h"
#include "engine/input/InputEvent.h"
#include "engine/input/KeyCode.h"
#include "engine/input/Touch.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace engine {

class InputModule final : public EngineModule {
public:
    // Mouse buttons 0..kMouseButtonCount-1 are tracked; events for others are dropped.
    static constexpr int kMouseButtonCount = 8;

    // Queues an event for the next frame's input step.
    void Push(const InputEvent& event);

    void OnInput() override;
    // Pausing lets go of everything held, since the release will never be reported.
    void OnApplicationPause(bool paused) override;

    // Whether the key went down this frame.
    bool GetKeyDown(KeyCode key) const { return Test(keyDown_, key); }
    // Whether the key was released this frame.
    bool GetKeyUp(KeyCode key) const { return Test(keyUp_, key); }
    // Whether the key is held down.
    bool GetKey(KeyCode key) const { return Test(keyHeld_, key); }
    // Characters typed this frame, in order, UTF-8.
    const std::string& InputString() const { return text_; }

    // "Mouse X" or "Mouse Y": this frame's mouse movement; other names give 0 and warn once each.
    float GetAxis(std::string_view name) const;
    // Last known mouse position in pixels.
    Vector2 MousePosition() const { return mousePosition_; }
    // Whether mouse button `button` is held.
    bool GetMouseButton(int button) const { return TestButton(buttonHeld_, button); }
    // Whether mouse button `button` went down this frame.
    bool GetMouseButtonDown(int button) const { return TestButton(buttonDown_, button); }
    // Whether mouse button `button` was released this frame.
    bool GetMouseButtonUp(int button) const { return TestButton(buttonUp_, button); }

    // Number of touches reported this frame.
    int TouchCount() const { return static_cast<int>(touches_.size()); }
    // Touch `index` (0..TouchCount()-1) in the order fingers went down; out of range gives a
    // touch with fingerId -1 and a warning.
    Touch GetTouch(int index) const;

    // Whether the game wants gyroscope readings; off until it asks.
    bool GyroEnabled() const { return gyroEnabled_; }
    void SetGyroEnabled(bool enabled) { gyroEnabled_ = enabled; }
    // Latest attitude; Identity while the gyroscope is off.
    Quaternion GyroAttitude() const { return gyroEnabled_ ? attitude_ : Quaternion::Identity; }
    // Latest unbiased rotation rate in radians per second; zero while the gyroscope is off.
    Vector3 GyroRotationRateUnbiased() const { return gyroEnabled_ ? rotationRate_ : Vector3::Zero; }
    // Latest gravity in device space; zero while the gyroscope is off.
    Vector3 GyroGravity() const { return gyroEnabled_ ? gravity_ : Vector3::Zero; }

private:
    struct TrackedTouch {
        Touch touch;
        Vector2 framePosition;  // where it was when the frame began
        double lastChange = 0;  // real time it last began or moved
    };
    using KeyBits = std::bitset<kKeyCodeCount>;
    using ButtonBits = std::bitset<kMouseButtonCount>;

    static bool Test(const KeyBits& bits, KeyCode key);
    static bool TestButton(const ButtonBits& bits, int button);
    void BeginFrame(double now);
    // Applies one event; events that must wait for the next frame go to `carry`.
    void Apply(const InputEvent& event, double now, std::vector<InputEvent>& carry,
               std::vector<int>& waiting);
    bool ApplyTouch(const InputEvent& event, double now);
    void ReleaseAll(std::vector<InputEvent>& carry, std::vector<int>& waiting);
    TrackedTouch* FindTouch(int fingerId);

    std::vector<InputEvent> pending_;

    KeyBits keyHeld_, keyDown_, keyUp_;
    ButtonBits buttonHeld_, buttonDown_, buttonUp_;
    std::string text_;
    Vector2 mouseDelta_;
    Vector2 mousePosition_;

    std::vector<TrackedTouch> touches_;
    Vector2 lastTapPosition_;
    double lastTapTime_ = -1e9;
    int lastTapCount_ = 0;

    bool gyroEnabled_ = false;
    Quaternion attitude_;
    Vector3 rotationRate_;
    Vector3 gravity_;

    mutable std::set<std::string, std::less<>> warnedAxes_;
};

}  // namespace engine
