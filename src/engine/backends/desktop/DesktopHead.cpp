/*
 * Adds up head turns as yaw and pitch, then gives them out as gyroscope readings and as a head
 * pose. Report queues the readings, so it has to run before the engine step that consumes them.
 */
#include "engine/backends/desktop/DesktopHead.h"

#include <algorithm>
#include <cmath>

#include "engine/input/DeviceAttitude.h"
#include "engine/input/InputModule.h"

namespace engine {

void DesktopHead::Turn(float yawDegrees, float pitchDegrees) {
    // Folds yaw into -180 to 180: 170 plus 20 becomes -170.
    yaw_ = std::remainder(yaw_ + yawDegrees, 360.0f);
    pitch_ = std::clamp(pitch_ + pitchDegrees, -kMaxPitch, kMaxPitch);
}

void DesktopHead::Rotate(Vector3 radiansPerSecond, float seconds) {
    constexpr float kDegrees = 180.0f / 3.14159265358979f;
    rate_ = radiansPerSecond;
    Turn(radiansPerSecond.y * seconds * kDegrees, radiansPerSecond.x * seconds * kDegrees);
}

Quaternion DesktopHead::Pose() const {
    // Euler x turns the view down for positive angles in a left-handed, y-up frame.
    return Quaternion::Euler(-pitch_, yaw_, 0.0f);
}

void DesktopHead::Report(InputModule& input) {
    input.Push(InputEvent::GyroAttitude(DeviceAttitudeForView(Pose())));
    input.Push(InputEvent::GyroRate(rate_));
    input.Push(InputEvent::GyroGravity(Pose() * Vector3(0.0f, -1.0f, 0.0f)));
    // A rate is reported once; without another Rotate the next report says zero.
    rate_ = Vector3::Zero;
}

void DesktopHead::OnInput() { head_.Apply(Pose()); }

}  // namespace engine
