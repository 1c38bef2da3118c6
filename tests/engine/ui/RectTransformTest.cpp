/*
 * Checks how a rectangle's anchors, pivot, size delta and anchored position determine its size and
 * place, and how screen points are turned into its local space. The fixture puts a panel on an
 * overlay canvas, and Child hangs test rectangles from it. The tests set one side of the layout
 * and read the other: layout values against the transform, a size against its offsets, or a
 * transform move against the anchored position. The screen point tests run first on the overlay
 * canvas with no camera and then on a world canvas through one.
 */
#include <gtest/gtest.h>

#include "UiScene.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "support/EngineFixture.h"

using engine::Rect;
using engine::RectTransform;
using engine::Vector2;
using uitest::kCentre;
using uitest::UiScene;

namespace {

// A 400 x 200 panel in the middle of the overlay canvas.
class RectTransformTest : public testsupport::EngineTest {
protected:
    RectTransformTest() : ui(engine) {
        panel = UiScene::Element("Panel", *ui.canvasObject, {0, 0}, {400, 200}).GetComponent<RectTransform>();
    }
    // Starts from an empty element and replaces its whole layout. The anchored position comes
    // last, once the anchors, pivot and size it is measured with are in place. The child belongs
    // to the panel, and the caller gets a reference only.
    RectTransform& Child(Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 position,
                         Vector2 sizeDelta) {
        auto& rect =
            *UiScene::Element("Child", panel->GetSceneObject(), {0, 0}, {0, 0}).GetComponent<RectTransform>();
        rect.SetAnchorMin(anchorMin);
        rect.SetAnchorMax(anchorMax);
        rect.SetPivot(pivot);
        rect.SetSizeDelta(sizeDelta);
        rect.SetAnchoredPosition(position);
        return rect;
    }
    UiScene ui;
    RectTransform* panel = nullptr;
};

TEST_F(RectTransformTest, RectanglesFollowAnchorsPivotAndSizeDelta) {
    struct Case {
        const char* what;
        Vector2 anchorMin, anchorMax, pivot, position, sizeDelta;
        Rect rect;                // in the child's own space
        engine::Vector2 localXY;  // the child's local position in the panel
    };
    // The size is the anchored share of the panel plus the size delta, so the stretched child is
    // 400 - 20 = 380 wide. The rectangle starts at minus pivot times size: -190. The local
    // position is the anchor point plus the anchored position: the panel's top-left corner is
    // (-200, 100), and adding (5, -5) gives (-195, 95).
    const std::vector<Case> cases = {
        {"centred",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {10, 20},
         {50, 30},
         {-25, -15, 50, 30},
         {10, 20}},
        {"stretched with a margin",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -20},
         {-190, -90, 380, 180},
         {0, 0}},
        {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {5, -5}, {100, 40}, {0, -40, 100, 40}, {-195, 95}},
        {"bottom strip", {0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {0, 30}, {-200, 0, 400, 30}, {0, -90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RectTransform& r = Child(c.anchorMin, c.anchorMax, c.pivot, c.position, c.sizeDelta);
        EXPECT_EQ(r.GetRect(), c.rect);
        EXPECT_EQ(Vector2(r.GetTransform().LocalPosition()), c.localXY);
        EXPECT_EQ(r.AnchoredPosition(), c.position);
        // Removed at once, so children do not pile up under the panel from case to case.
        engine::DestroyImmediate(&r.GetSceneObject());
    }
}

TEST_F(RectTransformTest, SizeAlongAnAxisKeepsTheAnchors) {
    RectTransform& bar = Child({0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    // The anchors span half of the panel's 400, which is 200, so a width of 300 needs a size delta
    // of 300 - 200 = 100.
    bar.SetSizeWithCurrentAnchors(engine::RectAxis::Horizontal, 300);
    EXPECT_FLOAT_EQ(bar.GetRect().width, 300);
    EXPECT_EQ(bar.SizeDelta(), Vector2(100, 0));
    EXPECT_EQ(bar.AnchorMax(), Vector2(0.5f, 1));
    // The anchors span the full height of 200, so the size delta becomes 50 - 200 = -150. With the
    // pivot in the middle, the lower corner's offset is then (-100 / 2, 150 / 2) = (-50, 75).
    bar.SetSizeWithCurrentAnchors(engine::RectAxis::Vertical, 50);
    EXPECT_FLOAT_EQ(bar.GetRect().height, 50);
    EXPECT_EQ(bar.OffsetMin(), Vector2(-50, 75));
    // With the lower corner held at (-50, 75) and the upper one at (0, 0), the size delta is (50,
    // -75). Added to the anchored 200 x 200, that gives 250 x 125.
    bar.SetOffsetMax(Vector2(0, 0));
    EXPECT_EQ(bar.GetRect().Size(), Vector2(250, 125)) << "moving the upper corner keeps the lower one";
    EXPECT_EQ(bar.OffsetMin(), Vector2(-50, 75));
}

TEST_F(RectTransformTest, AnchoredChildrenFollowTheScreenAndTransformMovesAreAdopted) {
    RectTransform& corner = Child({1, 1}, {1, 1}, {1, 1}, {-10, -10}, {40, 40});
    panel->SetAnchorMin({0, 0});
    panel->SetAnchorMax({1, 1});
    panel->SetSizeDelta({0, 0});  // the panel now fills the screen

    // World positions on the overlay canvas match screen pixels. The pivot sits 10 in from the
    // top-right corner, so on a 1920 x 1080 screen it is at (1910, 1070).
    EXPECT_EQ(Vector2(corner.GetTransform().Position()), Vector2(1910, 1070));

    engine.GetModule<engine::DeviceModule>()->SetScreenSize(1280, 720);
    engine::Canvas::ForceUpdateCanvases();
    EXPECT_EQ(Vector2(corner.GetTransform().Position()), Vector2(1270, 710)) << "the anchored position stays";

    corner.GetTransform().SetLocalPosition({0, 0, 0});  // the middle of the panel
    // Seen from the panel's middle, its top-right anchor is at (640, 360) on the 1280 x 720
    // screen, so a child at the middle has the opposite as its anchored position. The copy must
    // carry this adopted value and not the original -10.
    EXPECT_EQ(corner.AnchoredPosition(), Vector2(-640, -360));
    engine::SceneObject* copy = engine::Instantiate(corner.GetSceneObject(), &panel->GetTransform());
    EXPECT_EQ(copy->GetComponent<RectTransform>()->AnchoredPosition(), Vector2(-640, -360));
    EXPECT_EQ(Vector2(copy->GetTransform().LocalPosition()), Vector2(0, 0));
}

TEST_F(RectTransformTest, ScreenPointsBecomeLocalPointsInARectangle) {
    Vector2 local;
    ASSERT_TRUE(engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
        *panel, kCentre + Vector2(50, -20), nullptr, local));
    EXPECT_EQ(local, Vector2(50, -20));
    EXPECT_TRUE(engine::RectTransformUtility::RectangleContainsScreenPoint(*panel, kCentre + Vector2(199, 99),
                                                                           nullptr));
    EXPECT_FALSE(engine::RectTransformUtility::RectangleContainsScreenPoint(*panel, kCentre + Vector2(201, 0),
                                                                            nullptr));

    // Through a camera: a world canvas 10 units ahead, 1 unit per 100 canvas units.
    auto& camera = engine::SceneObject::Create("Camera").AddComponent<engine::Camera>();
    ui.canvas->SetRenderMode(engine::RenderMode::WorldSpace);
    ui.canvasObject->GetTransform().SetPosition({0, 0, 10});
    ui.canvasObject->GetTransform().SetLocalScale({0.01f, 0.01f, 0.01f});
    // At 0.01 world units per canvas unit, the point (1, 0.5) on the canvas plane is (100, 50) in
    // the panel, whose origin is the canvas centre. The round trip through the camera is in
    // floats, hence the tolerance.
    const engine::Vector3 screen = camera.WorldToScreenPoint({1, 0.5f, 10});
    ASSERT_TRUE(engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
        *panel, Vector2(screen.x, screen.y), &camera, local));
    EXPECT_NEAR(local.x, 100, 0.05f);
    EXPECT_NEAR(local.y, 50, 0.05f);
    camera.GetTransform().SetEulerAngles({0, 180, 0});
    EXPECT_FALSE(engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(
        *panel, Vector2(screen.x, screen.y), &camera, local))
        << "the rectangle is behind the camera";
}

}  // namespace
