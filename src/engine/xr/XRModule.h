#pragma once
// The XR subsystem behind XRLoaderManager, XRDisplay and XRViewer: the loader's life
// (initialising over some frames, initialised, failed), the running subsystems, the
// display's occlusion mesh and the phone-VR viewer (device parameters, screen
// parameters, the close control, the head pose).
//
// This module simulates a viewer for headless runs and tests; the run's device set-up
// says how long start-up takes, whether it fails and when new viewer parameters show
// up. Each state change is recorded in the trace: "xr-initializing", "xr-initialized",
// "xr-failed", "xr-cancelled", "xr-started", "xr-stopped", "xr-deinitialized",
// "xr-close-pressed", "xr-close-ignored", "xr-device-params-changed",
// "xr-device-params-reloaded", "xr-occlusion-mesh".

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/math/Quaternion.h"
#include "engine/reflection/Json.h"
#include "engine/routines/AsyncOperation.h"

namespace engine {

// How the simulated viewer behaves; read from a run's "device": { "xr": { ... } }.
struct XRSimulation {
    // Frames from an initialise request to its end: 0 ends it inside the request, n ends it
    // in frame step 2 of the n-th frame after the request's frame.
    int startupFrames = 1;
    bool fail = false;     // every initialisation fails
    int failAttempts = 0;  // the first n initialisations fail, later ones succeed
    // Real times (seconds from the start) at which new viewer parameters become available.
    std::vector<double> deviceParamsChangedAt;
};

// Reads the "xr" object of a run's device set-up; false with `error` saying what to fix.
bool ReadXRSimulation(const Json& value, XRSimulation& out, std::string& error);

// The loader that brought XR up; lives from a successful initialisation to deinitialisation.
class XRLoader {
public:
    explicit XRLoader(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

class XRModule final : public EngineModule {
public:
    explicit XRModule(XRSimulation simulation = {});

    // The running engine's XR module, or null when none is installed.
    static XRModule* Current();

    // --- Loader management (see XRLoaderManager) ---
    AsyncOperation InitializeLoader();
    XRLoader* ActiveLoader() const;
    bool IsInitializationComplete() const { return state_ == State::Initialized; }
    bool IsInitializing() const { return state_ == State::Initializing; }
    void StartSubsystems();
    void StopSubsystems();
    bool AreSubsystemsRunning() const { return running_; }
    void DeinitializeLoader();
    // How many initialisations have ended (successful or not).
    int InitializationAttempts() const { return attempts_; }

    // --- Display ---
    bool IsOcclusionMeshEnabled() const { return occlusionMesh_; }
    void SetOcclusionMeshEnabled(bool enabled);

    // --- Viewer ---
    bool IsDeviceParamsChanged() const { return paramsChanged_; }
    void ReloadDeviceParams();
    void UpdateScreenParams() { ++screenParamsUpdates_; }
    int ScreenParamsUpdates() const { return screenParamsUpdates_; }
    int DeviceParamsReloads() const { return paramsReloads_; }
    bool IsCloseButtonPressed() const { return closePressed_; }
    const Quaternion& HeadPose() const { return headPose_; }

    // --- Simulation controls (the headless backend and tests) ---
    // Presses the viewer's close control for the next frame; a press while the subsystems are
    // not running is ignored, since the viewer's overlay only shows while they run.
    void PressCloseButton() { closeRequested_ = true; }
    // New viewer parameters are available from now on, until reloaded.
    void SignalDeviceParamsChanged();
    void SetHeadPose(const Quaternion& pose) { headPose_ = pose; }

    void OnInput() override;

private:
    enum class State { Uninitialized, Initializing, Initialized };
    void FinishInitialization();

    XRSimulation simulation_;
    State state_ = State::Uninitialized;
    std::optional<AsyncOperation> pending_;
    std::unique_ptr<XRLoader> loader_;
    int framesLeft_ = 0;
    int attempts_ = 0;
    bool running_ = false;
    bool occlusionMesh_ = true;
    bool paramsChanged_ = false;
    std::size_t nextParamsChange_ = 0;
    int paramsReloads_ = 0;
    int screenParamsUpdates_ = 0;
    bool closeRequested_ = false;
    bool closePressed_ = false;
    Quaternion headPose_ = Quaternion::Identity;
};

}  // namespace engine
