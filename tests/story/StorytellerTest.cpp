/*
 * Checks the driver of a story scene: clip choice, narration hooks, navigation buttons and the
 * change of scene behind a fade. The first fixture builds the driver in code over the real content
 * and reads the effect of its hooks from a Recorder on the same object. The second builds a fader
 * and a driver from a scene document, with two empty scenes as destinations. Its table test calls
 * a case's action between frames and counts frames until a destination is active, so the expected
 * counts depend on the fixed step of 1/60 s.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/assets/ResourceStore.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "gaze/LookTriggeredHighlight.h"
#include "engine/scenes/SceneManager.h"
#include "engine/ui/Image.h"
#include "localization/LocalizationSystem.h"
#include "story/SceneFade.h"
#include "story/Storyteller.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"
#include "support/TempContent.h"

using Corvane::Brambleton::LookTriggeredHighlight;
using Corvane::Brambleton::SceneFade;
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
        // The names Story, Prev and Next are what the "#" references in the authored fields look
        // up, so these objects must exist before the driver is added at the end.
        SceneObject& object = SceneObject::Create("Story");
        object.AddComponent<engine::AudioSource>();
        recorder = &object.AddComponent<testsupport::Recorder>();
        for (const char* name : {"Prev", "Next"}) {
            SceneObject& button = SceneObject::Create(name);
            button.AddComponent<engine::MeshRenderer>();
            // Starts switched off so that a test can see the driver switch it on.
            button.AddComponent<LookTriggeredHighlight>().isHighlightEnabled = false;
        }
        return testsupport::AddAuthored<Storyteller>(object, "Corvane.Brambleton.Storyteller", engine::Json::parse(fields));
    }

    testsupport::Recorder* recorder = nullptr;
};

// The hooks leave different traces in the recorder: 1 at clip start, 2 after 0.5 s, a ping at clip
// end and 9 from the scene's start events. The last clip name ends in an underscore to test how
// the language suffix is joined.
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
    // The path is the clip name, an underscore and the language, so S1_INTRO becomes
    // S1_INTRO_English.
    EXPECT_EQ(story.Clips()[0]->Path(), "Audio/S1_INTRO_English");
    EXPECT_EQ(story.Clips()[1]->Path(), "Audio/S1_BIRD_English") << "a trailing underscore is not doubled";
    EXPECT_FALSE(SceneObject::Find("Next")) << "hidden on creation";
    // Still 0 here: waking the driver does not fire the start events, the first frame does.
    EXPECT_EQ(recorder->lastValue, 0);
    Step();
    EXPECT_EQ(recorder->lastValue, 9);
}

TEST_F(StorytellerTest, AVoiceOverFiresStartThenTimedThenEndByAccumulatedTime) {
    Storyteller& story = Make(kTwoEntries);
    // Lets the start events write their 9 first, so that they cannot overwrite the values the clip
    // hooks write later.
    Step();
    story.PlayNextVoiceOver();
    EXPECT_EQ(recorder->lastValue, 1) << "the start hook runs inside the call";
    // The index has already moved past the entry now playing, which is entry 0.
    EXPECT_EQ(story.VoiceOverIndex(), 1);
    const float length = story.Clips()[0]->Length();
    int frames = 0;
    // The limit of 600 frames, 10 s, ends the loop if the timed hook never fires.
    while (recorder->lastValue != 2 && frames < 600) {
        Step();
        ++frames;
    }
    // 0.5 s is 30 frames, and two frames either way are accepted.
    EXPECT_NEAR(static_cast<float>(frames) / 60.0f, 0.5f, 2.0f / 60);
    // The counter runs on from the first loop, so it measures the whole time since the clip
    // started.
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
    // A second call meets the same entry again and does not skip past it.
    story.PlayNextVoiceOver();
    EXPECT_EQ(story.VoiceOverIndex(), 0);
}

TEST_F(StorytellerTest, ItalianClipsFollowTheLanguage) {
    // The language is set before the driver is built because the clips are already resolved when
    // Make returns.
    Corvane::Utilities::Localization::LocalizationSystem::Instance()->SetLanguage("Italian");
    Storyteller& story = Make(kTwoEntries);
    EXPECT_EQ(story.Clips()[0]->Path(), "Audio/S1_INTRO_Italian");
}

TEST_F(StorytellerTest, NavigationButtonsShowAtOnceAndActivateAfterTheDelay) {
    Storyteller& story = Make(kTwoEntries);
    Step();
    story.EnableNavigationButtons(0);
    // Find gave nothing for this button while it was hidden, so a result here shows that the call
    // made it visible.
    SceneObject* next = SceneObject::Find("Next");
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->GetComponent<LookTriggeredHighlight>()->IsHighlightEnabled()) << "not within the call";
    EXPECT_EQ(SceneObject::Find("Prev"), nullptr) << "no previous scene: stays hidden";
    Step();
    // Even a delay of 0 takes effect in the next frame, not inside the call.
    EXPECT_TRUE(next->GetComponent<LookTriggeredHighlight>()->IsHighlightEnabled());
    story.FadeToPreviousScene();  // no previous scene: nothing happens
    Step();
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0);
}

// A story scene with only its fader and driver, moving to one of two empty scenes.
class SceneChangeTest : public testsupport::EngineTest {
protected:
    SceneChangeTest() {
        for (const char* name : {"Next", "Prev"})
            content.Write(std::string("Scenes/") + name + ".scene.json", R"({ "objects": [] })");
        engine.AddModule<engine::ResourcesModule>(content.Root());
        scenes = &engine.AddModule<engine::SceneManager>();
        std::string error;
        // The "#fader" object carries both the image and the fade, so the one id serves as the
        // fade's image and as the driver's fader. EXPECT is used because gtest's ASSERT macros
        // cannot be used in a constructor.
        EXPECT_TRUE(testsupport::BuildSceneDocument(engine::Json::parse(R"({ "objects": [
          { "id": "fader", "name": "Fader", "components": [
              { "type": "Image", "color": [0, 0, 0, 1] },
              { "type": "Corvane.Brambleton.SceneFade", "fadeImage": "#fader", "fadeTime": 3 } ] },
          { "id": "story", "name": "Story", "components": [
              { "type": "Corvane.Brambleton.Storyteller", "sceneFader": "#fader",
                "prevSceneName": "Prev", "nextSceneName": "Next" } ] } ] })"),
                                                       error))
            << error;
        story = engine::FindObjectOfType<Storyteller>();
        fade = engine::FindObjectOfType<SceneFade>();
        image = engine::FindObjectOfType<engine::Image>();
    }

    testsupport::TempContent content;
    engine::SceneManager* scenes = nullptr;
    engine::Ref<Storyteller> story;
    engine::Ref<SceneFade> fade;
    engine::Ref<engine::Image> image;
};

struct SceneChangeCase {
    const char* name;
    // Called between frames, with the number of frames stepped since the first request (made
    // before frame 1), while the story scene is still there.
    void (*act)(int frame, Storyteller& story, SceneFade& fade);
    const char* loaded;
    int frames;  // the frame whose step 3 loads it
};

// An uninterrupted 3 s fade at 60 frames per second has its scene loaded in frame 183: the fade's
// float timer and the asynchronous load add their frames to the 180, exactly as before any
// interruption was handled.
const SceneChangeCase kSceneChanges[] = {
    {"OneRequest", [](int frame, Storyteller& s, SceneFade&) { if (frame == 0) s.FadeToNextScene(); }, "Next", 183},
    {"NextThenPreviousAFrameLater",
     [](int frame, Storyteller& s, SceneFade&) {
         if (frame == 0) s.FadeToNextScene();
         // The later request changes the destination without restarting the fade: the scene still
         // loads in frame 183, not 184.
         if (frame == 1) s.FadeToPreviousScene();
     },
     "Prev", 183},
    {"ActivatedEveryFrame", [](int, Storyteller& s, SceneFade&) { s.FadeToNextScene(); }, "Next", 183},
    {"PreviousOnceTheLoadIsUnderWay",
     [](int frame, Storyteller& s, SceneFade&) {
         if (frame == 0) s.FadeToNextScene();
         // Too late to change anything: Next still loads one frame later, in frame 183.
         if (frame == 182) s.FadeToPreviousScene();  // the load was asked for in frame 182
     },
     "Next", 183},
    // Stopped after 1 s: the change fades again from transparent, from step 7 of frame 61 on.
    {"SetAlphaToZeroDuringTheFade",
     [](int frame, Storyteller& s, SceneFade& f) {
         if (frame == 0) s.FadeToNextScene();
         // The 60 frames already faded are lost. The new fade and its load take 182 more, which
         // gives 242.
         if (frame == 60) f.SetAlphaTo(0);
     },
     "Next", 242},
    // Another 1 s fade to transparent takes the fader over; it runs to its end and the change
    // fades to black after it.
    {"AnotherFadeTakesTheFaderOver",
     [](int frame, Storyteller& s, SceneFade& f) {
         if (frame == 0) s.FadeToNextScene();
         // 60 frames before the takeover, 60 for the 1 s fade to transparent and 183 for a whole
         // new change add up to 303.
         if (frame == 60) f.FadeToTransparent(1.0f);
     },
     "Next", 303},
};

// TEST_P needs a fixture that also supplies GetParam, so the scene fixture is joined with gtest's
// parameter interface.
class SceneChangeTable : public SceneChangeTest, public testing::WithParamInterface<SceneChangeCase> {};

TEST_P(SceneChangeTable, LoadsTheLatestDestinationOnlyBehindACompletedFadeToBlack) {
    const SceneChangeCase& test = GetParam();
    // The image is authored opaque. Starting from 0 makes the alpha check at the end prove that a
    // fade really ran.
    fade->SetAlphaTo(0);
    int frame = 0;
    float lastAlpha = 0;
    while (scenes->GetActiveScene().Name() != "Next" && scenes->GetActiveScene().Name() != "Prev" && frame < 600) {
        test.act(frame, *story, *fade);
        // Read after the action and before the step, because the step that changes the scene can
        // take the image with it. After the loop this is the alpha just before the change.
        lastAlpha = image->Color().a;
        Step();
        ++frame;
    }
    EXPECT_EQ(scenes->GetActiveScene().Name(), test.loaded);
    // The count goes up after the step, so it equals the number of the frame that loaded the
    // scene, counted from 1.
    EXPECT_EQ(frame, test.frames);
    EXPECT_GT(lastAlpha, 0.99f) << "the screen was black when the scene changed";
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0);
}

// The case names become part of the test names, where gtest accepts only letters, digits and
// underscores, and they must be unique.
std::string SceneChangeName(const testing::TestParamInfo<SceneChangeCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Requests, SceneChangeTable, testing::ValuesIn(kSceneChanges), SceneChangeName);

}  // namespace storytest
