/*
 * Turns mouse movement into camera pitch and yaw while unlocked. Awake sets the lock, Update
 * handles the toggle first and then moves the camera, which is looked up on first need and kept.
 */
#include "gaze/MouseControl.h"

#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/math/MathUtil.h"
#include "engine/reflection/Registration.h"
#include "engine/render/Camera.h"
#include "engine/time/Time.h"

namespace Corvane::Brambleton {

void MouseControl::Awake() { _locked = !engine::Device::IsEditor(); }

engine::Camera* MouseControl::TheCamera() {
    if (_camera.IsAbsent()) _camera = GetComponentInChildren<engine::Camera>();
    return _camera.Get();
}

void MouseControl::Update() {
    // On Android Escape is the back key: a phone has no mouse to look with, and an unlocked look
    // would hold the head-tracked camera level every frame.
    if (engine::Input::GetKeyDown(engine::KeyCode::Escape) && engine::Device::GetPlatform() != engine::Platform::Android) {
        _locked = !_locked;
    }
    if (_locked) return;
    engine::Camera* camera = TheCamera();
    if (camera == nullptr) return;
    const float s = _sensitivity * engine::Time::DeltaTime();
    const float dx = engine::Input::GetAxis("Mouse X");
    const float dy = engine::Input::GetAxis("Mouse Y");
    // Mouse up lowers the value: sensitivity 2 and a 0.02 s frame give s = 0.04, so a dy of 100
    // changes the pitch by -4 degrees.
    _xRotation = engine::Clamp(_xRotation - s * dy, -90.0f, 90.0f);
    engine::Transform& t = camera->GetSceneObject().GetTransform();
    const float yaw = t.LocalRotation().EulerAngles().y;
    // Pitch comes from the stored value and only yaw is read back. Zero roll removes the tilt that
    // turning about the pitched camera's own up axis, below, leaves from the previous frame.
    t.SetLocalRotation(engine::Quaternion::Euler(_xRotation, yaw, 0));
    t.Rotate(engine::Vector3::Up, s * dx, engine::Space::Self);
}

REGISTER_COMPONENT(MouseControl, "Corvane.Brambleton.MouseControl") {
    type.Doc("Mouse look, locked outside the editor; Escape toggles the lock (not on Android, where it is the back key).")
        .Field("_camera", &MouseControl::_camera)
        .Field("_sensitivity", &MouseControl::_sensitivity)
        .State("_xRotation", &MouseControl::_xRotation)
        .State("_locked", &MouseControl::_locked);
}

}  // namespace Corvane::Brambleton
