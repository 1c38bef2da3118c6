#include <gtest/gtest.h>

#include <filesystem>

#include "engine/assets/ResourceStore.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "gaze/LookTriggeredHighlight.h"
#include "localization/LocalizationSystem.h"
#include "story/Storyteller.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"

using Corvane::Brambleton::LookTriggeredHighlight;
using Corvane::Brambleton::Storyteller;
using engine::SceneObject;

namespace storytest {

// A story scene built in code over the bundled content (its table and voice-over clips).
class StorytellerTest : public testsupport::EngineTest {
protected:
    StorytellerTest() {
        engine.AddModule<engine::ResourcesModule>(std::filesystem::path(BRAMBLETON_SOURCE_DIR) / "content");
    }

    // Builds the driver with authored fields, as a scene file would, and wakes it.
    Storyteller& Make(const std::string& fields) {
        SceneObject& object = SceneObject::Create("Story");
        object.AddComponent<engine::AudioSource>();
        recorder = &object.AddComponent<testsupport::Recorder>();
        for (const char* name : {"Prev", "Next"}) {
            SceneObject& button = SceneObject::Create(name);
            button.AddComponent<engine::MeshRenderer>();
            button.AddComponent<LookTriggeredHighlight>().isHighlightEnabled = false;
        }
        return testsupport::AddAuthored<Storyteller>(object, "Corvane.Brambleton.Storyteller", engine::Json::parse(fields));
    }

    testsupport::Recorder* recorder = nullptr;
};

const char* kTwoEntries = R"({
  "audioSource": "#Story", "prevNavigationButton": "#Prev", "nextNavigationButton": "#Next", "hasPreviousScene": false,
  "audioEvents": [
    { "clipName": "S1_INTRO", "onClipStart": [ { "call": "#Story/Tests.Recorder.SetValue", "arg": 1 } ],
      "onClipTime": { "time": 0.5, "action": [ { "call": "#Story/Tests.Recorder.SetValue", "arg": 2 } ] },
      "onClipEnd": [ { "call": "#Story/Tests.Recorder.Ping" } ] },
    { "clipName": "S1_BIRD_" } ],
  "onSceneStart": [ { "EventToFire": [ { "call": "#Story/Tests.Recorder.SetValue", "arg": 9 } ] } ] })";

TEST_F(StorytellerTest, ResolvesClipsHidesButtonsAndFiresTheStartEventsOnTheFirstFrame) {
    Storyteller& story = Make(kTwoEntries);
    ASSERT_EQ(story.Clips().size(), 2u);
    EXPECT_EQ(story.Clips()[0]->Path(), "Audio/S1_INTRO_English");
    EXPECT_EQ(story.Clips()[1]->Path(), "Audio/S1_BIRD_English") << "a trailing underscore is not doubled";
    EXPECT_FALSE(SceneObject::Find("Next")) << "hidden on creation";
    EXPECT_EQ(recorder->lastValue, 0);
    Step();
    EXPECT_EQ(recorder->lastValue, 9);
}

TEST_F(StorytellerTest, AVoiceOverFiresStartThenTimedThenEndByAccumulatedTime) {
    Storyteller& story = Make(kTwoEntries);
    Step();
    story.PlayNextVoiceOver();
    EXPECT_EQ(recorder->lastValue, 1) << "the start hook runs inside the call";
    EXPECT_EQ(story.VoiceOverIndex(), 1);
    const float length = story.Clips()[0]->Length();
    int frames = 0;
    while (recorder->lastValue != 2 && frames < 600) {
        Step();
        ++frames;
    }
    EXPECT_NEAR(static_cast<float>(frames) / 60.0f, 0.5f, 2.0f / 60);
    while (recorder->pings == 0 && frames < 1200) {
        Step();
        ++frames;
    }
    EXPECT_EQ(recorder->pings, 1);
    EXPECT_NEAR(static_cast<float>(frames) / 60.0f, length, 2.0f / 60) << "the end hook follows the clip's length";
}

TEST_F(StorytellerTest, AMissingClipStopsTheNarrationAtItsEntry) {
    Storyteller& story = Make(R"({ "audioEvents": [ { "clipName": "NO_SUCH_CLIP" } ] })");
    Step();
    story.PlayNextVoiceOver();
    EXPECT_EQ(story.VoiceOverIndex(), 0);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "voice-over entry 'NO_SUCH_CLIP' has no clip"), 1);
    story.PlayNextVoiceOver();
    EXPECT_EQ(story.VoiceOverIndex(), 0);
}

TEST_F(StorytellerTest, ItalianClipsFollowTheLanguage) {
    Corvane::Utilities::Localization::LocalizationSystem::Instance()->SetLanguage("Italian");
    Storyteller& story = Make(kTwoEntries);
    EXPECT_EQ(story.Clips()[0]->Path(), "Audio/S1_INTRO_Italian");
}

TEST_F(StorytellerTest, NavigationButtonsShowAtOnceAndActivateAfterTheDelay) {
    Storyteller& story = Make(kTwoEntries);
    Step();
    story.EnableNavigationButtons(0);
    SceneObject* next = SceneObject::Find("Next");
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->GetComponent<LookTriggeredHighlight>()->IsHighlightEnabled()) << "not within the call";
    EXPECT_EQ(SceneObject::Find("Prev"), nullptr) << "no previous scene: stays hidden";
    Step();
    EXPECT_TRUE(next->GetComponent<LookTriggeredHighlight>()->IsHighlightEnabled());
    story.FadeToPreviousScene();  // no previous scene: nothing happens
    Step();
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0);
}

}  // namespace storytest
