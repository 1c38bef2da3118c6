/*
 * Checks which UI elements lie under a screen point, and in what order, as canvases, layout,
 * groups and cameras change. Most tests share a fixture with a button, its label and an
 * overlapping popup on an overlay canvas, and probe it at offsets from the centre through HitsAt,
 * which gives the names of the hits from front to back. Where depth, distance or validity matter,
 * the raycaster is called directly. The last test builds its own engine and scene, because there
 * the canvas stands in the world and is seen through a camera.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "UiScene.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/Text.h"
#include "support/EngineFixture.h"

using engine::SceneObject;
using engine::Vector2;
using testing::ElementsAre;
using testing::IsEmpty;
using uitest::kCentre;
using uitest::UiScene;

namespace {

// A button with a label child over most of it, and a popup to the right partly covering it.
class RaycasterTest : public testsupport::EngineTest {
protected:
    // Relative to the centre, the button spans -100 to 100 across and -40 to 40 up, the label -90
    // to 90 and -30 to 30, and the popup 50 to 250 and -100 to 100. The probe points in the tests
    // are chosen from these edges, so changing a size here moves them.
    RaycasterTest() : ui(engine) {
        button = &UiScene::Add<engine::Button>("Button", *ui.canvasObject, {0, 0}, {200, 80});
        button->GetSceneObject().AddComponent<engine::Image>();
        UiScene::Add<engine::Text>("Label", button->GetSceneObject(), {0, 0}, {180, 60});
        popup = &UiScene::Add<engine::Image>("Popup", *ui.canvasObject, {150, 0}, {200, 200});
    }
    UiScene ui;
    engine::Button* button = nullptr;
    engine::Image* popup = nullptr;
};

TEST_F(RaycasterTest, ResultsComeFrontToBackWithAChildLabelOnTopOfItsButton) {
    EXPECT_THAT(ui.HitsAt(kCentre), ElementsAre("Label", "Button"));
    // At 95 the point is past the label's edge at 90 but inside both the button, which ends at
    // 100, and the popup, which starts at 50.
    EXPECT_THAT(ui.HitsAt(kCentre + Vector2(95, 0)), ElementsAre("Popup", "Button"))
        << "a later sibling draws on top";
    EXPECT_THAT(ui.HitsAt(kCentre + Vector2(-95, 35)), ElementsAre("Button"))
        << "outside the label, inside the button";
    EXPECT_THAT(ui.HitsAt(kCentre + Vector2(-101, 0)), IsEmpty());

    std::vector<engine::RaycastResult> results;
    ui.raycaster->Raycast(kCentre, results);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].IsValid());
    EXPECT_GT(results[0].depth, results[1].depth);
    EXPECT_EQ(results[1].GameObject(), &button->GetSceneObject());
    // Destroying the button takes its label with it, and the popup starts 50 to the right, so
    // nothing is left at the centre. The results gathered earlier are kept on purpose, to show
    // that they notice the loss of their object.
    engine::DestroyImmediate(&button->GetSceneObject());
    EXPECT_FALSE(results[1].IsValid()) << "a result names a live object or is invalid";
    EXPECT_THAT(ui.HitsAt(kCentre), IsEmpty());
}

TEST_F(RaycasterTest, OnlyEnabledTargetsOnActiveObjectsThatBlockAreHit) {
    struct Case {
        const char* change;
        std::function<void()> apply;
        std::vector<std::string> hits;
    };
    // Looked up once while everything is active. The cases below capture it by reference and only
    // switch it off or hide it, so the pointer stays good for the whole loop.
    auto* label = SceneObject::Find("Canvas/Button/Label");
    ASSERT_NE(label, nullptr);
    const std::vector<Case> cases = {
        {"label not a target",
         [&] { label->GetComponent<engine::Text>()->SetRaycastTarget(false); },
         {"Button"}},
        {"label disabled", [&] { label->GetComponent<engine::Text>()->SetEnabled(false); }, {"Button"}},
        {"button inactive", [&] { button->GetSceneObject().SetActive(false); }, {}},
        {"group lets hits through",
         [&] { button->GetSceneObject().AddComponent<engine::PanelGroup>().SetBlocksRaycasts(false); },
         {}},
        {"button scaled to nothing",
         [&] {
             // A scale set on the transform reaches the raycaster only with a canvas update, so
             // the case forces one before the hits are read.
             button->GetTransform().SetLocalScale({0, 1, 1});
             engine::Canvas::ForceUpdateCanvases();
         },
         {}},
        {"canvas disabled", [&] { ui.canvas->SetEnabled(false); }, {}},
    };
    // Each round first proves that the starting scene gives both hits. Without that check, a
    // change left over from the previous case could make an empty result look right.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].change);
        EXPECT_THAT(ui.HitsAt(kCentre), ElementsAre("Label", "Button"));
        cases[i].apply();
        EXPECT_EQ(ui.HitsAt(kCentre), cases[i].hits);
        // Undo, so every case starts from the same scene.
        label->GetComponent<engine::Text>()->SetRaycastTarget(true);
        label->GetComponent<engine::Text>()->SetEnabled(true);
        button->GetSceneObject().SetActive(true);
        // Only one case adds a group, so there may be none to remove. Left in place, it would go
        // on letting hits through and fail every later case.
        if (auto* g = button->GetComponent<engine::PanelGroup>()) engine::DestroyImmediate(g);
        button->GetTransform().SetLocalScale({1, 1, 1});
        ui.canvas->SetEnabled(true);
        engine::Canvas::ForceUpdateCanvases();
    }
}

TEST_F(RaycasterTest, LayoutChangesAreSeenAtOnceAndTransformMovesAfterACanvasUpdate) {
    button->GetComponent<engine::RectTransform>()->SetAnchoredPosition({-500, 0});
    EXPECT_THAT(ui.HitsAt(kCentre + Vector2(-500, 0)), ElementsAre("Label", "Button"));
    // The popup is 200 wide, so at -500 it covers the probe point. It is still missing from the
    // hits here because this move goes through the transform, whereas the button above was moved
    // through its anchored position.
    popup->GetTransform().SetLocalPosition({-500, 0, 0});
    EXPECT_THAT(ui.HitsAt(kCentre + Vector2(-500, 0)), ElementsAre("Label", "Button"))
        << "kept until the canvas updates";
    engine::Canvas::ForceUpdateCanvases();
    EXPECT_THAT(ui.HitsAt(kCentre + Vector2(-500, 0)), ElementsAre("Popup", "Label", "Button"));
    popup->GetTransform().SetLocalPosition({500, 0, 0});
    Step();
    EXPECT_THAT(ui.HitsAt(kCentre + Vector2(500, 0)), ElementsAre("Popup")) << "a new frame sees every move";
}

// A canvas with a reference height keeps its layout on every screen: the screen's height is
// always that many canvas units, so a control covers the same share of any screen.
TEST_F(RaycasterTest, AReferenceHeightScalesTheCanvasWithTheScreen) {
    // The scale is the screen height over 720. For 1920 x 1080 that is 1.5, so the canvas is 1920
    // / 1.5 = 1280 units wide and the button's half width of 100 units becomes an edge of 150
    // pixels. At 960 x 720 the scale is 1 and only the canvas width changes.
    struct Case {
        int width, height;
        Vector2 canvas;  // the canvas rectangle, in canvas units
        float edge;      // the button's left edge, in screen pixels left of the centre
    };
    const std::vector<Case> cases = {
        {1920, 1080, {1280, 720}, 150},
        {1280, 720, {1280, 720}, 100},
        {960, 720, {960, 720}, 100},
        {640, 360, {1280, 720}, 50},
    };
    ui.canvas->SetReferenceHeight(720);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        engine.GetModule<engine::DeviceModule>()->SetScreenSize(c.width, c.height);
        // The new screen size and reference height are taken up by running a frame, after which
        // the rectangle, the scale factor and the hits must all agree.
        Step();
        const engine::Rect rect = ui.canvasObject->GetComponent<engine::RectTransform>()->GetRect();
        EXPECT_NEAR(rect.width, c.canvas.x, 1e-3f);
        EXPECT_NEAR(rect.height, c.canvas.y, 1e-3f);
        EXPECT_NEAR(ui.canvas->ScaleFactor(), static_cast<float>(c.height) / 720.0f, 1e-6f);
        const Vector2 centre(static_cast<float>(c.width) / 2, static_cast<float>(c.height) / 2);
        // The point is one pixel inside the left edge and 38 canvas units up: above the label,
        // which ends at 30, and below the button's top at 40. For an edge of 150 that is (-149,
        // 57). The next check is one pixel outside the same edge.
        EXPECT_THAT(ui.HitsAt(centre + Vector2(1 - c.edge, 38 * c.edge / 100)), ElementsAre("Button"));
        EXPECT_THAT(ui.HitsAt(centre + Vector2(-1 - c.edge, 0)), IsEmpty());
    }
    // A negative height leaves the old value in place, while 0 is accepted and switches the
    // feature off.
    ui.canvas->SetReferenceHeight(-1);
    EXPECT_EQ(ui.canvas->ReferenceHeight(), 720) << "refused with a warning";
    ui.canvas->SetReferenceHeight(0);
    Step();
    EXPECT_EQ(ui.canvas->ScaleFactor(), 1.0f) << "without one the scale factor rules again";
}

TEST(WorldSpaceRaycastTest, WorldCanvasesAreHitThroughTheMainCameraFacingIt) {
    engine::LogCapture log;
    engine::Engine engine;
    UiScene ui(engine);
    auto& camera = SceneObject::Create("Main Camera").AddComponent<engine::Camera>();
    camera.SetTag(engine::Camera::kMainCameraTag);
    ui.canvas->SetRenderMode(engine::RenderMode::WorldSpace);
    // An overlay canvas takes its size from the screen, but a world canvas has its own. At a scale
    // of 0.01, 400 x 300 units become 4 x 3 world units, and each 100 x 100 image covers one unit
    // by one.
    ui.canvasObject->GetComponent<engine::RectTransform>()->SetSizeDelta({400, 300});
    ui.canvasObject->GetTransform().SetPosition({0, 0, 5});
    ui.canvasObject->GetTransform().SetLocalScale({0.01f, 0.01f, 0.01f});
    UiScene::Add<engine::Image>("Near", *ui.canvasObject, {0, 0}, {100, 100});
    auto& back = UiScene::Add<engine::Image>("Back", *ui.canvasObject, {0, 0}, {100, 100});
    // Turned about its vertical axis, the image still covers the same area as Near but shows its
    // back to the camera.
    back.GetTransform().SetLocalEulerAngles({0, 180, 0});
    // The world point (0.2, 0.2, 5) lies on the canvas plane and within the half unit that both
    // images reach from the middle, so one screen point serves for every cast below.
    const engine::Vector3 screen = camera.WorldToScreenPoint({0.2f, 0.2f, 5});

    std::vector<engine::RaycastResult> results;
    ui.raycaster->Raycast(Vector2(screen.x, screen.y), results);
    ASSERT_EQ(results.size(), 1u) << "the image turned away is not hit";
    EXPECT_EQ(results[0].GameObject(), SceneObject::Find("Canvas/Near"));
    const engine::Vector3 rayStart = camera.ScreenPointToRay(screen).origin;  // on the near plane
    EXPECT_NEAR(results[0].distance, (engine::Vector3(0.2f, 0.2f, 5) - rayStart).Magnitude(), 1e-3f);
    EXPECT_FALSE(results[0].overlay);

    ui.raycaster->SetIgnoreReversedGraphics(false);
    // The list is emptied before each cast, so that the sizes checked count that cast alone.
    results.clear();
    ui.raycaster->Raycast(Vector2(screen.x, screen.y), results);
    EXPECT_EQ(results.size(), 2u);

    camera.GetTransform().SetEulerAngles({0, 180, 0});
    results.clear();
    ui.raycaster->Raycast(Vector2(screen.x, screen.y), results);
    EXPECT_TRUE(results.empty()) << "a canvas behind the camera is not under any screen point";
}

}  // namespace
