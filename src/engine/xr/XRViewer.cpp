/*
 * Forwards each viewer and display call to whichever XRModule is current at that moment; no
 * pointer is kept, so a module that comes or goes between calls is noticed by the next one.
 */
#include "engine/xr/XRViewer.h"

#include "engine/xr/XRModule.h"

namespace engine {

bool XRViewer::IsDeviceParamsChanged() {
    XRModule* xr = XRModule::Current();
    return xr != nullptr && xr->IsDeviceParamsChanged();
}

void XRViewer::ReloadDeviceParams() {
    if (XRModule* xr = XRModule::Current()) xr->ReloadDeviceParams();
}

void XRViewer::UpdateScreenParams() {
    if (XRModule* xr = XRModule::Current()) xr->UpdateScreenParams();
}

bool XRViewer::IsCloseButtonPressed() {
    XRModule* xr = XRModule::Current();
    return xr != nullptr && xr->IsCloseButtonPressed();
}

Quaternion XRViewer::HeadPose() {
    XRModule* xr = XRModule::Current();
    return xr != nullptr ? xr->HeadPose() : Quaternion::Identity;
}

bool XRDisplay::IsOcclusionMeshEnabled() {
    XRModule* xr = XRModule::Current();
    // Without a module the mesh reads as on, the same as a new module's starting value.
    return xr == nullptr || xr->IsOcclusionMeshEnabled();
}

void XRDisplay::SetOcclusionMeshEnabled(bool enabled) {
    if (XRModule* xr = XRModule::Current()) xr->SetOcclusionMeshEnabled(enabled);
}

}  // namespace engine
