#include "shell/XRManager.h"

#include "engine/device/Device.h"
#include "engine/log/Log.h"
#include "engine/reflection/Registration.h"
#include "engine/scenes/SceneManager.h"
#include "engine/xr/XRLoaderManager.h"
#include "engine/xr/XRViewer.h"

namespace Corvane::Brambleton {

bool XRManager::IsVrInitialized() const { return engine::XRLoaderManager::IsInitializationComplete() && xREnabled; }

void XRManager::Awake() {
    if (Instance() != this) {
        // Only the component goes: the object may carry other things the later scene needs.
        engine::Destroy(this);
        return;
    }
    engine::DontDestroyOnLoad(GetSceneObject());
}

engine::Routine XRManager::StartXR() {
    co_await engine::XRLoaderManager::InitializeLoader();
    if (engine::XRLoaderManager::ActiveLoader() == nullptr) {
        engine::Log::Error("Initializing XR Failed");
        co_return;
    }
    engine::XRLoaderManager::StartSubsystems();
}

void XRManager::StartVR() {
    StartRoutine(StartXR());
    if (engine::XRViewer::IsDeviceParamsChanged()) engine::XRViewer::ReloadDeviceParams();
}

void XRManager::StopVR() {
    // Starts still waiting would wake to a cancelled initialisation and report it as a failure.
    StopAllRoutines();
    engine::XRLoaderManager::StopSubsystems();
    engine::XRLoaderManager::DeinitializeLoader();
}

void XRManager::Start() {
    if (!xREnabled) return;
    engine::Device::SetSleepTimeout(engine::Device::kNeverSleep);
    engine::Device::SetBrightness(1);
    engine::XRDisplay::SetOcclusionMeshEnabled(false);
    StopVR();
    StartVR();
}

void XRManager::Update() {
    if (!xREnabled) return;
    if (IsVrInitialized()) {
        engine::XRViewer::UpdateScreenParams();
    } else {
        // Repeats every frame until the loader reports it is up, which also retries a failed start.
        StartVR();
    }
    if (engine::XRViewer::IsCloseButtonPressed()) {
        engine::Callback<> leave;
        leave += engine::Bind(this, &XRManager::LeaveVR);
        callbackOnClose.Invoke(leave);
    }
}

void XRManager::LeaveVR() {
    xREnabled = false;
    StopVR();
    if (sceneToLoadOnClose.empty()) {
        engine::Log::Warning("[XRManager] No scene to load on close is set; staying in this scene.");
        return;
    }
    if (engine::SceneManager* scenes = engine::SceneManager::Current()) scenes->LoadScene(sceneToLoadOnClose);
}

void XRManager::OnEnable() {
    if (xREnabled) StartVR();
}

void XRManager::OnDisable() {
    if (xREnabled) StopVR();
}

void XRManager::OnApplicationPause(bool paused) {
    if (paused) {
        engine::XRViewer::ReloadDeviceParams();
    } else {
        // Back from the background the viewer must be brought up anew; the per-frame step does it.
        StopVR();
    }
}

REGISTER_COMPONENT(XRManager, "Corvane.Brambleton.XRManager") {
    type.Doc("Holds VR mode, starts and stops the viewer's stereo view and leaves VR by its close control.")
        .Field("xREnabled", &XRManager::xREnabled)
        .Field("sceneToLoadOnClose", &XRManager::sceneToLoadOnClose)
        .Refers("scene")
        .Field("callbackOnClose", &XRManager::callbackOnClose)
        .Operation("StartVR", &XRManager::StartVR)
        .Operation("StopVR", &XRManager::StopVR)
        .Operation("SetXREnabled", &XRManager::SetXREnabled);
}

}  // namespace Corvane::Brambleton
