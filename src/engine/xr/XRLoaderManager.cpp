/*
 * Forwards each call to the current XRModule, looked up anew every time, and keeps no state
 * itself.
 */
#include "engine/xr/XRLoaderManager.h"

#include "engine/xr/XRModule.h"

namespace engine {

// Without a module the operation returned is already complete, so a routine awaiting it goes on
// and then finds ActiveLoader null.
AsyncOperation XRLoaderManager::InitializeLoader() {
    if (XRModule* xr = XRModule::Current()) return xr->InitializeLoader();
    AsyncOperation done;
    done.Complete();
    return done;
}

XRLoader* XRLoaderManager::ActiveLoader() {
    XRModule* xr = XRModule::Current();
    return xr != nullptr ? xr->ActiveLoader() : nullptr;
}

bool XRLoaderManager::IsInitializationComplete() {
    XRModule* xr = XRModule::Current();
    return xr != nullptr && xr->IsInitializationComplete();
}

void XRLoaderManager::StartSubsystems() {
    if (XRModule* xr = XRModule::Current()) xr->StartSubsystems();
}

void XRLoaderManager::StopSubsystems() {
    if (XRModule* xr = XRModule::Current()) xr->StopSubsystems();
}

bool XRLoaderManager::AreSubsystemsRunning() {
    XRModule* xr = XRModule::Current();
    return xr != nullptr && xr->AreSubsystemsRunning();
}

void XRLoaderManager::DeinitializeLoader() {
    if (XRModule* xr = XRModule::Current()) xr->DeinitializeLoader();
}

}  // namespace engine
