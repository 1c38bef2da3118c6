#pragma once
// A phone's gyroscope reports its attitude in the device's own right-handed frame; a view
// in the engine's frame (left-handed, y up) is made from it by flipping z and w and turning
// a quarter turn about +x, so that a phone lying flat looks at the horizon. Backends that
// stand in for a phone (the desktop head, a scenario's turned phone) report attitudes made
// with the inverse, so game code reads them exactly as it reads a real phone's.

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {

// The rotation of the view of a phone whose gyroscope reports attitude `a`.
inline Quaternion ViewForDeviceAttitude(Quaternion a) {
    return Quaternion::AngleAxis(-90, Vector3(-1, 0, 0)) * Quaternion(a.x, a.y, -a.z, -a.w);
}

// The attitude a phone's gyroscope reports when its view has rotation `view`.
inline Quaternion DeviceAttitudeForView(Quaternion view) {
    const Quaternion c = Quaternion::Inverse(Quaternion::AngleAxis(-90, Vector3(-1, 0, 0))) * view;
    return Quaternion(c.x, c.y, -c.z, -c.w);
}

}  // namespace engine
