/*
 * Checks the on-screen arrow that leads the player to a target outside the view. A scene document
 * sets up the camera, canvas, arrow, helper and target; the tests then move the target and read
 * back the arrow's position, angle and active flag. Placement and visibility are tested by calling
 * the helper directly, without stepping the engine, while the countdown test goes through the
 * frame loop.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "gaze/ArrowHelper.h"
#include "shell/XRManager.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"

using Corvane::Brambleton::ArrowHelper;
using Corvane::Brambleton::XRManager;
using engine::SceneObject;
using engine::Vector3;

namespace arrowhelpertest {

// A camera at the origin looking along +z, a screen canvas of 1920 x 1080 with the arrow, the
// helper and a target to move about.
class ArrowHelperTest : public testsupport::EngineTest {
protected:
    ArrowHelperTest() {
        std::string error;
        // A constructor cannot use gtest's fatal ASSERT macros, so a document that fails to build
        // is reported with EXPECT.
        EXPECT_TRUE(testsupport::BuildSceneDocument(engine::Json::parse(R"({ "objects": [
          { "id": "cam", "name": "Main Camera", "components": [ { "type": "Camera", "tag": "MainCamera" } ] },
          { "id": "canvas", "name": "Canvas", "components": [ { "type": "RectTransform" }, { "type": "Canvas" } ],
            "children": [ { "id": "arrow", "name": "Arrow", "active": false,
                            "components": [ { "type": "RectTransform" }, { "type": "Image" } ] } ] },
          { "id": "target", "name": "Bird", "transform": { "position": [0, 0, 5] } },
          { "id": "help", "name": "Help", "components": [
              { "type": "Corvane.Brambleton.ArrowHelper", "canvas": "#canvas", "arrow": "#arrow",
                "objectToPointTo": "#target" } ] } ] })"),
                                                       error))
            << error;
        helper = engine::FindObjectOfType<ArrowHelper>();
        // The arrow starts inactive in the document, so the search is asked to include inactive
        // objects.
        arrow = &engine::FindObjectOfType<engine::Image>(true)->GetSceneObject();
        target = SceneObject::Find("Bird");
        camera = engine::Camera::Main();
    }
    // Viewport coordinates run from 0 to 1 across the screen, so x = -0.05 lies 5 % of the screen
    // width beyond the left edge, at the given depth in front of the camera.
    void PlaceAtViewport(float x, float y, float depth = 5) {
        target->GetTransform().SetPosition(camera->ViewportToWorldPoint(Vector3(x, y, depth)));
    }
    // Relative to the canvas, so (0, 0) is the middle of the screen.
    Vector3 ArrowAt() const { return arrow->GetTransform().LocalPosition(); }
    float ArrowAngle() const { return arrow->GetTransform().LocalRotation().EulerAngles().z; }

    ArrowHelper* helper = nullptr;
    SceneObject* arrow = nullptr;
    SceneObject* target = nullptr;
    engine::Camera* camera = nullptr;
};

// The arrow sits at 90 % of the half screen: 1920 * 0.5 * 0.9 = 864 across and 1080 * 0.5 * 0.9 =
// 486 up. Its angle runs anticlockwise from pointing right. The target behind the camera matters
// because projecting such a point mirrors it, yet the arrow must still point to the side the
// target is on.
TEST_F(ArrowHelperTest, PointsFromTheBorderTowardsATargetOutOfView) {
    struct Case {
        const char* where;
        Vector3 position;
        Vector3 arrowAt;
        float angle;
    };
    const float W = 1920 * 0.5f * 0.9f;
    const float H = 1080 * 0.5f * 0.9f;
    for (const Case& c : {Case{"right, at eye height", {10, 0, 1}, {W, 0, 0}, 0},
                          Case{"above", {0, 10, 1}, {0, H, 0}, 90},
                          Case{"left", {-10, 0, 1}, {-W, 0, 0}, 180},
                          Case{"behind, a little right", {1, 0, -5}, {W, 0, 0}, 0}}) {
        SCOPED_TRACE(c.where);
        target->GetTransform().SetPosition(c.position);
        helper->PointToObject(*camera);
        EXPECT_TRUE(arrow->ActiveSelf());
        EXPECT_NEAR(ArrowAt().x, c.arrowAt.x, 0.5f);
        EXPECT_NEAR(ArrowAt().y, c.arrowAt.y, 0.5f);
        EXPECT_NEAR(std::fmod(ArrowAngle() - c.angle + 720, 360), 0, 0.1);
    }
}

// The samples bracket the limits: on the left -0.05 counts as visible and -0.1 does not, at the
// bottom -0.6 does and -0.7 does not. The window is not symmetric, as 1.02 is already out on the
// right while 1.04 at the top is still in.
TEST_F(ArrowHelperTest, TheVisibleWindowReachesPastTheLeftAndBottomEdges) {
    struct Case {
        float x, y;
        bool visible;
    };
    for (const Case& c : {Case{-0.05f, 0.5f, true}, Case{-0.1f, 0.5f, false}, Case{0.5f, -0.6f, true},
                          Case{0.5f, -0.7f, false}, Case{1.02f, 0.5f, false}, Case{0.5f, 1.04f, true}}) {
        SCOPED_TRACE(testing::Message() << "viewport " << c.x << ", " << c.y);
        PlaceAtViewport(c.x, c.y);
        EXPECT_EQ(helper->IsObjectVisible(*camera, target->GetTransform().Position()), c.visible);
    }
    // In line with the screen centre but at negative depth, so the position on the screen alone
    // cannot decide visibility.
    target->GetTransform().SetPosition(Vector3(0, 0, -5));
    EXPECT_FALSE(helper->IsObjectVisible(*camera, target->GetTransform().Position())) << "behind the camera";
}

// At 60 frames a second the five-second countdown takes about 300 frames: after 298 the arrow is
// still hidden, after 301 it shows. Seeing the target resets the countdown, so losing it again
// needs 240 + 62 frames instead of showing the arrow at once.
TEST_F(ArrowHelperTest, ShowsOnlyAfterTheCountdownAndOnlyWhileTheTargetIsOutOfView) {
    target->GetTransform().SetPosition(Vector3(10, 0, 1));
    Step(60);
    EXPECT_FALSE(arrow->ActiveSelf()) << "not enabled yet";
    helper->SetHelperEnabled(true);
    Step(60 * 5 - 2);
    EXPECT_FALSE(arrow->ActiveSelf()) << "still counting down";
    Step(3);
    EXPECT_TRUE(arrow->ActiveSelf());
    target->GetTransform().SetPosition(Vector3(0, 0, 5));  // the child found it
    Step();
    EXPECT_FALSE(arrow->ActiveSelf());
    target->GetTransform().SetPosition(Vector3(10, 0, 1));  // and lost it again: a full countdown first
    Step(60 * 4);
    EXPECT_FALSE(arrow->ActiveSelf());
    Step(62);
    EXPECT_TRUE(arrow->ActiveSelf());
    helper->SetHelperEnabled(false);
    EXPECT_FALSE(arrow->ActiveSelf()) << "hidden at once";
    helper->SetHelperEnabled(true);
    helper->ChangeTarget(nullptr);
    // Longer than the countdown, so the missing target is what keeps the arrow hidden.
    Step(60 * 6);
    EXPECT_FALSE(arrow->ActiveSelf()) << "no target, no arrow";
}

// The factor drops from 0.9 to 0.6 of the half width, which puts the arrow at 576 instead of 864.
// The check is not fatal, so XR is switched off again even after a mismatch.
TEST_F(ArrowHelperTest, InVrTheArrowSitsCloserToTheCentre) {
    XRManager::Instance()->SetXREnabled(true);
    target->GetTransform().SetPosition(Vector3(10, 0, 1));
    helper->PointToObject(*camera);
    EXPECT_NEAR(ArrowAt().x, 1920 * 0.5f * 0.6f, 0.5f);
    XRManager::Instance()->SetXREnabled(false);
}

}  // namespace arrowhelpertest
