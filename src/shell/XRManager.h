#pragma once
// Holds the app-wide VR-mode flag, brings the viewer's stereo rendering up and down
// through the XR loader and leaves VR mode when the viewer's own close control is
// pressed. One instance lives for the whole run; a second one in a later scene
// removes itself on creation.

#include <string>

#include "engine/events/Callback.h"
#include "engine/events/EventHook.h"
#include "engine/routines/Routine.h"
#include "toolkit/core/LazySingleIstanceBehaviour.h"

namespace Corvane::Brambleton {

class XRManager : public Utilities::LazySingleIstanceBehaviour<XRManager> {
    REFLECTED_TYPE(XRManager);

public:
    // Whether the loader has finished initialising while VR mode is on.
    bool IsVrInitialized() const;
    bool XREnabled() const { return xREnabled; }
    // Only stores the flag; the per-frame step starts VR when it sees it on.
    void SetXREnabled(bool enabled) { xREnabled = enabled; }
    const std::string& SceneToLoadOnClose() const { return sceneToLoadOnClose; }
    void SetSceneToLoadOnClose(std::string name) { sceneToLoadOnClose = std::move(name); }

    // Starts initialising the loader (the subsystems follow when it succeeds) and takes new
    // viewer parameters into use.
    void StartVR();
    // Stops the subsystems and lets the loader go; a start still waiting for the loader is dropped.
    void StopVR();

    // Raised when the viewer's close control is pressed; the argument leaves VR mode when called.
    engine::EventHook<engine::Callback<>> callbackOnClose;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnApplicationPause(bool paused) override;

private:
    engine::Routine StartXR();
    void LeaveVR();

    bool xREnabled = false;
    std::string sceneToLoadOnClose;
};

}  // namespace Corvane::Brambleton
