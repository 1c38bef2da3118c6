/*
 * Checks how the clap scene is completed: by enough reported claps, or by a fallback timer.
 * ClapEventsManager listens to the microphone trigger's count callback; completion pings a
 * recorder through the authored hook, stores a settings key, shows both navigation buttons and
 * then lets them respond to gaze. The stored key later decides whether the first-visit action
 * runs. Subscribing starts both the listening and the timer, so the completion tests call it
 * before any clap or wait.
 */
#include <gtest/gtest.h>

#include "clap/ClapEventsManager.h"
#include "clap/MicrophoneTrigger.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/settings/Settings.h"
#include "gaze/LookTriggeredHighlight.h"
#include "engine/render/MeshRenderer.h"
#include "story/Storyteller.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"

using Corvane::Brambleton::ClapEventsManager;
using Corvane::Brambleton::LookTriggeredHighlight;
using Corvane::Brambleton::Storyteller;
using engine::SceneObject;

namespace {

constexpr const char* kKey = "firstTimeClapScene";

// The clap scene's pieces: a trigger whose count callback the test raises by hand, a story
// driver with both navigation buttons, and the manager whose hooks ping recorders.
class ClapEventsManagerTest : public testsupport::EngineTest {
protected:
    ClapEventsManagerTest() {
        // The settings are shared static state, so a key left by an earlier test would make a
        // first visit look like a later one.
        engine::Settings::DeleteAll();
        trigger = &SceneObject::Create("Mic").AddComponent<MicrophoneTrigger>();
        for (const char* name : {"Prev", "Next"}) {
            SceneObject& button = SceneObject::Create(name);
            button.AddComponent<engine::MeshRenderer>();
            buttons.push_back(&button.AddComponent<LookTriggeredHighlight>());
            // Starts off, so a true reading later means the code under test switched it on.
            buttons.back()->isHighlightEnabled = false;
        }
        SceneObject& object = SceneObject::Create("Clap");
        completed = &testsupport::AddRecorder(object, "completed");
        // This recorder gets an object of its own because a hook names its target by object and
        // component type, and Clap already carries the recorder for completion.
        firstTime = &testsupport::AddRecorder(SceneObject::Create("FirstTime"), "first");
        story = &testsupport::AddAuthored<Storyteller>(
            object, "Corvane.Brambleton.Storyteller",
            engine::Json::parse(R"({ "prevNavigationButton": "#Prev", "nextNavigationButton": "#Next" })"));
        manager = &testsupport::AddAuthored<ClapEventsManager>(object, "Corvane.Brambleton.ClapEventsManager", engine::Json::parse(R"({
            "microphone": "#Mic", "storyteller": "#Clap",
            "callbackOnClapCountAchieved": [ { "call": "#Clap/Tests.Recorder.Ping" } ],
            "firstTimeClapSceneAction": [ { "call": "#FirstTime/Tests.Recorder.Ping" } ] })"));
        Step();
    }

    bool ButtonsShown() const {
        return buttons[0]->GetSceneObject().ActiveSelf() && buttons[1]->GetSceneObject().ActiveSelf();
    }
    bool ButtonsLive() const { return buttons[0]->isHighlightEnabled && buttons[1]->isHighlightEnabled; }
    // The count is the running total, not an increment, so Clap(3) alone can complete the scene.
    void Clap(int count) { trigger->OnClapCount(count); }

    MicrophoneTrigger* trigger = nullptr;
    std::vector<LookTriggeredHighlight*> buttons;
    Storyteller* story = nullptr;
    ClapEventsManager* manager = nullptr;
    testsupport::Recorder* completed = nullptr;
    testsupport::Recorder* firstTime = nullptr;
};

TEST_F(ClapEventsManagerTest, TheThirdClapCompletesTheSceneAndLaterClapsChangeNothing) {
    EXPECT_FALSE(ButtonsShown());
    manager->SubscribeClapEvent();
    Clap(1);
    Clap(2);
    EXPECT_EQ(completed->pings, 0);
    EXPECT_FALSE(engine::Settings::HasKey(kKey));
    Clap(3);
    EXPECT_EQ(completed->pings, 1);
    EXPECT_EQ(engine::Settings::GetInt(kKey), 1);
    EXPECT_TRUE(ButtonsShown());
    Step();
    EXPECT_TRUE(ButtonsLive()) << "enabled with no delay";
    EXPECT_FALSE(static_cast<bool>(trigger->OnClapCount)) << "unsubscribed";
    Clap(4);
    EXPECT_EQ(completed->pings, 1);
}

TEST_F(ClapEventsManagerTest, TheFallbackCompletesAfterItsDelayAndAgainAfterClaps) {
    manager->SubscribeClapEvent();
    // The two waits end at 9.9 s and 10.1 s, on either side of the ten-second delay.
    engine.RunSeconds(9.9);
    EXPECT_EQ(completed->pings, 0);
    engine.RunSeconds(0.2);
    EXPECT_EQ(completed->pings, 1) << "no clap: the fallback completes the scene";
    EXPECT_EQ(engine::Settings::GetInt(kKey), 1);
    EXPECT_TRUE(ButtonsShown());

    // Claps at 4 s complete it, and the fallback still fires at 10 s.
    manager->SubscribeClapEvent();
    // The timer runs from the new subscription, so 4 s and 6.1 s reach 10.1 s. A count of 2 after
    // the claps also shows that subscribing a second time does not make one report complete the
    // scene twice.
    engine.RunSeconds(4);
    Clap(3);
    EXPECT_EQ(completed->pings, 2);
    engine.RunSeconds(6.1);
    EXPECT_EQ(completed->pings, 3);
}

TEST_F(ClapEventsManagerTest, ACountOfZeroOrLessCompletesOnTheFirstReport) {
    std::string error;
    ASSERT_TRUE(testsupport::SetFields(*manager, engine::Json::parse(R"({ "clapCountToCompleteScene": 0 })"), error));
    manager->SubscribeClapEvent();
    // A report of 0 already meets a target of 0, with no clap heard.
    Clap(0);
    EXPECT_EQ(completed->pings, 1);
}

TEST_F(ClapEventsManagerTest, TheFirstTimeCheckRunsTheActionOnlyOnAFirstVisit) {
    manager->FirstTimeClapSceneCallback(2);
    EXPECT_EQ(firstTime->pings, 1);
    EXPECT_FALSE(ButtonsShown());

    // The same value a completed scene stores, written by hand so the next call sees a returning
    // visitor.
    engine::Settings::SetInt(kKey, 1);
    manager->FirstTimeClapSceneCallback(2);
    EXPECT_EQ(firstTime->pings, 1) << "a later visit skips the action";
    EXPECT_TRUE(ButtonsShown());
    // The buttons show at once, but gaze waits for the 2 s passed in: still off at 1.9 s, on by
    // 2.1 s.
    engine.RunSeconds(1.9);
    EXPECT_FALSE(ButtonsLive());
    engine.RunSeconds(0.2);
    EXPECT_TRUE(ButtonsLive()) << "gaze activation after the given delay";
}

}  // namespace
