/*
 * Turns sensor readings or drags into one head pose. Report sends it out as gyroscope events and
 * OnInput applies it to the head driver. The first finite reading sets hasOrientation_ for good,
 * so drags stop counting from then on.
 */
#include "engine/backends/web/WebHead.h"

#include <algorithm>
#include <cmath>

#include "engine/input/DeviceAttitude.h"
#include "engine/input/InputModule.h"

namespace engine::web {

void WebHead::SetOrientation(double alpha, double beta, double gamma, double screenAngle) {
    if (!std::isfinite(alpha) || !std::isfinite(beta) || !std::isfinite(gamma))
        return;  // a sensor not ready yet
    attitude_ =
        AttitudeFromDeviceOrientation(alpha, beta, gamma, std::isfinite(screenAngle) ? screenAngle : 0.0);
    hasOrientation_ = true;
}

void WebHead::Turn(float yawDegrees, float pitchDegrees) {
    if (hasOrientation_) return;
    // Yaw wraps into -180 to 180, so 170 plus 20 becomes -170; pitch stops at its limit instead of
    // turning over.
    yaw_ = std::remainder(yaw_ + yawDegrees, 360.0f);
    pitch_ = std::clamp(pitch_ + pitchDegrees, -kMaxPitch, kMaxPitch);
}

Quaternion WebHead::Pose() const {
    if (hasOrientation_) return ViewForDeviceAttitude(attitude_);
    return Quaternion::Euler(-pitch_, yaw_, 0.0f);
}

void WebHead::Report(InputModule& input) {
    const Quaternion attitude = hasOrientation_ ? attitude_ : DeviceAttitudeForView(Pose());
    input.Push(InputEvent::GyroAttitude(attitude));
    input.Push(InputEvent::GyroGravity(Pose() * Vector3(0.0f, -1.0f, 0.0f)));
    lastAttitude_ = attitude;
}

void WebHead::OnInput() { head_.Apply(Pose()); }

}  // namespace engine::web
