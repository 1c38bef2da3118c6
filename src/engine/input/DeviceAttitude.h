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

// The attitude a phone's gyroscope reports for a browser's device orientation: the W3C angles
// (degrees) alpha, beta and gamma about the device's z, x' and y'' from an east-north-up frame,
// on a screen turned by `screenAngle` degrees (screen.orientation.angle). That is the device's
// rotation vector, Rz(alpha) Rx(beta) Ry(gamma), turned back by the screen's rotation about the
// device's z, so the view follows the screen the child looks at in portrait and landscape alike.
inline Quaternion AttitudeFromDeviceOrientation(double alpha, double beta, double gamma, double screenAngle) {
    // Angle-axis quaternions compose the same in either handedness; the axes are the device's.
    const auto turn = [](double degrees, Vector3 axis) { return Quaternion::AngleAxis(static_cast<float>(degrees), axis); };
    return turn(alpha, Vector3(0, 0, 1)) * turn(beta, Vector3(1, 0, 0)) * turn(gamma, Vector3(0, 1, 0)) *
           turn(-screenAngle, Vector3(0, 0, 1));
}

// The attitude a phone's gyroscope reports when its view has rotation `view`.
inline Quaternion DeviceAttitudeForView(Quaternion view) {
    const Quaternion c = Quaternion::Inverse(Quaternion::AngleAxis(-90, Vector3(-1, 0, 0))) * view;
    return Quaternion(c.x, c.y, -c.z, -c.w);
}

}  // namespace engine
