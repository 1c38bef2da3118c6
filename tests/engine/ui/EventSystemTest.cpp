/*
 * Tests how pointer input becomes events on UI objects, at two levels. EventSystemTest builds a
 * small canvas in code, sends touches and mouse moves through the input module or calls the event
 * system directly, and compares the order of the events that the logging components wrote.
 * UiScenarioTest writes a scene as JSON, runs a scenario with a timeline of clicks, presses and
 * touches, and checks the exit code and the error text. In both, a click shows by its effect: a
 * counter goes up or a flag object is hidden.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "UiScene.h"
#include "engine/backends/headless/RunObserver.h"
#include "engine/backends/headless/ScenarioRun.h"
#include "engine/Engine.h"
#include "engine/device/DeviceModule.h"
#include "engine/input/InputModule.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"
#include "support/EngineFixture.h"
#include "support/ScenarioFixture.h"

using engine::PointerEventData;
using engine::SceneObject;
using engine::Vector2;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using uitest::kCentre;
using uitest::UiScene;

namespace {

// Writes every pointer event it receives as "<object> <event>".
class PointerLog : public engine::Component,
                   public engine::IPointerEnterHandler,
                   public engine::IPointerExitHandler,
                   public engine::IPointerDownHandler,
                   public engine::IPointerUpHandler,
                   public engine::IPointerClickHandler,
                   public engine::IDropHandler {
public:
    // Not owned, and shared by the loggers of one test so that their lines form a single sequence.
    // It must be set before the first event arrives, since Write uses it unchecked.
    std::vector<std::string>* out = nullptr;
    void OnPointerEnter(PointerEventData&) override { Write("enter"); }
    void OnPointerExit(PointerEventData&) override { Write("exit"); }
    void OnPointerDown(PointerEventData&) override { Write("down"); }
    void OnPointerUp(PointerEventData&) override { Write("up"); }
    void OnPointerClick(PointerEventData& d) override { Write("click " + std::to_string(d.clickCount)); }
    void OnDrop(PointerEventData& d) override {
        // The drop may come without a dragged object, and the log then says nothing in place of a
        // name.
        const SceneObject* dragged = d.pointerDrag.Get();
        Write("drop of " + (dragged != nullptr ? dragged->Name() : std::string("nothing")));
    }

protected:
    void Write(const std::string& what) { out->push_back(Name() + " " + what); }
};

// The same, for an object that can be dragged.
class DragLog final : public PointerLog,
                      public engine::IBeginDragHandler,
                      public engine::IDragHandler,
                      public engine::IEndDragHandler {
public:
    void OnBeginDrag(PointerEventData&) override { Write("begin drag"); }
    void OnDrag(PointerEventData&) override { Write("drag"); }
    void OnEndDrag(PointerEventData&) override { Write("end drag"); }
};

// A button with a label, a draggable card and a drop slot, all logging their events.
class EventSystemTest : public testsupport::EngineTest {
protected:
    // The positions matter to the tests. The button reaches 100 pixels to each side of the centre
    // and 40 up and down, the label on it 90 and 30, and the card and the slot lie 400 pixels to
    // the left and right, clear of the button.
    EventSystemTest() : ui(engine) {
        input = &engine.AddModule<engine::InputModule>();
        engine.AddModule<engine::UiModule>();
        auto& buttonObject = UiScene::Element("Button", *ui.canvasObject, {0, 0}, {200, 80});
        buttonObject.AddComponent<engine::Image>();
        button = &buttonObject.AddComponent<engine::Button>();
        button->onClick.AddListener([this] { ++clicks; });
        Log(buttonObject);
        // The label covers the middle of the button but gets no logger and no handler, so a
        // pointer at the centre shows whether events pass from a child to its parent.
        UiScene::Add<engine::Text>("Label", buttonObject, {0, 0}, {180, 60});
        auto& card = UiScene::Element("Card", *ui.canvasObject, {-400, 0}, {100, 100});
        card.AddComponent<engine::Image>();
        card.AddComponent<DragLog>().out = &events;
        auto& slot = UiScene::Element("Slot", *ui.canvasObject, {400, 0}, {100, 100});
        slot.AddComponent<engine::Image>();
        Log(slot);
    }
    void Log(SceneObject& object) { object.AddComponent<PointerLog>().out = &events; }
    // The pushed event is handled during the step, so the log can be checked as soon as this
    // returns.
    void Touch(engine::InputEvent e) {
        input->Push(e);
        Step();
    }

    UiScene ui;
    engine::InputModule* input = nullptr;
    engine::Button* button = nullptr;
    std::vector<std::string> events;
    int clicks = 0;
};

// The centre lies on the label, yet the button gets the events and the selection. The exit comes
// last because a lifted finger is no longer over anything.
TEST_F(EventSystemTest, ATapOnALabelPressesAndClicksTheButtonUnderIt) {
    Touch(engine::InputEvent::TouchBegin(0, kCentre));
    EXPECT_THAT(events, ElementsAre("Button enter", "Button down"));
    EXPECT_EQ(ui.events->CurrentSelectedGameObject(), &button->GetSceneObject());
    Touch(engine::InputEvent::TouchEnd(0, kCentre));
    EXPECT_THAT(events,
                ElementsAre("Button enter", "Button down", "Button up", "Button click 1", "Button exit"));
    EXPECT_EQ(clicks, 1);

    // Clearing the log leaves the event system's own state alone, so the second tap still counts
    // on from the first and reports 2.
    events.clear();
    Touch(engine::InputEvent::TouchBegin(0, kCentre));
    Touch(engine::InputEvent::TouchEnd(0, kCentre));
    EXPECT_THAT(events, testing::Contains("Button click 2")) << "a quick second tap counts as a double click";
}

// The button ends 40 pixels above the centre, so a move of 300 leaves it. The button that was
// pressed still gets the up event, after its exit, but no click.
TEST_F(EventSystemTest, APressReleasedElsewhereDoesNotClick) {
    Touch(engine::InputEvent::TouchBegin(0, kCentre));
    Touch(engine::InputEvent::TouchMove(0, kCentre + Vector2(0, 300)));
    Touch(engine::InputEvent::TouchEnd(0, kCentre + Vector2(0, 300)));
    EXPECT_THAT(events, ElementsAre("Button enter", "Button down", "Button exit", "Button up"));
    EXPECT_EQ(clicks, 0);
    events.clear();
    // Another pointer number presses the same empty spot. The button was still selected from the
    // first press, and a press on nothing clears that.
    ui.events->PointerDown(3, kCentre + Vector2(0, 300));
    EXPECT_EQ(ui.events->CurrentSelectedGameObject(), nullptr)
        << "pressing elsewhere lets go of the selection";
}

// Calls the event system directly, so no step is needed between the moves. The card reaches 50
// pixels from its centre, which keeps the moves of 5 and 20 pixels on it, and the threshold must
// lie between those two distances.
TEST_F(EventSystemTest, DraggingPastTheThresholdDragsAndDropsOnTheObjectUnderThePointer) {
    const Vector2 card = kCentre + Vector2(-400, 0);
    ui.events->PointerDown(0, card);
    ui.events->PointerMove(0, card + Vector2(5, 0));
    EXPECT_THAT(events, ElementsAre("Card enter", "Card down")) << "5 pixels is not yet a drag";
    // This one move gives both the begin and the first drag event.
    ui.events->PointerMove(0, card + Vector2(20, 0));
    // The pointer is now over the slot, but drag events keep going to the card, where the drag
    // began.
    ui.events->PointerMove(0, kCentre + Vector2(400, 0));
    ui.events->PointerUp(0, kCentre + Vector2(400, 0));
    // On release the order is fixed: up on the card, the drop on the slot, the end of the drag,
    // and then the exit from the slot.
    EXPECT_THAT(events, ElementsAre("Card enter", "Card down", "Card begin drag", "Card drag", "Card exit",
                                    "Slot enter", "Card drag", "Card up", "Slot drop of Card",
                                    "Card end drag", "Slot exit"));
}

TEST_F(EventSystemTest, TheMouseHoversAcrossChildrenWithoutLeavingTheParent) {
    // The second position is 95 right and 35 up from the centre, outside the label's 90 by 30 but
    // inside the button's 100 by 40. Going from child to parent must add neither an exit nor a
    // second enter.
    input->Push(engine::InputEvent::MouseMove(0, 0, kCentre.x, kCentre.y));
    Step();
    input->Push(
        engine::InputEvent::MouseMove(0, 0, kCentre.x + 95, kCentre.y + 35));  // off the label, on the button
    Step();
    EXPECT_THAT(events, ElementsAre("Button enter"));
    EXPECT_TRUE(ui.events->IsPointerOverGameObject());
    // This corner of the screen holds no element, so the pointer leaves the button.
    input->Push(engine::InputEvent::MouseMove(0, 0, 10, 10));
    Step();
    EXPECT_THAT(events, ElementsAre("Button enter", "Button exit"));
    EXPECT_FALSE(ui.events->IsPointerOverGameObject());
}

// Submit tells by its result whether something took it. The card has an image but no button and
// refuses, and the disabled button refuses without running its listener, so the counter stays at
// 1.
TEST_F(EventSystemTest, SubmitPressesAButtonAndReportsWhenNothingTakesIt) {
    EXPECT_TRUE(ui.events->Submit(button->GetSceneObject()));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(ui.events->Submit(*SceneObject::Find("Canvas/Card")));
    button->SetEnabled(false);
    EXPECT_FALSE(ui.events->Submit(button->GetSceneObject())) << "a disabled button takes nothing";
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(engine::EventSystem::Current(), ui.events);
}

// A menu scene run headlessly: a play button that hides a flag when clicked.
class UiScenarioTest : public testsupport::ScenarioTest {
protected:
    UiScenarioTest() {
        // The label's anchors stretch it over the whole play button, so a press on the label tests
        // the way up to its parent. The picture has an image but no button, and the flag lies
        // outside the canvas. The cube refers to its material by path without the file ending, and
        // a case below expects to read it back in that form.
        content.Write("Scenes/Menu.scene.json", R"({ "objects": [
          { "id": "flag", "name": "Flag" },
          { "id": "cube", "name": "Cube", "components": [ { "type": "MeshFilter", "primitive": "Cube" },
              { "type": "MeshRenderer", "materials": ["Materials/Red"], "shadowCastingMode": "Off" } ] },
          { "id": "events", "name": "EventSystem", "components": [ { "type": "EventSystem" } ] },
          { "id": "canvas", "name": "Canvas", "components": [
              { "type": "RectTransform" }, { "type": "Canvas", "referenceHeight": 720 }, { "type": "GraphicRaycaster" } ],
            "children": [
              { "id": "play", "name": "Play", "components": [
                  { "type": "RectTransform", "anchoredPosition": [300, -200], "sizeDelta": [160, 60] },
                  { "type": "Image", "color": "#2060FF" },
                  { "type": "Button", "onClick": [ { "call": "#flag/SceneObject.SetActive", "arg": false } ] } ],
                "children": [ { "id": "label", "name": "Label", "components": [
                  { "type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
                  { "type": "Text", "text": "Play" } ] } ] },
              { "id": "picture", "name": "Picture", "components": [ { "type": "RectTransform" }, { "type": "Image" } ] } ] } ] })");
        content.Write("Materials/Red.asset.json", R"({ "type": "Material", "color": [1, 0, 0] })");
    }
    // Puts the timeline into the scenario as raw JSON, so it must be a complete array. The result
    // is the run's exit code, and the text of a failure is in err.
    int Run(const std::string& timeline) {
        return RunScenario(R"({ "startScene": "Menu", "device": { "screen": [1280, 720] }, "timeline": )" + timeline + "}");
    }
};

// A click on something without a button ends the run with code 1, while a press on the same
// picture succeeds and merely has no effect. A press needs a target on an enabled canvas, so the
// flag is refused.
TEST_F(UiScenarioTest, ClickAndPressReachTheButton) {
    struct Case {
        const char* timeline;
        int code;
        const char* message;
    };
    // The first case also checks that the flag is active before the click. Without that, a flag
    // hidden from the start would pass.
    const std::vector<Case> cases = {
        {R"([{ "at": 0.4, "expect": { "active": "flag" } }, { "at": 0.5, "click": "play" },
             { "at": 0.6, "expect": { "active": "flag", "equals": false } }])",
         0, ""},
        {R"([{ "at": 0.5, "press": "label" }, { "at": 0.6, "expect": { "active": "flag", "equals": false } }])",
         0, ""},
        {R"([{ "at": 0.5, "press": "picture" }, { "at": 0.6, "expect": { "active": "flag" } }])", 0, ""},
        {R"([{ "at": 0.1, "expect": { "field": "cube/MeshRenderer.materials", "equals": ["Materials/Red"] } },
             { "at": 0.1, "expect": { "field": "play/RectTransform.anchoredPosition", "equals": [300, -200] } }])",
         0, ""},
        {R"([{ "at": 0.5, "click": "nothing" }])", 1, "there is nothing called 'nothing' to click"},
        {R"([{ "at": 0.5, "click": "picture" }])", 1,
         "'picture' has nothing that takes a click; give it an enabled Button"},
        {R"([{ "at": 0.5, "press": "flag" }])", 1, "'flag' is not on an enabled canvas"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeline);
        EXPECT_EQ(Run(c.timeline), c.code) << err;
        // Successful cases carry an empty message, which every text contains, so comparing it
        // would prove nothing.
        if (c.code != 0) {
            EXPECT_THAT(err, HasSubstr(c.message));
        }
    }
}

// A picture of another size than the scenario's screen (render --size) is drawn on a screen of
// that size; a touch written for the scenario's screen must still land on the same button of a
// canvas that scales with the screen.
TEST_F(UiScenarioTest, TouchesLandOnTheSameSpotWhenTheScreenIsAnotherSize) {
    class ScreenSize final : public engine::RunObserver {
    public:
        ScreenSize(int width, int height) : width_(width), height_(height) {}
        bool OnStarted(engine::Engine& engine, std::string&) override {
            // Changes the screen once the run has started, while the scenario itself still says
            // 1280 x 720.
            engine.GetModule<engine::DeviceModule>()->SetScreenSize(width_, height_);
            return true;
        }

    private:
        int width_, height_;
    };
    // The play button's centre on the 1280 x 720 screen the scenario is written for.
    const std::string tap = R"([{ "at": 0.5, "touch": { "finger": 0, "phase": "began", "position": [940, 160] } },
        { "at": 0.55, "touch": { "finger": 0, "phase": "ended", "position": [940, 160] } },
        { "at": 0.6, "expect": { "active": "flag", "equals": false } }])";
    // The button's centre is the screen's centre plus its offset: 640 + 300 = 940 and 360 - 200 =
    // 160. On the half-size screen it lies at 470, 80, and on the largest at 1410, 240. A touch
    // left at 940, 160 would miss the button on both.
    for (const auto& [width, height] : {std::pair{1280, 720}, std::pair{640, 360}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        ScreenSize screen(width, height);
        // The observer lives for one pass of the loop, so the option must be set anew before each
        // run.
        runOptions.observer = &screen;
        EXPECT_EQ(Run(tap), 0) << err;
    }
}

}  // namespace
