/*
 * Hands each head pose to the XR module, if there is one, and may then turn the main camera by it.
 */
#include "engine/xr/HeadPoseDriver.h"

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/xr/XRModule.h"

namespace engine {

void HeadPoseDriver::Apply(const Quaternion& pose) {
    XRModule* xr = XRModule::Current();
    if (xr != nullptr) xr->SetHeadPose(pose);
    const bool tracking = (xr != nullptr && xr->AreSubsystemsRunning()) || !Input::Gyro().Enabled();
    Camera* main = Camera::Main();
    if (main == nullptr || !tracking) return;
    // The base is taken once per camera; reading it every frame would add each pose onto the last.
    if (camera_.Get() != main) {
        camera_ = main;
        base_ = main->GetTransform().LocalRotation();
    }
    main->GetTransform().SetLocalRotation(base_ * pose);
}

}  // namespace engine
