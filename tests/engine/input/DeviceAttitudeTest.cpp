// A browser's device orientation read as a phone's gyroscope: the view it gives must look where
// the phone's back looks, upright on the screen the child holds, in portrait and landscape.
#include "engine/input/DeviceAttitude.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

void ExpectNear(Vector3 got, Vector3 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

TEST(DeviceAttitudeTest, BrowserOrientationLooksWhereThePhonesBackLooks) {
    const struct {
        const char* pose;
        double alpha, beta, gamma, screenAngle;
        Vector3 forward;  // of the view, in the engine's frame (z ahead at alpha 0, y up)
        Vector3 up;
    } cases[] = {
        {"portrait, upright, facing ahead", 0, 90, 0, 0, {0, 0, 1}, {0, 1, 0}},
        {"portrait, turned to the left", 90, 90, 0, 0, {-1, 0, 0}, {0, 1, 0}},
        {"portrait, tilted down to the ground",
         0,
         45,
         0,
         0,
         {0, -0.70710678f, 0.70710678f},
         {0, 0.70710678f, 0.70710678f}},
        {"flat on a table, screen up", 0, 0, 0, 0, {0, -1, 0}, {0, 0, 1}},
        // Landscape with the phone's top to the left (screen.orientation.angle 90): the device's
        // x points up; the view stays upright on the turned screen.
        {"landscape, upright, facing ahead", 90, 0, -90, 90, {0, 0, 1}, {0, 1, 0}},
        // The other landscape (angle 270, top to the right).
        {"landscape the other way, upright, facing ahead", -90, 0, 90, 270, {0, 0, 1}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        const Quaternion view =
            ViewForDeviceAttitude(AttitudeFromDeviceOrientation(c.alpha, c.beta, c.gamma, c.screenAngle));
        ExpectNear(view * Vector3(0, 0, 1), c.forward, c.pose);
        ExpectNear(view * Vector3(0, 1, 0), c.up, c.pose);
    }
}

}  // namespace
}  // namespace engine
