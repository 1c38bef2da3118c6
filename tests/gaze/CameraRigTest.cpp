/*
 * Checks how the view is turned and culled: by the phone's gyroscope, by the camera manager in VR,
 * and by the mouse. Input is pushed as events and takes effect when the engine steps, after which
 * the tests read the resulting rotation. The gyroscope camera keeps its starting heading in static
 * fields that outlive a scene, so the first fixture resets them around each test. Mode, platform
 * and editor settings are made before the components are created.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/device/DeviceModule.h"
#include "engine/input/DeviceAttitude.h"
#include "engine/input/Input.h"
#include "engine/input/InputModule.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderModule.h"
#include "gaze/CameraManager.h"
#include "gaze/GyroCamera.h"
#include "gaze/MouseControl.h"
#include "shell/XRManager.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"

using Corvane::Brambleton::CameraManager;
using Corvane::Brambleton::GyroCamera;
using Corvane::Brambleton::MouseControl;
using Corvane::Brambleton::XRManager;
using engine::InputEvent;
using engine::Quaternion;
using engine::SceneObject;
using engine::Vector3;

namespace camerarigtest {

// A camera under a head object, the gyroscope camera turning the head, and the rig's manager.
class CameraRigTest : public testsupport::EngineTest {
protected:
    // The static fields would otherwise carry a heading over from an earlier test. The device is
    // given a gyroscope here, before a rig is built; the test without one takes it away first.
    CameraRigTest() {
        GyroCamera::gyroInitialized = false;
        GyroCamera::initialYAngle = 0;
        device = &engine.AddModule<engine::DeviceModule>();
        device->SetSupportsGyroscope(true);
        input = &engine.AddModule<engine::InputModule>();
        engine.AddModule<engine::RenderModule>();
    }
    ~CameraRigTest() override { GyroCamera::gyroInitialized = false; }

    // The phone held so that its view turns by these Euler angles.
    void HoldPhone(float pitch, float yaw) {
        // Converts the wanted view rotation into the attitude a device would report, so that tests
        // can think in view angles. The head moves only at the next Step.
        input->Push(InputEvent::GyroAttitude(engine::DeviceAttitudeForView(Quaternion::Euler(pitch, yaw, 0))));
    }

    // Sets the XR flag before the scene exists, because the camera mode and the gyroscope camera's
    // enabled state are already settled when the build returns. The gyroscope camera moves the
    // very object it sits on, and the real camera follows as its child.
    void BuildRig(bool vr) {
        XRManager::Instance()->SetXREnabled(vr);
        std::string error;
        ASSERT_TRUE(testsupport::BuildSceneDocument(engine::Json::parse(R"({ "objects": [
          { "id": "head", "name": "Head", "children": [
              { "id": "cam", "name": "Main Camera", "components": [ { "type": "Camera", "tag": "MainCamera" } ] } ],
            "components": [ { "type": "Corvane.Brambleton.GyroCamera", "transformToMove": "#head" } ] },
          { "id": "rig", "name": "Rig", "components": [
              { "type": "Corvane.Brambleton.CameraManager", "standardCamera": "#head" } ] } ] })"),
                                                       error))
            << error;
        head = SceneObject::Find("Head");
        gyro = head->GetComponent<GyroCamera>();
        rig = engine::FindObjectOfType<CameraManager>();
        camera = engine::FindObjectOfType<engine::Camera>();
    }
    // Angles come back in the range from 0 to 360, so a turn of 30 degrees to the left reads as
    // 330.
    float HeadYaw() const { return head->GetTransform().LocalRotation().EulerAngles().y; }

    engine::DeviceModule* device = nullptr;
    engine::InputModule* input = nullptr;
    SceneObject* head = nullptr;
    GyroCamera* gyro = nullptr;
    engine::Ref<CameraManager> rig;
    engine::Ref<engine::Camera> camera;
};

// The first heading, 90, becomes straight ahead, so holding the phone at 180 later means a yaw of
// 180 - 90 = 90. One frame covers 15 % of that, 13.5 degrees. Pitch has no such offset: 30 on the
// device becomes 30 on the head.
TEST_F(CameraRigTest, TheHeadingAtTheStoryStartIsStraightAheadAndTurnsAreSmoothed) {
    BuildRig(false);
    HoldPhone(0, 90);  // facing east
    Step();
    EXPECT_NEAR(GyroCamera::initialYAngle, 90, 1e-3);
    Step(60);
    EXPECT_NEAR(Quaternion::Angle(head->GetTransform().LocalRotation(), Quaternion::Identity), 0, 0.1);
    HoldPhone(0, 180);  // a quarter turn to the right
    Step();
    EXPECT_NEAR(HeadYaw(), 90 * 0.15f, 0.05) << "15 % of the way in one frame";
    // If each frame covers 15 % of what remains, about 90 * 0.85^61, or 0.005 degrees, is left by
    // now, well within the tolerance.
    Step(60);
    EXPECT_NEAR(HeadYaw(), 90, 0.1);
    HoldPhone(30, 180);  // and tilted down: pitch follows the device
    Step(60);
    EXPECT_NEAR(head->GetTransform().LocalRotation().EulerAngles().x, 30, 0.1);
    EXPECT_FALSE(rig->IsVrCameraOn());
    EXPECT_TRUE(gyro->Enabled());
}

// With the static fields already set, the stored heading is kept and not measured again: 60 - 90 =
// -30, read as 330. One step is enough, as easing would have the view swing round at the start of
// each scene.
TEST_F(CameraRigTest, ALaterSceneStartsWhereThePhonePointsWithoutEasing) {
    GyroCamera::gyroInitialized = true;
    GyroCamera::initialYAngle = 90;
    BuildRig(false);
    input->Push(InputEvent::GyroAttitude(engine::DeviceAttitudeForView(Quaternion::Euler(0, 60, 0))));
    engine::Input::Gyro().SetEnabled(true);  // as the first scene of the story left it
    Step();
    EXPECT_NEAR(HeadYaw(), 330, 0.1) << "30 degrees left of the starting heading at once";
}

// The starting state must count as initialised even with no sensor, and the rotation falls back to
// identity. The head is turned by hand first so that there is something to ease away from.
TEST_F(CameraRigTest, WithoutAGyroscopeTheHeadEasesToStraightAhead) {
    device->SetSupportsGyroscope(false);
    BuildRig(false);
    head->GetTransform().SetLocalRotation(Quaternion::Euler(0, 40, 0));
    Step(90);
    EXPECT_EQ(GyroCamera::Rotation(), Quaternion::Identity);
    EXPECT_TRUE(GyroCamera::gyroInitialized);
    EXPECT_NEAR(Quaternion::Angle(head->GetTransform().LocalRotation(), Quaternion::Identity), 0, 0.01);
}

// A headset's view can differ from the camera's own frustum, so in VR a huge custom volume
// replaces it, taking in points behind the camera as well. It is set while rendering, which is why
// a Step has to come before the checks.
TEST_F(CameraRigTest, VrModeSwitchesTheGyroscopeOffAndCullsNothingAroundTheCamera) {
    BuildRig(true);
    EXPECT_TRUE(rig->IsVrCameraOn());
    EXPECT_FALSE(gyro->Enabled());
    const Vector3 behind(0, 0, -300);
    const Vector3 farAhead(0, 0, 20000);
    EXPECT_FALSE(camera->IsInsideCullingVolume(behind)) << "the camera's own frustum drops it";
    Step();
    ASSERT_TRUE(camera->HasCustomCullingMatrix());
    for (const Vector3 p : {behind, farAhead, Vector3(4000, -4000, -4000)}) {
        EXPECT_TRUE(camera->IsInsideCullingVolume(p)) << p;
    }
    // The volume moves with the camera: set again before each render from its current view.
    camera->GetSceneObject().GetTransform().SetPosition(Vector3(0, 0, 60000));
    // With the camera at z = 60000, the first point is 30000 behind it and still inside, while the
    // second is 61000 behind it and outside. A volume left at the old position would have kept the
    // second one.
    Step();
    EXPECT_TRUE(camera->IsInsideCullingVolume(Vector3(0, 0, 30000)));
    EXPECT_FALSE(camera->IsInsideCullingVolume(Vector3(0, 0, -1000)));
}

// Resetting clears the matrix left by the earlier render, so a custom one after the next Step
// could only come from a subscription that outlived the manager.
TEST_F(CameraRigTest, OutsideVrAndAfterTheRigIsGoneCamerasCullWithTheirOwnView) {
    BuildRig(true);
    Step();
    engine::DestroyImmediate(&rig->GetSceneObject());
    camera->ResetCullingMatrix();
    Step();
    EXPECT_FALSE(camera->HasCustomCullingMatrix()) << "unsubscribed when destroyed";
}

// Needs no rig: the mouse look sits on the same object as its camera and turns that.
class MouseControlTest : public testsupport::EngineTest {
protected:
    MouseControlTest() { input = &engine.AddModule<engine::InputModule>(); device = &engine.AddModule<engine::DeviceModule>(); }
    // Call it after setting the platform or editor flag, since tests ask for the lock state
    // straight away, without a step.
    MouseControl& Make() {
        SceneObject& object = SceneObject::Create("Viewer");
        camera = &object.AddComponent<engine::Camera>();
        return object.AddComponent<MouseControl>();
    }
    engine::InputModule* input = nullptr;
    engine::DeviceModule* device = nullptr;
    engine::Camera* camera = nullptr;
};

// The 30 frames are an even number on purpose of the check: toggling once per frame would end up
// locked again and fail it. The key must be released before a second press counts.
TEST_F(MouseControlTest, LockedOutsideTheEditorAndEscapeTogglesOncePerPress) {
    MouseControl& mouse = Make();
    EXPECT_TRUE(mouse.Locked());
    input->Push(InputEvent::KeyDown(engine::KeyCode::Escape));
    Step(30);  // held for many frames
    EXPECT_FALSE(mouse.Locked());
    input->Push(InputEvent::KeyUp(engine::KeyCode::Escape));
    Step();
    input->Push(InputEvent::KeyDown(engine::KeyCode::Escape));
    Step();
    EXPECT_TRUE(mouse.Locked());
}

// Android reports its back key as Escape, which elsewhere toggles the lock. Here neither the lock
// nor the rotation may change, so the forward direction is compared with the one the head rotation
// gives.
TEST_F(MouseControlTest, OnAndroidTheBackKeyLeavesTheLookLockedAndTheCameraAsTheHeadTurnedIt) {
    device->SetPlatform(engine::Platform::Android);
    MouseControl& mouse = Make();
    const engine::Quaternion head = engine::Quaternion::Euler(-20, 35, 5);
    camera->GetTransform().SetLocalRotation(head);
    input->Push(InputEvent::KeyDown(engine::KeyCode::Escape));
    Step();
    input->Push(InputEvent::KeyUp(engine::KeyCode::Escape));
    Step();
    EXPECT_TRUE(mouse.Locked());
    const engine::Vector3 forward = camera->GetTransform().Forward();
    const engine::Vector3 expected = head * engine::Vector3::Forward;
    EXPECT_NEAR(forward.x, expected.x, 1e-5f);
    EXPECT_NEAR(forward.y, expected.y, 1e-5f) << "still looking up as the head does";
    EXPECT_NEAR(forward.z, expected.z, 1e-5f);
}

// A move of 300 turns the view by 300 * 2 / 60 = 10 degrees. Each upward move of 2000 is worth
// about 67 degrees, so the second one already passes the limit and the rest push against it.
// Looking up is negative pitch, hence -90.
TEST_F(MouseControlTest, InTheEditorTheMouseTurnsTheViewAndThePitchStopsAtStraightUp) {
    device->SetEditor(true);
    MouseControl& mouse = Make();
    EXPECT_FALSE(mouse.Locked());
    input->Push(InputEvent::MouseMove(300, 0, 0, 0));
    Step();
    EXPECT_NEAR(camera->GetTransform().LocalRotation().EulerAngles().y, 300 * 2.0f / 60, 1e-3) << "sensitivity x delta time";
    for (int i = 0; i < 40; ++i) {
        input->Push(InputEvent::MouseMove(0, 2000, 0, 0));
        Step();
    }
    EXPECT_FLOAT_EQ(mouse.Pitch(), -90.0f) << "moving the mouse up looks up and stops there, never wrapping";
    EXPECT_NEAR(camera->GetTransform().Forward().y, 1.0f, 1e-3f);
}

}  // namespace camerarigtest
