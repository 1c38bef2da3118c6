/*
 * Runs popups and delayed actions through a live engine, frame by frame, and checks what they
 * raise and when. Make builds a closed popup with an opening and a closing fade, and its listeners
 * write each event into heard, so a test can compare the order of events as well as the state of
 * the panel group. The delay tests use a fixture with one action that pings a recorder. Step
 * counts are the clock here: thirty frames make half a second, twice the length of a fade.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/World.h"
#include "engine/ui/PanelGroup.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"
#include "toolkit/tweens/TweenAlpha.h"
#include "toolkit/tweens/TweenSequencer.h"
#include "toolkit/ui/DelayAction.h"
#include "toolkit/ui/SequencerPopupController.h"

using namespace Corvane::Utilities;
using engine::SceneObject;

namespace popuptest {

// A popup that fades its panel group in and out over a quarter second, each by a sequencer.
struct Popup {
    // These pointers own nothing and must not be followed once a test has destroyed the object;
    // heard stays valid.
    SceneObject* object = nullptr;
    engine::PanelGroup* group = nullptr;
    UI::SequencerPopupController* controller = nullptr;
    std::vector<std::string> heard;
};

class PopupTest : public testsupport::EngineTest {
protected:
    PopupTest() { Step(); }

    Popup& Make(const std::string& name) {
        // Held by pointer so that its address survives the growth of popups when a test makes a
        // second one; the listeners below keep that address.
        auto popup = std::make_unique<Popup>();
        popup->object = &SceneObject::Create(name);
        popup->group = &popup->object->AddComponent<engine::PanelGroup>();
        // Starts in the closed state, so visibility and input seen later come from the controller
        // and its fades.
        popup->group->SetAlpha(0);
        popup->group->SetInteractable(false);
        popup->group->SetBlocksRaycasts(false);
        auto& fade = popup->object->AddComponent<Tweens::TweenAlpha>();
        fade.SetEnabled(false);
        fade.duration = 0.25f;
        fade.from = 0;
        fade.to = 1;
        auto& opener = SceneObject::Create(name + "Open").AddComponent<Tweens::TweenSequencer>();
        auto& closer = SceneObject::Create(name + "Close").AddComponent<Tweens::TweenSequencer>();
        // The fade out is a tween of its own: a forward run shows every tween at its start first.
        auto& fadeOut = popup->object->AddComponent<Tweens::TweenAlpha>();
        fadeOut.SetEnabled(false);
        fadeOut.duration = 0.25f;
        fadeOut.from = 1;
        fadeOut.to = 0;
        // Each sequencer gets one step holding one tween: the opener plays 0 to 1, the closer 1 to
        // 0.
        for (auto [sequencer, tween] : {std::pair{&opener, &fade}, std::pair{&closer, &fadeOut}}) {
            Tweens::TweenSequencer::StepConfig step;
            Tweens::TweenSequencer::TweenPlayConfig config;
            config.tween = tween;
            step.tweenConfigs.push_back(config);
            sequencer->Steps().push_back(step);
        }
        // The sequencers are referenced by object name, "Popup" giving "#PopupOpen" and
        // "#PopupClose", so each popup in a test needs a name of its own.
        popup->controller = &testsupport::AddAuthored<UI::SequencerPopupController>(
            *popup->object, "Corvane.Utilities.UI.SequencerPopupController",
            engine::Json{{"openSequencer", {{"sequencer", "#" + name + "Open"}}},
                         {"closeSequencer", {{"sequencer", "#" + name + "Close"}}}});
        Popup* p = popup.get();
        // Each event gets one listener here, which is why a Count() of 1 in the tests below means
        // that only this one is left.
        auto note = [p](const char* what) { return [p, what] { p->heard.emplace_back(what); }; };
        p->controller->WillOpen += note("will open");
        p->controller->Opened += note("opened");
        p->controller->WillClose += note("will close");
        p->controller->Closed += note("closed");
        p->controller->ButtonClickedSoundNeeded += note("click");
        popups.push_back(std::move(popup));
        return *p;
    }
    std::vector<std::unique_ptr<Popup>> popups;
};

TEST_F(PopupTest, OpeningTakesInputOnlyOnceTheOpenSequenceHasPlayed) {
    Popup& popup = Make("Popup");
    popup.controller->Open();
    EXPECT_EQ(popup.heard, std::vector<std::string>{"will open"});
    EXPECT_FALSE(popup.controller->IsOpen());
    EXPECT_TRUE(popup.group->BlocksRaycasts()) << "blocks input behind it while it opens";
    EXPECT_FALSE(popup.group->Interactable());
    // 10 of the fade's 15 frames: partly visible, not yet open.
    Step(10);
    EXPECT_FALSE(popup.controller->IsOpen());
    EXPECT_GT(popup.group->Alpha(), 0.0f);
    Step(20);
    EXPECT_TRUE(popup.controller->IsOpen());
    EXPECT_EQ(popup.heard, (std::vector<std::string>{"will open", "opened"}));
    EXPECT_FLOAT_EQ(popup.group->Alpha(), 1.0f);
    popup.controller->Open();
    EXPECT_EQ(popup.heard.size(), 2u) << "Open while open is ignored";
}

TEST_F(PopupTest, ClosingRaisesAtOnceAndTheClosedStateComesAfterTheSequence) {
    Popup& popup = Make("Popup");
    popup.controller->Open();
    Step(30);
    popup.heard.clear();
    popup.controller->OnCloseButtonPressed();
    EXPECT_EQ(popup.heard, (std::vector<std::string>{"click", "will close"}));
    EXPECT_FALSE(popup.controller->IsOpen());
    EXPECT_FLOAT_EQ(popup.group->Alpha(), 1.0f) << "fully visible as it starts closing";
    Step(30);
    EXPECT_EQ(popup.heard.back(), "closed");
    EXPECT_FLOAT_EQ(popup.group->Alpha(), 0.0f);
    EXPECT_FALSE(popup.group->BlocksRaycasts());
    // Had this call started another closing, "will close" would now stand last.
    popup.controller->Close();
    EXPECT_EQ(popup.heard.back(), "closed") << "Close while closed is ignored";
}

TEST_F(PopupTest, ASecondOpenDuringTheAnimationStillOpensOnce) {
    Popup& popup = Make("Popup");
    popup.controller->Open();
    // A third of the fade; the 40 frames after the second call leave time for a repeated fade to
    // finish and be counted.
    Step(5);
    popup.controller->Open();
    Step(40);
    EXPECT_EQ(std::count(popup.heard.begin(), popup.heard.end(), "opened"), 1);
}

TEST_F(PopupTest, AChildTakesTheInputAndHandsItBackOnceOpened) {
    Popup& parent = Make("Parent");
    Popup& child = Make("Child");
    parent.controller->Open();
    Step(30);
    parent.controller->OpenChildPopup(child.controller);
    EXPECT_FALSE(parent.group->Interactable()) << "stops taking input at once";
    EXPECT_FLOAT_EQ(parent.group->Alpha(), 1.0f) << "and keeps its alpha";
    Step(30);
    EXPECT_TRUE(child.controller->IsOpen());
    EXPECT_TRUE(parent.group->Interactable()) << "fully open again once the child has opened";
    parent.controller->CloseChildPopup(child.controller);
    Step(30);
    EXPECT_FALSE(child.controller->IsOpen());
    EXPECT_TRUE(parent.controller->IsOpen());
    EXPECT_EQ(child.controller->Opened.Count(), 1) << "the one-shot listeners are gone";
    EXPECT_EQ(child.controller->Closed.Count(), 1);
}

TEST_F(PopupTest, AParentDestroyedBeforeItsChildOpensIsNotCalled) {
    Popup& parent = Make("Parent");
    Popup& child = Make("Child");
    parent.controller->OpenChildPopup(child.controller);
    // The child is still opening, as no frame has run since the call; from here on nothing of the
    // parent may be read.
    engine::DestroyImmediate(parent.object);
    Step(30);
    EXPECT_TRUE(child.controller->IsOpen());
    EXPECT_EQ(child.controller->Opened.Count(), 1);
}

TEST_F(PopupTest, APopupWithoutASequencerSaysSoAndStaysOpening) {
    SceneObject& object = SceneObject::Create("Bare");
    object.AddComponent<engine::PanelGroup>().SetInteractable(false);
    // Added without authored fields, so no sequencer is set and nothing can report the opening as
    // finished.
    auto& controller = object.AddComponent<UI::SequencerPopupController>();
    controller.Open();
    Step(30);
    EXPECT_FALSE(controller.IsOpen());
    EXPECT_TRUE(log.Contains("no open sequencer on 'Bare'"));
}

// One action with a half-second interval whose event calls Ping on a recorder on the same object;
// pings counts the runs that got through, checks how often the condition was asked.
class DelayActionTest : public testsupport::EngineTest {
protected:
    DelayActionTest() {
        Step();
        SceneObject& object = SceneObject::Create("Delay");
        recorder = &object.AddComponent<testsupport::Recorder>();
        action = &testsupport::AddAuthored<UI::DelayAction>(
            object, "Corvane.Utilities.UI.DelayAction",
            engine::Json{{"timeInterval", 0.5}, {"actionEvent", {{{"call", "#Delay/Tests.Recorder.Ping"}}}}});
    }
    void Listen(bool veto) {
        action->ActionConditionCheck().AddListener([this, veto](Wrapper<bool>* holder) {
            ++checks;
            // Without a veto the holder keeps the value it came with, which lets the action run.
            if (veto) holder->SetValue(false);
        });
    }
    UI::DelayAction* action = nullptr;
    testsupport::Recorder* recorder = nullptr;
    int checks = 0;
};

TEST_F(DelayActionTest, RunsAfterItsIntervalAndRestartsOnASecondRun) {
    Listen(false);
    action->Run();
    Step(29);
    // One frame before the first run would fire. If the wait were not restarted, a ping would come
    // on the next frame, inside the 29 that follow.
    action->Run();
    Step(29);
    EXPECT_EQ(recorder->pings, 0) << "the second run waits its whole interval again";
    Step(1);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(recorder->pings, 1);
    Step(60);
    EXPECT_EQ(recorder->pings, 1);
}

TEST_F(DelayActionTest, CancelStopsTheWait) {
    action->Run();
    Step(10);
    action->CancelRun();
    Step(60);
    EXPECT_EQ(recorder->pings, 0);
}

TEST_F(DelayActionTest, AVetoHoldsBackThisRunAndTheLaterOnes) {
    Listen(true);
    action->Run();
    Step(31);
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(recorder->pings, 0);
    // With no listener left, the false written by the first check is what still blocks the next
    // run.
    action->ActionConditionCheck().RemoveAllListeners();
    action->Run();
    Step(31);
    EXPECT_EQ(recorder->pings, 0) << "the holder is never reset";
    action->ActionConditionCheck().AddListener([](Wrapper<bool>* holder) { holder->SetValue(true); });
    action->Run();
    Step(31);
    EXPECT_EQ(recorder->pings, 1) << "until a listener sets it back";
}

}  // namespace popuptest
