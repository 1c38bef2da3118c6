/*
 * Plays simulated touches against the two-finger swipe gate, and separately toggles the credits
 * panel. A gesture is a list of frames, each a list of touch events; the fixture queues one
 * frame's events, steps the engine once and moves on, so frame boundaries decide which touches the
 * popup sees together. A listener on the popup counts passes, and the swipe tests compare that
 * count, and in places the log, with what the gesture should give. The credits test builds its own
 * small UI tree and reads the scroll position back after each toggle.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/input/InputModule.h"
#include "engine/ui/ScrollRect.h"
#include "shell/CreditsUI.h"
#include "shell/SafetyPopup.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"
#include "engine/ui/UiScene.h"

using Corvane::Brambleton::CreditsUI;
using Corvane::Brambleton::SafetyPopup;
using engine::InputEvent;
using engine::Vector2;

namespace safetypopuptest {

// The frames of one gesture: the events pushed before each frame.
using Frames = std::vector<std::vector<InputEvent>>;

// Two fingers from (x0, y0) and (x0 + 200, y0), moved by (dx, dy) and lifted in one frame.
Frames TwoFingerSwipe(Vector2 move, Vector2 start = {300, 600}) {
    // Both fingers get the same displacement, so they stay 200 px apart and always agree on
    // direction; gestures where they disagree are written out by hand below.
    const Vector2 second = start + Vector2(200, 0);
    // Down is negative y: a move of (0, -100) from y 600 puts both fingers at 600, 550, 500, and
    // lifts them at 500. The empty last frame gives the popup one step with no touches before
    // another gesture follows.
    return {{InputEvent::TouchBegin(1, start), InputEvent::TouchBegin(2, second)},
            {InputEvent::TouchMove(1, start + move * 0.5f), InputEvent::TouchMove(2, second + move * 0.5f)},
            {InputEvent::TouchMove(1, start + move), InputEvent::TouchMove(2, second + move)},
            {InputEvent::TouchEnd(1, start + move), InputEvent::TouchEnd(2, second + move)},
            {}};
}

class SafetyPopupTest : public testsupport::EngineTest {
protected:
    // No fields are authored, so the swipe tests run on the component's defaults; the gate is then
    // armed by hand, since an unarmed popup ignores touches.
    SafetyPopupTest() {
        engine::SceneObject& object = engine::SceneObject::Create("Safety");
        popup = &testsupport::AddAuthored<SafetyPopup>(object, "Corvane.Brambleton.SafetyPopup", engine::Json::object());
        popup->onDoubleFingerSwipeDown.AddListener([this] { ++passes; });
        popup->RecordingSwipes = true;
    }
    // Events go in before the step, so everything in one inner list arrives in the same frame.
    // Splitting two lifts over two lists is what makes a finger leave early.
    void Play(const Frames& frames) {
        for (const auto& events : frames) {
            for (const InputEvent& event : events) input.Push(event);
            Step();
        }
    }

    // A member initialiser, so the input module exists before the constructor body creates the
    // popup.
    engine::InputModule& input = engine.AddModule<engine::InputModule>();
    SafetyPopup* popup = nullptr;
    // Counts over the whole life of the fixture; a test that plays several gestures has to reset
    // it between them.
    int passes = 0;
};

struct GestureCase {
    const char* name;
    Frames frames;
    int passes;
};

TEST_F(SafetyPopupTest, OnlyTwoFingersMovingDownTogetherPass) {
    const Vector2 a{300, 600};
    const Vector2 b{500, 600};
    // Both limits are strict. From y 600, a move of 17.5 px ends at 582.5, which a float holds
    // exactly, and does not pass, while 17.6 px does. Likewise (100, -100) is as much sideways as
    // down and fails. Several cases go straight from begin to end without a move, so the popup has
    // to take the final position from the end event.
    const std::vector<GestureCase> cases = {
        {"two fingers down 100 px", TwoFingerSwipe({0, -100}), 1},
        {"down 17.6 px is past the threshold", TwoFingerSwipe({0, -17.6f}), 1},
        {"down exactly 17.5 px is not", TwoFingerSwipe({0, -17.5f}), 0},
        {"upward", TwoFingerSwipe({0, 100}), 0},
        {"more sideways than down", TwoFingerSwipe({120, -100}), 0},
        {"down at 45 degrees is not more down than sideways", TwoFingerSwipe({100, -100}), 0},
        {"one finger",
         {{InputEvent::TouchBegin(1, a)}, {InputEvent::TouchMove(1, a - Vector2(0, 100))},
          {InputEvent::TouchEnd(1, a - Vector2(0, 100))}, {}},
         0},
        {"three fingers",
         {{InputEvent::TouchBegin(1, a), InputEvent::TouchBegin(2, b), InputEvent::TouchBegin(3, b + Vector2(200, 0))},
          {InputEvent::TouchEnd(1, a - Vector2(0, 100)), InputEvent::TouchEnd(2, b - Vector2(0, 100)),
           InputEvent::TouchEnd(3, b + Vector2(200, -100))},
          {}},
         0},
        {"one finger down, the other up",
         {{InputEvent::TouchBegin(1, a), InputEvent::TouchBegin(2, b)},
          {InputEvent::TouchEnd(1, a - Vector2(0, 100)), InputEvent::TouchEnd(2, b + Vector2(0, 100))},
          {}},
         0},
        {"first finger lifted a frame early: one touch left when the second ends",
         {{InputEvent::TouchBegin(1, a), InputEvent::TouchBegin(2, b)},
          {InputEvent::TouchEnd(1, a - Vector2(0, 100))},
          {InputEvent::TouchEnd(2, b - Vector2(0, 100))},
          {}},
         0},
        {"second finger lifted a frame early: the first's position is still its start",
         {{InputEvent::TouchBegin(1, a), InputEvent::TouchBegin(2, b)},
          {InputEvent::TouchEnd(2, b - Vector2(0, 100))},
          {InputEvent::TouchEnd(1, a - Vector2(0, 100))},
          {}},
         0},
    };
    // One popup plays all the cases in turn, so touch state left behind by one gesture would show
    // up as a wrong count in the next.
    for (const GestureCase& c : cases) {
        SCOPED_TRACE(c.name);
        passes = 0;
        Play(c.frames);
        EXPECT_EQ(passes, c.passes);
    }
}

TEST_F(SafetyPopupTest, LogsTheSwipeAndPassesOnceForTheSameTouches) {
    // The small sideways part makes x differ between the two ends: finger one goes from (300, 600)
    // to (310, 500). In the logged line the pair after StartPos is where the finger lifted and the
    // pair after EndPos is where it touched down.
    Play(TwoFingerSwipe({10, -100}));
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Info, "BEGIN"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Info, "END"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Info, "Dito1 - StartPos: (310, 500) EndPos: (300, 600)"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Info, "Dito2 - StartPos: (510, 500) EndPos: (500, 600)"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Info, "AE"), 1);
}

TEST_F(SafetyPopupTest, UnarmedGateIgnoresTouches) {
    // Disarmed after the constructor armed it. The missing BEGIN line shows that the gesture is
    // not even started, rather than tracked and then rejected.
    popup->RecordingSwipes = false;
    Play(TwoFingerSwipe({0, -100}));
    EXPECT_EQ(passes, 0);
    EXPECT_EQ(log.Count(engine::LogLevel::Info, "BEGIN"), 0);
}

TEST_F(SafetyPopupTest, WithoutOnlyOnReleaseItPassesOnTheFirstMoveThatQualifies) {
    // The popup now judges the swipe while the fingers are still down, so the distances below are
    // compared with the 17.5 px threshold on each move: 10 px falls short, 30 px is past it.
    popup->SetDetectSwipeOnlyOnRelease(false);
    const Vector2 a{300, 600};
    const Vector2 b{500, 600};
    input.Push(InputEvent::TouchBegin(1, a));
    input.Push(InputEvent::TouchBegin(2, b));
    Step();
    input.Push(InputEvent::TouchMove(1, a - Vector2(0, 10)));
    input.Push(InputEvent::TouchMove(2, b - Vector2(0, 10)));
    Step();
    EXPECT_EQ(passes, 0) << "10 px is not past the threshold";
    input.Push(InputEvent::TouchMove(1, a - Vector2(0, 30)));
    input.Push(InputEvent::TouchMove(2, b - Vector2(0, 30)));
    Step();
    EXPECT_EQ(passes, 1) << "passes during the swipe, on the move that takes both past it";
    // Moving on to 60 px, still past the threshold, would count a second pass if the popup kept
    // the starting points after the first.
    input.Push(InputEvent::TouchMove(1, a - Vector2(0, 60)));
    input.Push(InputEvent::TouchMove(2, b - Vector2(0, 60)));
    Step();
    input.Push(InputEvent::TouchEnd(1, a - Vector2(0, 60)));
    input.Push(InputEvent::TouchEnd(2, b - Vector2(0, 60)));
    Step(2);
    EXPECT_EQ(passes, 1) << "the starts were zeroed, so the same touches never pass again";
}

class CreditsUITest : public testsupport::EngineTest {};

TEST_F(CreditsUITest, DisclaimerStartsAtTheTopAndCreditsKeepTheirScroll) {
    uitest::UiScene ui(engine);
    engine::SceneObject& panel = uitest::UiScene::Element("Credits", *ui.canvasObject, {0, 0}, {400, 300});
    // The content is 2000 px high in a 300 px panel, which leaves 1700 px to scroll. Without that
    // overflow a normalized position would have nothing to act on.
    engine::SceneObject& content = uitest::UiScene::Element("Content", panel, {0, 0}, {400, 2000});
    engine::SceneObject& credits = uitest::UiScene::Element("CreditsText", content, {0, 0}, {400, 2000});
    engine::SceneObject& disclaimer = uitest::UiScene::Element("Disclaimer", content, {0, 0}, {400, 2000});
    engine::ScrollRect& scroll = panel.AddComponent<engine::ScrollRect>();
    scroll.SetContent(content.GetComponent<engine::RectTransform>());
    scroll.SetMovementType(engine::ScrollMovementType::Clamped);
    CreditsUI& creditsUi = testsupport::AddAuthored<CreditsUI>(
        panel, "Corvane.Brambleton.CreditsUI",
        {{"disclaimerGO", "#Disclaimer"}, {"creditsTextGO", "#CreditsText"}, {"scrollRect", "#Credits"}});
    // Sets the state the first toggle starts from: credits shown, disclaimer hidden.
    disclaimer.SetActive(false);

    // 1 is the top and 0 the bottom, so 0.25 is well down the text and a jump to the top is plain
    // to see.
    scroll.SetVerticalNormalizedPosition(0.25f);
    creditsUi.ToggleDisclaimer();
    EXPECT_TRUE(disclaimer.ActiveSelf());
    EXPECT_FALSE(credits.ActiveSelf());
    EXPECT_NEAR(scroll.VerticalNormalizedPosition(), 1.0f, 1e-4f) << "the disclaimer starts at its top";

    // Any value other than 1 would do here: if the way back also reset the scroll, it would read
    // 1.
    scroll.SetVerticalNormalizedPosition(0.5f);
    creditsUi.ToggleDisclaimer();
    EXPECT_FALSE(disclaimer.ActiveSelf());
    EXPECT_TRUE(credits.ActiveSelf());
    EXPECT_NEAR(scroll.VerticalNormalizedPosition(), 0.5f, 1e-4f) << "going back keeps the scroll position";
}

}  // namespace safetypopuptest
