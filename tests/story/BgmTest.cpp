/*
 * Checks the scene music by reading the volume and playing state of a real audio source while
 * scenes load around it. Each test writes a music scene with the fields it needs, loads it and
 * steps once, which creates the component; from then on time moves in frames of 1/60 s. The music
 * fades in when its scene starts and fades out when another scene is loaded on top, and playback
 * can also be asked for directly or after a delay. The component is reached through its static
 * scene instance, which the latest one takes over.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../engine/audio/AudioTestSupport.h"
#include "engine/assets/ResourceStore.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/scenes/SceneManager.h"
#include "engine/time/Time.h"
#include "story/Bgm.h"
#include "support/EngineFixture.h"
#include "support/TempContent.h"

namespace bgmtest {

// A scene "Music" holding a looping clip and its Bgm, and an empty scene
// "Overlay".
class BgmTest : public testsupport::EngineTest {
protected:
  BgmTest() {
    engine.AddModule<engine::AudioMixer>(
        engine::AudioMixer::Options{{}, false});
    // 48000 samples at 48000 Hz make a clip of 1 s; the scene loops it, so it does not run out
    // during a longer test.
    EXPECT_TRUE(audiotest::WriteSound(content.Root() / "Audio/Tune.wav",
                                      std::vector<float>(48000, 0.25f), 1,
                                      48000, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    content.Write("Scenes/Overlay.scene.json", R"({ "objects": [] })");
    engine.AddModule<engine::ResourcesModule>(content.Root());
    scenes = &engine.AddModule<engine::SceneManager>();
  }

  // The fields are pasted in after the last one of the component, so a non-empty string has to
  // begin with a comma.
  void WriteMusic(const std::string &bgmFields) {
    content.Write("Scenes/Music.scene.json", R"({ "objects": [
          { "id": "music", "name": "Music", "components": [
              { "type": "AudioSource", "clip": "Audio/Tune", "loop": true, "volume": 1 },
              { "type": "Bgm", "_source": "#music" )" +
                                                 bgmFields + R"( } ] } ] })");
  }
  // Loads the music scene and steps into the frame that creates it.
  Bgm &LoadMusic(const std::string &bgmFields = "",
                 engine::LoadSceneMode mode = engine::LoadSceneMode::Single) {
    // The scene file is rewritten on every call, so fields given for one load do not carry over to
    // the next.
    WriteMusic(bgmFields);
    scenes->LoadScene("Music", mode);
    Step();
    Bgm *bgm = Bgm::SceneInstance();
    EXPECT_NE(bgm, nullptr);
    return *bgm;
  }
  static engine::AudioSource &Source(Bgm &bgm) {
    return *bgm.GetSceneObject().GetComponent<engine::AudioSource>();
  }
  // Frames of 1/60 s in `seconds`, rounded.
  static int Frames(double seconds) {
    // Rounded because a product such as 0.1 * 60 may land just under a whole number, and cutting
    // it off would lose a frame.
    return static_cast<int>(std::lround(seconds * 60));
  }

  testsupport::TempContent content;
  engine::SceneManager *scenes = nullptr;
};

TEST_F(BgmTest, FadesInOverTheFadeTimeWhenTheSceneStarts) {
  Bgm &bgm = LoadMusic();
  engine::AudioSource &source = Source(bgm);
  EXPECT_TRUE(bgm.IsPlaying());
  EXPECT_FLOAT_EQ(source.Volume(), 0.0f) << "the fade starts from silence";
  // 6 of the 12 frames of a 0.2 s fade to 0.5, so 0.25. One frame is worth about 0.04, more than
  // the tolerance, so being a frame off would fail.
  Step(Frames(0.1));
  EXPECT_NEAR(source.Volume(), 0.25f, 0.01f);
  Step(Frames(0.1));
  EXPECT_NEAR(source.Volume(), 0.5f, 0.01f)
      << "the defaults reach 0.5 about 0.2 s after the start";
  Step(Frames(0.1));
  EXPECT_FLOAT_EQ(source.Volume(), 0.5f);
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning) +
                log.CountLevel(engine::LogLevel::Error),
            0);
}

TEST_F(BgmTest, OnlyAnAdditiveLoadOfAnotherSceneFadesOut) {
  struct Case {
    const char *name;
    const char *scene;
    engine::LoadSceneMode mode;
    bool fadesOut;
  };
  const std::vector<Case> cases = {
      {"another scene on top", "Overlay", engine::LoadSceneMode::Additive,
       true},
      {"a single-mode load is left to unload it", "Overlay",
       engine::LoadSceneMode::Single, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Bgm &bgm = LoadMusic();
    // The single-mode load destroys the source; the Ref then reads as absent where a plain
    // reference would dangle.
    engine::Ref<engine::AudioSource> source(&Source(bgm));
    // Well past the 0.2 s fade in, so the volume rests at 0.5 when the next scene comes.
    Step(Frames(0.5));
    scenes->LoadScene(c.scene, c.mode);
    Step();
    if (c.fadesOut) {
      EXPECT_NEAR(source->Volume(), 0.5f, 0.01f)
          << "the fade out starts from the playing volume";
      Step(Frames(0.1));
      EXPECT_NEAR(source->Volume(), 0.25f, 0.01f);
      // 0.25 s in all, past the end of the fade, so the volume is exactly 0.
      Step(Frames(0.15));
      EXPECT_FLOAT_EQ(source->Volume(), 0.0f);
      EXPECT_TRUE(source->IsPlaying()) << "faded out, not stopped";
    } else {
      EXPECT_TRUE(source.IsAbsent()) << "the music's scene is gone";
    }
  }
}

TEST_F(BgmTest, ItsOwnAdditiveLoadDoesNotFadeItOut) {
  // The component is present while its own scene finishes loading additively, and must not take
  // that for another scene on top.
  Bgm &bgm = LoadMusic("", engine::LoadSceneMode::Additive);
  Step(Frames(0.5));
  EXPECT_FLOAT_EQ(Source(bgm).Volume(), 0.5f);
}

TEST_F(BgmTest, PlayNowOrLaterStartsAtTheVolumeWithoutAFade) {
  Bgm &bgm = LoadMusic(R"(, "_startOnAwake": false, "_volume": 0.8)");
  engine::AudioSource &source = Source(bgm);
  Step(Frames(1));
  EXPECT_FALSE(bgm.IsPlaying()) << "silent until asked";
  bgm.Play(1.5f);
  // 1.5 s is 90 frames: still silent after 89, playing on the 90th.
  Step(Frames(1.5) - 1);
  EXPECT_FALSE(bgm.IsPlaying());
  Step();
  EXPECT_TRUE(bgm.IsPlaying());
  EXPECT_FLOAT_EQ(source.Volume(), 0.8f) << "no fade";
  bgm.Stop();
  EXPECT_FALSE(bgm.IsPlaying());
  // Called by name and without a delay, so it plays at once, with no step in between.
  bgm.GetSceneObject().SendMessage("Play");
  EXPECT_TRUE(bgm.IsPlaying());
  EXPECT_FLOAT_EQ(source.Volume(), 0.8f);
}

TEST_F(BgmTest, AScheduledPlayIsDroppedWithItsComponent) {
  Bgm &bgm = LoadMusic(R"(, "_startOnAwake": false)");
  engine::Ref<engine::AudioSource> source(&Source(bgm));
  bgm.Play(0.5f);
  // Only the component goes. The object and its source stay, so the source can still be asked
  // whether the delayed start, due after 30 frames, went off within the 60 stepped.
  engine::DestroyImmediate(&bgm);
  Step(Frames(1));
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0);
}

TEST_F(BgmTest, ASecondBgmWarnsAndTakesOverWhileBothPlay) {
  Bgm &first = LoadMusic();
  WriteMusic("");
  // The same scene is loaded a second time beside the first, so two components are alive together.
  scenes->LoadScene("Music", engine::LoadSceneMode::Additive);
  Step();
  Bgm *second = Bgm::SceneInstance();
  ASSERT_NE(second, &first);
  EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning), 1);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning, "Override of a Bgm component"),
            1);
  // Long enough for the first one's fade out and the second one's fade in to finish side by side.
  Step(Frames(0.5));
  EXPECT_TRUE(first.IsPlaying());
  EXPECT_TRUE(second->IsPlaying());
  EXPECT_FLOAT_EQ(Source(first).Volume(), 0.0f)
      << "the first heard a scene loaded on top";
  EXPECT_FLOAT_EQ(Source(*second).Volume(), 0.5f);
}

TEST_F(BgmTest, AFadeOfNoLengthJumpsToItsEnd) {
  Bgm &bgm = LoadMusic(R"(, "_fadeTime": 0)");
  // Already at full volume in the frame that creates it; a fade time of 0 must not leave the
  // volume at its silent start.
  EXPECT_FLOAT_EQ(Source(bgm).Volume(), 0.5f);
  scenes->LoadScene("Overlay", engine::LoadSceneMode::Additive);
  Step();
  EXPECT_FLOAT_EQ(Source(bgm).Volume(), 0.0f);
}

} // namespace bgmtest
