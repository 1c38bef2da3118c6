/*
 * Exercises a camera's conversions between world, viewport and screen space, its culling volume,
 * the choice of the main camera and the notifications around rendering. The fixture sets up a
 * screen and one tagged camera, which the tests then move, reconfigure or join with others. The
 * last test adds the render module and steps the engine, so that a probe bound to the static
 * render events records the camera order and the renderers left after culling; the other tests
 * call the camera directly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/device/DeviceModule.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"
#include "engine/time/Time.h"
#include "support/EngineFixture.h"

using engine::Camera;
using engine::Matrix4x4;
using engine::SceneObject;
using engine::Vector3;

namespace {

// A 60-degree camera at the origin looking along +z on a 1920 x 1080 screen.
class CameraTest : public testsupport::EngineTest {
protected:
    CameraTest() {
        // Before the dot, engine is the fixture's member; before ::, lookup considers only
        // namespaces and types, so the two uses do not clash.
        engine.AddModule<engine::DeviceModule>().SetScreenSize(1920, 1080);
        camera = &SceneObject::Create("Main Camera").AddComponent<Camera>();
        camera->SetTag(Camera::kMainCameraTag);
    }

    // The tolerance is absolute and applies to x, y and z alike, so callers comparing pixels pass
    // a larger one than the default.
    static void ExpectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-3f) {
        EXPECT_NEAR(actual.x, expected.x, tolerance) << actual;
        EXPECT_NEAR(actual.y, expected.y, tolerance) << actual;
        EXPECT_NEAR(actual.z, expected.z, tolerance) << actual;
    }

    Camera* camera = nullptr;
};

TEST_F(CameraTest, ViewportAndScreenPointsInFrontOfAndBehindTheCamera) {
    // At depth 10 the view is 2 * 10 * tan(30) = 11.547 high and 16/9 of that wide.
    const float halfHeight = 10.0f * std::tan(30.0f * engine::kDeg2Rad);
    // Half of the 11.547 height is 5.774, and 16/9 of that is 10.264, so (10.264, 5.774, 10) lies
    // on the top right corner of the view.
    const float halfWidth = halfHeight * 16.0f / 9.0f;
    struct Case {
        Vector3 world;
        Vector3 viewport;
    };
    // The viewport runs from 0 to 1 with 0.5 at the centre. A point at halfWidth / 2 is a quarter
    // of the view to the right, so it would give x = 0.75 at depth 10; dividing by depth -10 flips
    // the offset and gives 0.25.
    const std::vector<Case> cases = {
        {{0, 0, 10}, {0.5f, 0.5f, 10}},
        {{halfWidth, halfHeight, 10}, {1, 1, 10}},
        {{-halfWidth / 2, 0, 10}, {0.25f, 0.5f, 10}},
        {{0, 0, 0.3f}, {0.5f, 0.5f, 0.3f}},
        // Behind the camera the depth is negative and x, y come out mirrored through the centre.
        {{halfWidth / 2, halfHeight / 2, -10}, {0.25f, 0.25f, -10}},
        {{0, 0, -4}, {0.5f, 0.5f, -4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.world));
        ExpectNear(camera->WorldToViewportPoint(c.world), c.viewport);
        // Viewport x and y scale by the screen size, so 0.25 becomes pixel 480 across; z stays the
        // depth in world units. Half a pixel of error is accepted.
        ExpectNear(camera->WorldToScreenPoint(c.world),
                   {c.viewport.x * 1920, c.viewport.y * 1080, c.viewport.z}, 0.5f);
    }
}

TEST_F(CameraTest, ScreenAndViewportPointsGoBackToTheWorldAtTheirDepth) {
    camera->GetTransform().SetPosition({1, 2, 3});
    camera->GetTransform().SetEulerAngles({0, 90, 0});  // looking along +x
    // With the camera at (1, 2, 3) facing +x, five units ahead of the centre is x = 1 + 5 = 6,
    // with y and z unchanged.
    ExpectNear(camera->ViewportToWorldPoint({0.5f, 0.5f, 5}), {6, 2, 3});
    const Vector3 world(20, 4, -1);
    ExpectNear(camera->ScreenToWorldPoint(camera->WorldToScreenPoint(world)), world);
    const engine::Ray ray = camera->ScreenPointToRay(camera->WorldToScreenPoint(world));
    // The ray has a unit direction that does not depend on how far away the point was, so it is
    // compared with the normalized offset from the camera.
    ExpectNear(ray.direction, (world - camera->GetTransform().Position()).Normalized());
}

TEST_F(CameraTest, OrthographicPointsBehindAreNotMirrored) {
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5);
    // Size 5 is half the view height, so y = 2.5 is a quarter of the 10-unit height above the
    // centre: 0.5 + 0.25 = 0.75. Nothing is divided by depth, so the sign of z does not flip it.
    ExpectNear(camera->WorldToViewportPoint({0, 2.5f, -10}), {0.5f, 0.75f, -10});
}

TEST_F(CameraTest, PixelSizeAndAspectFollowTheViewportUnlessTheAspectIsSet) {
    // The rectangle is given in fractions of the screen: it starts at x = 0.5 and is 0.5 wide,
    // which makes 960 of the 1920 pixels, at full height.
    camera->SetViewportRect({0.5f, 0, 0.5f, 1});
    EXPECT_EQ(camera->PixelWidth(), 960);
    EXPECT_EQ(camera->PixelHeight(), 1080);
    EXPECT_FLOAT_EQ(camera->Aspect(), 960.0f / 1080.0f);
    camera->SetAspect(2);
    EXPECT_FLOAT_EQ(camera->Aspect(), 2);
    camera->ResetAspect();
    EXPECT_FLOAT_EQ(camera->Aspect(), 960.0f / 1080.0f);
    EXPECT_FLOAT_EQ(camera->ViewportToScreenPoint({0, 0, 0}).x, 960)
        << "the pixel rectangle starts half-way across";
}

TEST_F(CameraTest, CullingMatrixResetReturnsToTheCamerasOwnView) {
    EXPECT_EQ(camera->CullingMatrix(), camera->ProjectionMatrix() * camera->WorldToCameraMatrix());
    EXPECT_FALSE(camera->IsInsideCullingVolume(Vector3(0, 0, -5)));

    // A wide box around the camera, in front and behind: an orthographic volume shifted back.
    const Matrix4x4 wide = Matrix4x4::Ortho(-99999, 99999, -99999, 99999, 0.001f, 99999) *
                           Matrix4x4::Translate(Vector3::Forward * (99999 * 0.5f)) *
                           camera->WorldToCameraMatrix();
    // The shift adds 49999.5 to the view depth before the 0.001 to 99999 range applies, so depths
    // from about -49999.5 to 49999.5 are inside. That covers both -5 and 40000 below.
    camera->SetCullingMatrix(wide);
    EXPECT_TRUE(camera->HasCustomCullingMatrix());
    EXPECT_TRUE(camera->IsInsideCullingVolume(Vector3(0, 0, -5)));
    EXPECT_TRUE(camera->IsInsideCullingVolume(Vector3(300, 0, 40000)));

    camera->GetTransform().SetPosition({0, 0, -100});
    EXPECT_EQ(camera->CullingMatrix(), wide) << "a set matrix stays until reset";
    camera->ResetCullingMatrix();
    EXPECT_FALSE(camera->HasCustomCullingMatrix());
    EXPECT_EQ(camera->CullingMatrix(), camera->ProjectionMatrix() * camera->WorldToCameraMatrix());
    // The camera now stands at z = -100, so z = -50 is 50 units ahead of it; from the origin the
    // same point would have been behind.
    EXPECT_TRUE(camera->IsInsideCullingVolume(Vector3(0, 0, -50))) << "the reset matrix follows the camera";
}

TEST_F(CameraTest, MainCameraIsTheFirstEnabledTaggedOne) {
    // This camera stays enabled throughout, so the null result further down can only come from its
    // missing tag.
    Camera& untagged = SceneObject::Create("Other").AddComponent<Camera>();
    Camera& later = SceneObject::Create("Later").AddComponent<Camera>();
    later.SetTag(Camera::kMainCameraTag);
    EXPECT_EQ(Camera::Main(), camera);
    camera->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), &later);
    // Deactivating the scene object rules a camera out just as disabling the component does.
    later.GetSceneObject().SetActive(false);
    EXPECT_EQ(Camera::Main(), nullptr) << "untagged cameras never count";
    camera->SetEnabled(true);
    EXPECT_EQ(Camera::Main(), camera);
    EXPECT_NE(&untagged, camera);
}

// Counts notifications, and widens the culling volume of the cameras it is told to.
struct RenderProbe {
    // One entry per camera and frame, as name, index and count: "Main Camera 1/3" is the second of
    // three.
    std::vector<std::string> order;
    // One list of names per After call, in render order, so within one frame index 1 is the second
    // camera rendered.
    std::vector<std::vector<std::string>> seen;
    bool widen = false;
    void Before(engine::RenderContext& context, Camera& camera) {
        order.push_back(camera.GetSceneObject().Name() + " " + std::to_string(context.cameraIndex) + "/" +
                        std::to_string(context.cameraCount));
        // A set matrix lasts until reset, so it is cleared on each call; otherwise a widened
        // volume would carry over into later frames.
        camera.ResetCullingMatrix();
        if (widen) {
            // The matrix is built from the current view on each call, because a set matrix does
            // not follow the camera when it moves.
            camera.SetCullingMatrix(Matrix4x4::Ortho(-99999, 99999, -99999, 99999, 0.001f, 99999) *
                                    Matrix4x4::Translate(Vector3::Forward * (99999 * 0.5f)) *
                                    camera.WorldToCameraMatrix());
        }
    }
    // Copies the names out during the call, so the checks after Step do not need the context or
    // its renderer list.
    void After(engine::RenderContext& context, Camera&) {
        std::vector<std::string> names;
        for (engine::Renderer* r : context.visibleRenderers)
            names.push_back(r->GetSceneObject().Name());
        seen.push_back(names);
    }
};

TEST_F(CameraTest, EachEnabledCameraIsAnnouncedByDepthAndCullsWithItsMatrix) {
    engine.AddModule<engine::RenderModule>();
    Camera& overlay = SceneObject::Create("Overlay Camera").AddComponent<Camera>();
    overlay.SetDepth(5);
    Camera& background = SceneObject::Create("Background Camera").AddComponent<Camera>();
    // Created after the main camera yet expected before it, which shows that depth, not creation
    // order, decides. The disabled camera below must not be counted either, so the total is 3
    // rather than 4.
    background.SetDepth(-1);
    SceneObject::Create("Off Camera").AddComponent<Camera>().SetEnabled(false);
    for (auto [name, z] : {std::pair{"Ahead", 10.0f}, std::pair{"Behind", -10.0f}}) {
        SceneObject& cube = SceneObject::Create(name);
        cube.AddComponent<engine::MeshFilter>().SetPrimitive(engine::PrimitiveType::Cube);
        cube.AddComponent<engine::MeshRenderer>();
        cube.GetTransform().SetPosition({0, 0, z});
    }

    RenderProbe probe;
    // The delegates are kept in variables so that the same values can be removed from the events
    // at the end.
    const auto before = engine::Delegate<engine::RenderContext&, Camera&>::Bind(&probe, &RenderProbe::Before);
    const auto after = engine::Delegate<engine::RenderContext&, Camera&>::Bind(&probe, &RenderProbe::After);
    Camera::beforeRender += before;
    Camera::afterRender += after;
    Step();
    EXPECT_THAT(probe.order,
                testing::ElementsAre("Background Camera 0/3", "Main Camera 1/3", "Overlay Camera 2/3"));
    // Index 1 is the main camera at the origin, looking along +z, so the cube at z = -10 is
    // culled.
    EXPECT_THAT(probe.seen[1], testing::ElementsAre("Ahead"));

    probe.widen = true;
    // Without this, index 1 would still refer to the first frame's main camera.
    probe.seen.clear();
    Step();
    EXPECT_THAT(probe.seen[1], testing::ElementsAre("Ahead", "Behind"))
        << "nothing near the camera is culled";
    EXPECT_EQ(camera->LastRenderedFrame(), engine::Time::FrameCount());
    // The events are static and outlive probe, a local object whose address the delegates hold, so
    // both must be removed before the test returns.
    Camera::beforeRender -= before;
    Camera::afterRender -= after;
}

}  // namespace
