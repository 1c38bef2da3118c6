/*
 * Presses and releases a simulated Escape key and checks how two back-key behaviours pass it on to
 * a close button. The fixture builds a panel, button and label, then counts two things apart:
 * submits that reach the button's object and clicks the button makes of them. A test attaches one
 * behaviour to the button, pushes key events and steps frames, since input takes effect only as
 * frames run. The table tests undo their changes after each pass, either by removing the behaviour
 * or by rebuilding the whole panel.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../engine/ui/UiScene.h"
#include "engine/core/World.h"
#include "engine/device/DeviceModule.h"
#include "engine/input/InputModule.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventInterfaces.h"
#include "engine/ui/Image.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/Text.h"
#include "shell/AndroidBackBehaviour.h"
#include "shell/RaycastAndroidBackBehaviour.h"
#include "support/EngineFixture.h"

using Corvane::Utilities::AndroidBackBehaviour;
using Corvane::Utilities::RaycastAndroidBackBehaviour;
using engine::InputEvent;
using engine::KeyCode;
using engine::SceneObject;
using uitest::UiScene;

namespace backbehaviourstest {

// Counts the submits delivered to its object, whatever the button then makes of them.
class SubmitCounter : public engine::Component, public engine::ISubmitHandler {
public:
    void OnSubmit(engine::BaseEventData&) override { ++submits; }
    int submits = 0;
};

// A close button on a panel of an overlay canvas, with its label as a child, on an Android phone.
class BackBehavioursTest : public testsupport::EngineTest {
public:
    // The module and the scene helper are built from the base fixture's engine, and input is
    // declared before ui, so that is the order they are made in. The camera's tag is what lets
    // Camera::Main() find it in the last test.
    BackBehavioursTest() : input(engine.AddModule<engine::InputModule>()), ui(engine) {
        device().SetPlatform(engine::Platform::Android);
        SceneObject& camera = SceneObject::Create("Main Camera");
        camera.AddComponent<engine::Camera>().SetTag(engine::Camera::kMainCameraTag);
        Build();
    }
    // The panel, its button and the button's label, made again after DestroyImmediate(panel).
    void Build() {
        panel = &UiScene::Element("Panel", *ui.canvasObject, {0, 0}, {1920, 1080});
        button = &UiScene::Add<engine::Button>("Close", *panel, {300, 200}, {200, 80});
        button->GetSceneObject().AddComponent<engine::Image>();
        button->onClick.AddListener([this] { ++clicks; });
        counter = &button->GetSceneObject().AddComponent<SubmitCounter>();
        // The label is a child lying within the button's 200 by 80 area, so a ray at the button
        // can meet the label first and must still count as reaching the button.
        label = &UiScene::Add<engine::Text>("Label", button->GetSceneObject(), {0, 0}, {180, 60});
        // A rebuilt button starts from zero clicks, just as its new SubmitCounter starts from zero
        // submits.
        clicks = 0;
    }

    engine::DeviceModule& device() { return *engine.GetModule<engine::DeviceModule>(); }
    template <class B>
    B& Carry() {
        return button->GetSceneObject().AddComponent<B>();
    }
    // Presses the back key in one frame and releases it in a later one.
    void PressBack(int heldFrames = 1) {
        input.Push(InputEvent::KeyDown(KeyCode::Escape));
        Step();
        // The frame of the key press is the first held one, so heldFrames = 1 adds no frame here
        // and 60 adds 59.
        Step(heldFrames - 1);
        input.Push(InputEvent::KeyUp(KeyCode::Escape));
        Step();
    }

    engine::InputModule& input;
    UiScene ui;
    SceneObject* panel = nullptr;
    engine::Button* button = nullptr;
    SubmitCounter* counter = nullptr;
    engine::Text* label = nullptr;
    int clicks = 0;
};

TEST_F(BackBehavioursTest, TheBackKeyPressesTheButtonOnceOnlyOnAndroid) {
    struct Case {
        const char* name;
        engine::Platform platform;
        int heldFrames;
        int clicks;
    };
    const std::vector<Case> cases = {
        {"a tap", engine::Platform::Android, 1, 1},
        {"held for a second", engine::Platform::Android, 60, 1},
        {"on the desktop", engine::Platform::Desktop, 1, 0},
        {"in the editor", engine::Platform::Editor, 1, 0},
    };
    for (const Case& c : cases) {
        for (int kind = 0; kind < 2; ++kind) {
            SCOPED_TRACE(std::string(c.name) + (kind == 0 ? " (AndroidBackBehaviour)" : " (Raycast...)"));
            device().SetPlatform(c.platform);
            // The cast lets both arms of the conditional bind as Component&, so one reference can
            // remove either kind at the end of the pass.
            engine::Component& behaviour =
                kind == 0 ? static_cast<engine::Component&>(Carry<AndroidBackBehaviour>())
                          : Carry<RaycastAndroidBackBehaviour>();
            clicks = 0;
            input.Push(InputEvent::KeyDown(KeyCode::Escape));
            Step();
            // This check separates the two kinds: after the press alone the plain one has its full
            // count and the raycast one still has none.
            EXPECT_EQ(clicks, kind == 0 ? c.clicks : 0) << "the plain one presses as the key goes down";
            // For the 60-frame case 59 more frames pass with the key down. A behaviour that acted
            // on the held state, not on the change, would click on each of them.
            Step(c.heldFrames - 1);
            input.Push(InputEvent::KeyUp(KeyCode::Escape));
            Step();
            EXPECT_EQ(clicks, c.clicks) << "the raycast one presses as the key is released";
            // Two idle frames would show a late or repeated click after the release.
            Step(2);
            EXPECT_EQ(clicks, c.clicks);
            // The button stays for the next pass, so its behaviour has to go; two left on it would
            // both answer the same key.
            engine::DestroyImmediate(&behaviour);
        }
    }
}

TEST_F(BackBehavioursTest, OnlyTheRaycastOneAsksWhetherTheButtonCanBeReached) {
    struct Case {
        const char* name;
        std::function<void(BackBehavioursTest&)> change;
        int plainSubmits;
        int raycastSubmits;
    };
    // The last two columns are the submits expected from the plain and the raycast behaviour. They
    // differ where the button is covered or scaled away, as only the raycast one looks for that.
    // The popup elsewhere sits 600 units away in x, with widths of 400 and 200, so it can't
    // overlap the button.
    const std::vector<Case> cases = {
        {"its own label on top is part of it", [](BackBehavioursTest&) {}, 1, 1},
        {"a popup covering it",
         [](BackBehavioursTest& t) {
             UiScene::Add<engine::Image>("Popup", *t.panel, {300, 200}, {400, 300});
         },
         1, 0},
        {"a popup elsewhere",
         [](BackBehavioursTest& t) {
             UiScene::Add<engine::Image>("Popup", *t.panel, {-300, 0}, {400, 300});
         },
         1, 1},
        {"scaled to nothing in x",
         [](BackBehavioursTest& t) {
             t.button->GetSceneObject().GetTransform().SetLocalScale({0, 1, 1});
         },
         1, 0},
        {"scaled to a denormal in y",
         [](BackBehavioursTest& t) {
             // 1e-40 is below the smallest normal float, about 1.2e-38, yet not equal to zero. An
             // exact comparison with zero would let it through, while the table expects it to
             // count as nothing.
             t.button->GetSceneObject().GetTransform().SetLocalScale({1, 1e-40f, 1});
         },
         1, 0},
        {"scaled small but not to nothing",
         [](BackBehavioursTest& t) {
             // The button shrinks to 0.2 by 0.08 units and must still be reached, which bounds the
             // tolerance from the other side.
             t.button->GetSceneObject().GetTransform().SetLocalScale({1e-3f, 1e-3f, 1});
         },
         1, 1},
        {"not interactable", [](BackBehavioursTest& t) { t.button->SetInteractable(false); }, 0, 0},
        {"disabled", [](BackBehavioursTest& t) { t.button->SetEnabled(false); }, 0, 0},
        {"under a panel that takes no input: the submit is delivered, the button declines",
         [](BackBehavioursTest& t) { t.panel->AddComponent<engine::PanelGroup>().SetInteractable(false); }, 1,
         1},
    };
    for (const Case& c : cases) {
        for (int kind = 0; kind < 2; ++kind) {
            SCOPED_TRACE(std::string(c.name) + (kind == 0 ? " (AndroidBackBehaviour)" : " (Raycast...)"));
            c.change(*this);
            if (kind == 0) {
                Carry<AndroidBackBehaviour>();
            } else {
                Carry<RaycastAndroidBackBehaviour>();
            }
            PressBack();
            const int submits = kind == 0 ? c.plainSubmits : c.raycastSubmits;
            EXPECT_EQ(counter->submits, submits);
            // A delivered submit becomes a click only if the button is interactable at that
            // moment. Under the blocking PanelGroup this gives one submit and no click.
            EXPECT_EQ(clicks, submits == 1 && button->IsInteractable() ? 1 : 0);
            // Popups, scale changes, the PanelGroup and the behaviour all go with the panel. Build
            // then renews the button, counter and label pointers, which would otherwise dangle.
            engine::DestroyImmediate(panel);
            Build();
        }
    }
}

TEST_F(BackBehavioursTest, RaycastFindsTheButtonOfACanvasSeenThroughTheCamera) {
    engine::Camera* camera = engine::Camera::Main();
    ASSERT_NE(camera, nullptr);
    ui.canvas->SetWorldCamera(camera);
    ui.canvas->SetRenderMode(engine::RenderMode::ScreenSpaceCamera);
    // Guards the set-up: with the button at z = 0 the test could pass without the camera being
    // used to find it.
    ASSERT_NE(button->GetSceneObject().GetTransform().Position().z, 0.0f) << "the canvas stands before the camera";
    Step();
    Carry<RaycastAndroidBackBehaviour>();
    PressBack();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(log.Contains("Main Camera")) << "the camera it looked through is logged";
}

}  // namespace backbehaviourstest
