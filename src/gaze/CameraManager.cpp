#include "gaze/CameraManager.h"

#include "engine/math/Matrix4x4.h"
#include "engine/reflection/Registration.h"
#include "engine/render/Camera.h"
#include "gaze/GyroCamera.h"
#include "shell/XRManager.h"

namespace Corvane::Brambleton {

namespace {

constexpr float kFar = 99999.0f;

// The same for every camera and frame, so it is made once. The box reaches from near 0.001 to
// far 99999 along the view axis; shifting view space by half of that towards the box centres the
// camera in it. Our view space looks along +z, so the shift is along +z (the backward axis times
// -99999 x 0.5), which puts everything within about 50 000 units, ahead or behind, inside.
const engine::Matrix4x4& WideCulling() {
    static const engine::Matrix4x4 m =
        engine::Matrix4x4::Ortho(-kFar, kFar, -kFar, kFar, 0.001f, kFar) *
        engine::Matrix4x4::Translate(engine::Vector3::Back * (-kFar * 0.5f));
    return m;
}

}  // namespace

bool CameraManager::IsVrCameraOn() const {
    const GyroCamera* gyro = standardCamera.Get();
    return gyro != nullptr && !gyro->Enabled();
}

void CameraManager::Awake() {
    GyroCamera* gyro = standardCamera.Get();
    if (XRManager::Instance()->XREnabled()) {
        if (gyro != nullptr) gyro->SetEnabled(false);
        engine::Camera::beforeRender += engine::Bind<engine::RenderContext&, engine::Camera&>(this, &CameraManager::OnBeginCameraRendering);
    } else if (gyro != nullptr) {
        gyro->SetEnabled(true);
    }
}

void CameraManager::OnDestroy() {
    engine::Camera::beforeRender -= engine::Bind<engine::RenderContext&, engine::Camera&>(this, &CameraManager::OnBeginCameraRendering);
}

void CameraManager::OnBeginCameraRendering(engine::RenderContext& /*context*/, engine::Camera& camera) {
    camera.ResetCullingMatrix();
    camera.SetCullingMatrix(WideCulling() * camera.WorldToCameraMatrix());
}

REGISTER_COMPONENT(CameraManager, "Corvane.Brambleton.CameraManager") {
    type.Doc("Picks head tracking in VR or the gyroscope camera otherwise, and stops culling from dropping objects in VR.")
        .Field("standardCamera", &CameraManager::standardCamera);
}

}  // namespace Corvane::Brambleton
