#pragma once
// The head of a desktop player: what a phone's motion sensors would report, made from
// the mouse, the arrow keys or a game controller's gyroscope.
//
// The head is a yaw and a pitch (degrees; no roll). Each frame, before the engine steps,
// the head hands the input module a gyroscope attitude and rotation rate, as a phone's
// gyroscope would; in the frame's input step it sets the XR viewer's head pose and turns
// the main camera (HeadPoseDriver). The attitude is the one a phone's
// gyroscope would report for the head's view (engine/input/DeviceAttitude.h), so game
// code converts it as it converts a phone's.

#include "engine/Engine.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/xr/HeadPoseDriver.h"

namespace engine {

class InputModule;

class DesktopHead final : public EngineModule {
public:
    // Pitch is kept inside this many degrees of level, so the view never turns over.
    static constexpr float kMaxPitch = 85.0f;

    // Turns the head by this many degrees (positive yaw to the right, positive pitch up).
    void Turn(float yawDegrees, float pitchDegrees);
    // Turns the head as a gyroscope measuring `radiansPerSecond` (x pitch up, y yaw right) for
    // `seconds` would, and reports that rate.
    void Rotate(Vector3 radiansPerSecond, float seconds);
    // The current head orientation.
    Quaternion Pose() const;
    float Yaw() const { return yaw_; }
    float Pitch() const { return pitch_; }

    // Hands the gyroscope readings to the input module for the next frame.
    void Report(InputModule& input);

    void OnInput() override;

private:
    float yaw_ = 0;
    float pitch_ = 0;
    Vector3 rate_;
    HeadPoseDriver head_;
};

}  // namespace engine
