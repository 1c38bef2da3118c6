#pragma once
// The head of the web player: the phone's attitude from the browser's device orientation
// (AttitudeFromDeviceOrientation, engine/input/DeviceAttitude.h), or, on a computer without
// one, a yaw and pitch dragged with the mouse or a finger.
//
// As the desktop head does, it hands the input module a gyroscope attitude each frame (in the
// device's own right-handed frame, as a phone's gyroscope reports it, so game code converts it
// as it converts a phone's) and, in the input step, sets the XR head pose and turns the main
// camera while XR runs or while the game does not read the gyroscope.

#include "engine/Engine.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/xr/HeadPoseDriver.h"

namespace engine {

class InputModule;

namespace web {

class WebHead final : public EngineModule {
public:
    static constexpr float kMaxPitch = 85.0f;

    // A reading of the browser's device orientation.
    void SetOrientation(double alpha, double beta, double gamma, double screenAngle);
    // Whether the browser has reported an orientation (a phone or tablet).
    bool HasOrientation() const { return hasOrientation_; }
    // Turns the dragged head (only while no orientation has been reported).
    void Turn(float yawDegrees, float pitchDegrees);
    // The view the head looks along.
    Quaternion Pose() const;

    // Hands the attitude to the input module for the next frame.
    void Report(InputModule& input);
    void OnInput() override;

private:
    Quaternion attitude_ = Quaternion::Identity;
    Quaternion lastAttitude_ = Quaternion::Identity;
    bool hasOrientation_ = false;
    float yaw_ = 0;
    float pitch_ = 0;
    HeadPoseDriver head_;
};

}  // namespace web
}  // namespace engine
