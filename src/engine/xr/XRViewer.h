#pragma once
// Game-facing phone-VR viewer: its device parameters (the lens set-up of the viewer the
// phone sits in), the screen parameters, the close control of its overlay and the
// tracked head orientation. Answers come from the engine's XRModule; without one
// nothing is pressed, nothing changes and the head looks straight ahead.

#include "engine/math/Quaternion.h"

namespace engine {

class XRViewer {
public:
    // Whether new viewer parameters are available (a new viewer was set up) and not yet reloaded.
    static bool IsDeviceParamsChanged();
    // Takes the current viewer parameters into use.
    static void ReloadDeviceParams();
    // Takes the current screen size and orientation into use; cheap enough to call every frame.
    static void UpdateScreenParams();
    // Whether the close control of the viewer's overlay was pressed in this frame.
    static bool IsCloseButtonPressed();
    // The tracked head orientation, relative to the heading at start-up.
    static Quaternion HeadPose();
};

// The XR display's settings.
class XRDisplay {
public:
    // Whether the display masks the parts of each eye's view the lenses cannot show (on at start).
    static bool IsOcclusionMeshEnabled();
    static void SetOcclusionMeshEnabled(bool enabled);
};

}  // namespace engine
