/*
 * Tests the characters' audio callbacks by recording which clips start and on which frame. The
 * fixture puts generated clips into the resource store under "Test/" and collects the engine's
 * "clip-played" trace events, so a test triggers a callback, steps the engine and then asks Played
 * for the starts. Most timing is done in steps of a sixteenth of a second, which turns pauses and
 * delays into frame counts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "characters/AudioCallbacks.h"
#include "engine/assets/ResourceStore.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Physics.h"
#include "engine/time/Time.h"
#include "engine/trace/Trace.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"
#include "support/TempContent.h"

using namespace Corvane::Brambleton;
using engine::AudioClip;
using engine::AudioSource;
using engine::SceneObject;

namespace audiocallbacktest {

// A power of two, so the step is exact in binary and sums of it do not drift: 48 steps are exactly
// 3 s.
constexpr double kSixteenth = 1.0 / 16;

class AudioCallbacksTest : public testsupport::EngineTest {
protected:
    AudioCallbacksTest() : trace(engine.AddModule<engine::TraceModule>()) {
        // The listener is attached in the constructor's body because it writes to `played`, which
        // is declared last and exists only once the member initialisation is over.
        trace.Listen([this](const engine::TraceEvent& e) {
            if (e.event == "clip-played") played.emplace_back(e.fields.value("clip", ""), e.frame);
        });
        engine.AddModule<engine::ResourcesModule>(content.Root());
        engine.AddModule<engine::AudioMixer>(engine::AudioMixer::Options{{}, false});
        for (const char* name : {"Fall", "Nino", "Rhythm", "Drums", "Thump"}) {
            // Nino gets two seconds' worth of samples, the length the bird test counts on. No test
            // measures the length of the others.
            const int frames = std::string(name) == "Nino" ? 2 * engine::AudioMixer::kSampleRate : 4410;
            engine::Resources::Current()->Add(
                std::string("Test/") + name,
                AudioClip::Create(name, frames, 1, engine::AudioMixer::kSampleRate));
        }
    }

    // Takes the bare name, "Drums", while Played expects the whole resource path, "Test/Drums", as
    // the trace event reports it.
    static AudioClip* Clip(const std::string& name) {
        return engine::Resources::Load<AudioClip>("Test/" + name);
    }
    // A character with an audio source and the callback of `type`, its clips by resource path.
    template <class T>
    T& Character(const char* type, const engine::Json& fields) {
        SceneObject& object = SceneObject::Create(type);
        // Added before the callback, so the source is already on the object when the callback
        // arrives.
        object.AddComponent<AudioSource>();
        return testsupport::AddAuthored<T>(object, std::string("Corvane.Brambleton.") + type, fields);
    }
    // The frames (counted by the engine) on which `clip` started.
    std::vector<std::int64_t> Played(const std::string& clip) const {
        std::vector<std::int64_t> frames;
        for (const auto& [name, frame] : played) {
            if (name == clip) frames.push_back(frame);
        }
        return frames;
    }
    void StepSixteenth(int frames = 1) { engine.RunFrames(frames, kSixteenth); }

    testsupport::TempContent content;
    engine::TraceModule& trace;
    std::vector<std::pair<std::string, std::int64_t>> played;
};

TEST_F(AudioCallbacksTest, QuickCallsOverlapAsOneShots) {
    auto& bear =
        Character<BearAudioCallback>("BearAudioCallback", {{"_fall", "Test/Fall"}, {"_volume", 0.5}});
    // Both calls come before a frame has run, and both must be traced as starts: the second may
    // neither replace the first nor be dropped.
    bear.PlayFall();
    bear.PlayFall();
    StepSixteenth();
    EXPECT_EQ(Played("Test/Fall").size(), 2u);
    EXPECT_TRUE(bear.GetComponent<AudioSource>()->IsPlaying());
    EXPECT_EQ(bear.Volume(), 0.5f);
}

TEST_F(AudioCallbacksTest, TheBirdSingsTwiceWithThePauseBetween) {
    auto& bird = Character<RedBirdAudioCallback>("RedBirdAudioCallback", {{"_ninoClip", "Test/Nino"}});
    StepSixteenth();
    bird.PlayNino();
    // 60 steps are 3.75 s, enough to include the second start, due 3 s after the first: (2 + 1) *
    // 16 = 48 frames.
    StepSixteenth(60);
    const std::vector<std::int64_t> frames = Played("Test/Nino");
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1] - frames[0], 48) << "a 2 s clip and 1 s of pause: the second at 3 s";
}

TEST_F(AudioCallbacksTest, TheRaccoonsRhythmGivesWayOnlyToTheDrumLoop) {
    auto& raccoon = Character<RaccoonAudioCallback>(
        "RaccoonAudioCallback", {{"_startRythm", "Test/Rhythm"}, {"_drumLoop", "Test/Drums"}});
    AudioSource& source = *raccoon.GetComponent<AudioSource>();
    raccoon.StartRythm();
    EXPECT_EQ(source.Clip(), Clip("Rhythm"));
    EXPECT_TRUE(source.Loop());
    raccoon.StartLoop(0);
    EXPECT_EQ(source.Clip(), Clip("Drums"));
    EXPECT_EQ(source.Volume(), 0.4f);
    // Asking for the rhythm again must not take the source back from the drums.
    raccoon.StartRythm();
    EXPECT_EQ(source.Clip(), Clip("Drums")) << "the drum loop plays on";
    StepSixteenth();
    raccoon.StartLoop(2);
    // Read before stepping, so the delay is counted from the frame of the request. The 40 steps
    // that follow are 2.5 s and leave room for the 2 s delay.
    const std::int64_t asked = engine::Time::FrameCount();
    StepSixteenth(40);
    const std::vector<std::int64_t> drums = Played("Test/Drums");
    // One start from StartLoop(0) and one from the delayed StartLoop(2).
    ASSERT_EQ(drums.size(), 2u);
    EXPECT_NEAR(static_cast<double>(drums[1] - asked), 32, 1) << "2 s later";
    raccoon.EndRythm();
    EXPECT_FALSE(source.IsPlaying());
    // The first StartRythm counts although the drums replaced it before a frame ran; the second
    // call added no start.
    EXPECT_EQ(Played("Test/Rhythm").size(), 1u);
}

TEST_F(AudioCallbacksTest, ContactsWithKinematicBodiesAreSilent) {
    engine.AddModule<engine::Physics>();
    std::string error;
    // The two halves of the scene differ in the kinematic body and in the clip, which tells them
    // apart in the trace. Both boxes have their top at y = 0 (centre -0.5, half height 0.5) and
    // both spheres start with their underside at 0.8, so the falls are alike.
    ASSERT_TRUE(testsupport::BuildSceneDocument(engine::Json::parse(R"({ "objects": [
        { "name": "Ground", "transform": { "position": [0, -0.5, 0] }, "components": [ { "type": "BoxCollider", "size": [4, 1, 4] } ] },
        { "name": "Paddle", "transform": { "position": [10, -0.5, 0] }, "components": [ { "type": "BoxCollider", "size": [4, 1, 4] },
          { "type": "Rigidbody", "isKinematic": true } ] },
        { "name": "Pot", "transform": { "position": [0, 1, 0] }, "components": [ { "type": "SphereCollider", "radius": 0.2 },
          { "type": "Rigidbody" }, { "type": "AudioSource" }, { "type": "Corvane.Brambleton.CollisionCallback", "_clip": "Test/Thump" } ] },
        { "name": "Drum", "transform": { "position": [10, 1, 0] }, "components": [ { "type": "SphereCollider", "radius": 0.2 },
          { "type": "Rigidbody" }, { "type": "AudioSource" }, { "type": "Corvane.Brambleton.CollisionCallback", "_clip": "Test/Fall" } ] } ] })"),
                                                error))
        << error;
    Step(90);
    // At least one, since a bounce may hit again. This also shows that 90 steps are enough for the
    // drum's equal fall, without which its zero would prove nothing.
    EXPECT_GE(Played("Test/Thump").size(), 1u) << "the pot hits the static ground";
    EXPECT_EQ(Played("Test/Fall").size(), 0u) << "the drum lands on a kinematic paddle";
}

}  // namespace audiocallbacktest
