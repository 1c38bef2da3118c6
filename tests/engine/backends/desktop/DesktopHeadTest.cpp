/*
 * Turns a simulated head and checks that the gyroscope, the viewer's pose and the main camera
 * follow it consistently. Each test changes the head's angles, calls Frame, and only then reads
 * the results through the engine's static interfaces and the camera. The camera starts with a
 * heading of its own, so the tests can tell a turn added to that heading from one that replaces
 * it.
 */
#include <gtest/gtest.h>

#include "engine/backends/desktop/DesktopHead.h"
#include "engine/input/DeviceAttitude.h"
#include "engine/input/Input.h"
#include "engine/input/InputModule.h"
#include "engine/render/Camera.h"
#include "engine/xr/XRLoaderManager.h"
#include "engine/xr/XRModule.h"
#include "engine/xr/XRViewer.h"
#include "support/EngineFixture.h"

using engine::Quaternion;
using engine::Vector3;

namespace {

// The head as a phone would report it: the gyroscope, the viewer's pose, the main camera.
class DesktopHeadTest : public testsupport::EngineTest {
protected:
    DesktopHeadTest()
        : input(engine.AddModule<engine::InputModule>()),
          xr(engine.AddModule<engine::XRModule>()),
          head(engine.AddModule<engine::DesktopHead>()) {
        camera = &engine::SceneObject::Create("Main Camera").AddComponent<engine::Camera>();
        camera->SetTag(engine::Camera::kMainCameraTag);
        camera->GetTransform().SetLocalRotation(Quaternion::Euler(0, 90, 0));  // authored: facing +x
    }
    void Frame() {
        // The report comes before the step, so the step already works with this frame's attitude.
        head.Report(input);
        Step();
    }
    static void ExpectNear(Vector3 actual, Vector3 expected) {
        EXPECT_NEAR(actual.x, expected.x, 1e-4f) << actual;
        EXPECT_NEAR(actual.y, expected.y, 1e-4f) << actual;
        EXPECT_NEAR(actual.z, expected.z, 1e-4f) << actual;
    }

    // Members are initialised in declaration order, so this order is also the order in which the
    // modules are added.
    engine::InputModule& input;
    engine::XRModule& xr;
    engine::DesktopHead& head;
    engine::Camera* camera = nullptr;
};

TEST_F(DesktopHeadTest, TurningTheHeadTurnsTheGyroscopeTheViewerAndTheCameraFromItsOwnHeading) {
    Frame();
    ExpectNear(camera->GetTransform().Forward(), Vector3(1, 0, 0));  // the authored heading stays
    head.Turn(90, 0);                                                // to the right
    Frame();
    // Authored yaw 90 plus the head's 90 makes 180, which faces -z.
    ExpectNear(camera->GetTransform().Forward(), Vector3(0, 0, -1));
    // The viewer's pose holds the head's turn alone: 90 degrees takes +z to +x.
    ExpectNear(engine::XRViewer::HeadPose() * Vector3(0, 0, 1), Vector3(1, 0, 0));
    head.Turn(-90, 30);  // back, and up
    Frame();
    // Turns add up, so yaw is 0 again and pitch is 30; sin 30 is 0.5, just above the bound.
    EXPECT_GT(camera->GetTransform().Forward().y, 0.49f);
}

TEST_F(DesktopHeadTest, AGameReadingTheGyroscopeTurnsItsOwnCameraUnlessXrRuns) {
    // The test above leaves the gyroscope alone, and there the camera follows the head without XR.
    engine::Input::Gyro().SetEnabled(true);
    head.Turn(90, 0);
    Frame();
    ExpectNear(engine::ViewForDeviceAttitude(engine::Input::Gyro().Attitude()) * Vector3(0, 0, 1), Vector3(1, 0, 0));
    ExpectNear(camera->GetTransform().Forward(), Vector3(1, 0, 0));  // left to the game's rig
    engine::XRLoaderManager::InitializeLoader();
    Step(2);
    engine::XRLoaderManager::StartSubsystems();
    Frame();
    ExpectNear(camera->GetTransform().Forward(), Vector3(0, 0, -1));  // the viewer's tracking turns it in VR
}

TEST_F(DesktopHeadTest, ThePitchStopsShortOfStraightUpAndAGyroscopeRateTurnsByItsAngle) {
    head.Turn(0, 200);
    EXPECT_FLOAT_EQ(head.Pitch(), engine::DesktopHead::kMaxPitch);
    // Levels the head again, so the rotation below is about yaw alone.
    head.Turn(0, -head.Pitch());
    // The rate is in radians: pi times 0.5 s is pi/2, or 90 degrees of yaw.
    head.Rotate(Vector3(0, 3.14159265f, 0), 0.5f);  // half a turn a second, for half a second
    EXPECT_NEAR(head.Yaw(), 90.0f, 1e-3f);
    engine::Input::Gyro().SetEnabled(true);
    Frame();
    ExpectNear(engine::Input::Gyro().RotationRateUnbiased(), Vector3(0, 3.14159265f, 0));
}

}  // namespace
