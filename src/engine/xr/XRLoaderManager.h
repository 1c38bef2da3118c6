#pragma once
// Game-facing XR loader management: bring the XR loader up (over some frames), start
// and stop its subsystems (stereo rendering, head tracking), take it down again.
//
//   engine::Routine StartXR() {
//       co_await engine::XRLoaderManager::InitializeLoader();
//       if (engine::XRLoaderManager::ActiveLoader() == nullptr) { ...failed...; co_return; }
//       engine::XRLoaderManager::StartSubsystems();
//   }
//
// Answers come from the engine's XRModule. Without one, initialisation ends at once
// without a loader and everything else does nothing.

#include "engine/routines/AsyncOperation.h"

namespace engine {

class XRLoader;

class XRLoaderManager {
public:
    // Starts initialising the loader; the operation is done when initialisation has ended,
    // well or not. A request while initialising returns the operation already under way, and
    // one while initialised returns a finished operation: neither starts anything.
    static AsyncOperation InitializeLoader();
    // The loader that initialised; null before, during, after a failed initialisation and after
    // deinitialising.
    static XRLoader* ActiveLoader();
    // Whether a loader has initialised and not been deinitialised since.
    static bool IsInitializationComplete();
    // Starts the subsystems of the active loader; nothing without one or when they run already.
    static void StartSubsystems();
    // Stops the subsystems; nothing when they are not running.
    static void StopSubsystems();
    // Whether the subsystems run.
    static bool AreSubsystemsRunning();
    // Stops the subsystems and lets the loader go; an initialisation under way is cancelled
    // (its operation finishes without a loader).
    static void DeinitializeLoader();
};

}  // namespace engine
