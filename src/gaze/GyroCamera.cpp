/*
 * Turns a transform with the phone's attitude, less the yaw measured at initialisation. That yaw
 * and its flag are static, so they are shared by all instances and outlast a scene: the first call
 * to Rotation sets them, and a later Start that finds them set snaps to the target, while Update
 * eases towards it.
 */
#include "gaze/GyroCamera.h"

#include "engine/device/Device.h"
#include "engine/input/DeviceAttitude.h"
#include "engine/input/Input.h"
#include "engine/reflection/Registration.h"

namespace Corvane::Brambleton {

float GyroCamera::initialYAngle = 0;
bool GyroCamera::gyroInitialized = false;

namespace {
// Eases 15 % of the remaining angle each frame: smooth on a phone's jittery sensor.
constexpr float kFollowFactor = 0.15f;
}  // namespace

bool GyroCamera::HasGyroscope() { return engine::Device::SupportsGyroscope(); }

engine::Quaternion GyroCamera::GyroscopeRotation() {
    return engine::ViewForDeviceAttitude(engine::Input::Gyro().Attitude());
}

void GyroCamera::InitGyro() {
    if (HasGyroscope() && !gyroInitialized) {
        engine::Input::Gyro().SetEnabled(true);
        initialYAngle = GyroscopeRotation().EulerAngles().y;
    }
    // Set even without a gyroscope, so initialisation is not tried again and Rotation keeps
    // returning the identity.
    gyroInitialized = true;
}

engine::Quaternion GyroCamera::Rotation() {
    if (!gyroInitialized) InitGyro();
    return HasGyroscope() ? GyroscopeRotation() : engine::Quaternion::Identity;
}

engine::Quaternion GyroCamera::HeadingCorrectedTarget() {
    // Must come before initialYAngle is read, since the first Rotation call may set it. With an
    // initial yaw of 90, a reading of 120 becomes 30.
    const engine::Vector3 e = Rotation().EulerAngles();
    return engine::Quaternion::Euler(e.x, e.y - initialYAngle, e.z);
}

void GyroCamera::Start() {
    // A later scene of the same story starts where the phone points, without easing in.
    if (gyroInitialized) GetSceneObject().GetTransform().SetLocalRotation(HeadingCorrectedTarget());
}

void GyroCamera::Update() {
    engine::Transform* target = transformToMove.Get();
    if (target == nullptr) return;
    // From 40 degrees away, one frame leaves 34 and the next 28.9.
    target->SetLocalRotation(
        engine::Quaternion::Slerp(target->LocalRotation(), HeadingCorrectedTarget(), kFollowFactor));
}

REGISTER_COMPONENT(GyroCamera, "Corvane.Brambleton.GyroCamera") {
    type.Doc("Turns the view with the phone's gyroscope, straight ahead being the heading at the story's start.")
        .Field("transformToMove", &GyroCamera::transformToMove);
}

}  // namespace Corvane::Brambleton
