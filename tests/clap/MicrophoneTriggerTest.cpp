#include <gtest/gtest.h>

#include <sndfile.h>

#include "clap/MicrophoneTrigger.h"
#include "engine/audio/AudioTestSupport.h"
#include "engine/audio/Microphone.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/time/Time.h"
#include "support/EngineFixture.h"
#include "support/TempContent.h"

using engine::Microphone;
using engine::MicrophoneModule;
using engine::SceneObject;

namespace {

constexpr int kTriggerTestRate = 22000;

// A trigger on a microphone that hears "mic.wav" at the trigger's own rate, so the recording
// holds the file's samples exactly. Recording starts at time 0, so at 60 frames per second
// frame f scans the samples floor((f - 1) x 22000 / 60) up to floor(f x 22000 / 60).
class MicrophoneTriggerTest : public testsupport::EngineTest {
protected:
    MicrophoneTriggerTest() : microphones(engine.AddModule<MicrophoneModule>(content.Root())) {
        trigger = &SceneObject::Create("Mic").AddComponent<MicrophoneTrigger>();
        trigger->StateChanged += [this](bool recording) { states.push_back(recording); };
        trigger->Trigger += [this] { ++triggers; };
    }
    // The trigger reports its last stop while it is torn down: before the lists it writes to go.
    ~MicrophoneTriggerTest() override {
        if (SceneObject* object = SceneObject::Find("Mic")) engine::World::Current().DestroyImmediate(object);
    }

    // Gives the device a file of `seconds` of silence with `values` at given sample indices.
    void Hear(const std::vector<std::pair<int, float>>& values, int seconds = 2) {
        std::vector<float> samples(static_cast<std::size_t>(seconds * kTriggerTestRate), 0.0f);
        for (const auto& [index, value] : values) samples[static_cast<std::size_t>(index)] = value;
        ASSERT_TRUE(audiotest::WriteSound(content.Root() / "mic.wav", samples, 1, kTriggerTestRate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
        std::string error;
        ASSERT_TRUE(microphones.AddDevice("Mic", "mic.wav", false, error)) << error;
    }
    void Subscribe() {
        trigger->OnClapCount += [this](int count) { counts.push_back(count); };
    }

    testsupport::TempContent content;
    MicrophoneModule& microphones;
    MicrophoneTrigger* trigger = nullptr;
    std::vector<bool> states;
    std::vector<int> counts;
    int triggers = 0;
};

TEST_F(MicrophoneTriggerTest, AFrameTriggersOnceAtTheFirstSampleAtOrAboveTheThreshold) {
    Hear({{10, 0.9f}, {20, 0.95f}, {30, 1.0f},  // frame 1: three loud samples
          {400, 0.8f},                          // frame 2: exactly the threshold
          {800, -0.95f},                        // frame 3: a negative peak
          {1200, 0.79f}});                      // frame 4: just below
    Subscribe();
    trigger->Rec();
    EXPECT_EQ(trigger->CurrentDevice(), std::optional<std::string>("Mic")) << "the first device is chosen";
    EXPECT_TRUE(trigger->IsRecording());
    EXPECT_EQ(states, std::vector<bool>{true});

    struct Case {
        int frame;
        int triggers;  // after that frame
    };
    for (const Case& c : std::vector<Case>{{1, 1}, {2, 2}, {3, 2}, {4, 2}, {30, 2}}) {
        while (engine::Time::FrameCount() < c.frame) Step();
        EXPECT_EQ(triggers, c.triggers) << "after frame " << c.frame;
    }
    EXPECT_EQ(counts, (std::vector<int>{1, 2}));
    EXPECT_EQ(trigger->ClapCount(), 2);
}

TEST_F(MicrophoneTriggerTest, ReadsAcrossTheEndOfTheLoopingBuffer) {
    // At 0.017 s a frame, frame 59 spans the end of the one-second buffer: it scans clip samples
    // 21692..21999 and then 0..65. The loud sample lands at clip position 10.
    Hear({{kTriggerTestRate + 10, 0.9f}});
    Subscribe();
    trigger->Rec();
    engine.RunFrames(58, 0.017);
    EXPECT_EQ(triggers, 0);
    engine.RunFrames(1, 0.017);
    EXPECT_EQ(triggers, 1);
    engine.RunFrames(60, 0.017);
    EXPECT_EQ(counts, std::vector<int>{1}) << "the wrapped sample is scanned once";
}

TEST_F(MicrophoneTriggerTest, TheCountGrowsOnlyWithASubscriberAndStopResetsIt) {
    Hear({{10, 0.9f}, {400, 0.9f}, {800, 0.9f}});
    trigger->Rec();
    Step(2);
    EXPECT_EQ(triggers, 2);
    EXPECT_EQ(trigger->ClapCount(), 0) << "no count subscriber: the count stays";
    Subscribe();
    Step();
    EXPECT_EQ(counts, std::vector<int>{1});

    trigger->Stop();
    EXPECT_FALSE(trigger->IsRecording());
    EXPECT_EQ(trigger->ClapCount(), 0);
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
}

TEST_F(MicrophoneTriggerTest, RecWhileRecordingDoesNothingAndStopWhileIdleStillReports) {
    Hear({});
    trigger->Stop();
    EXPECT_EQ(states, std::vector<bool>{false});
    trigger->Rec();
    engine::AudioClip* buffer = Microphone::GetClip("Mic");
    Step(3);
    trigger->Rec();
    EXPECT_EQ(Microphone::GetClip("Mic"), buffer) << "the recording was not started over";
    EXPECT_EQ(states, (std::vector<bool>{false, true}));
}

TEST_F(MicrophoneTriggerTest, FollowsARecordingAnotherListenerStartedWithoutLosingSamples) {
    // Sample 10 sounds before Rec; 1500 (frame 5) after it; 3700 is the first sample of frame 11,
    // the first frame of the buffer the other listener starts at the end of frame 10.
    Hear({{10, 0.9f}, {1500, 0.9f}, {3700, 0.9f}, {kTriggerTestRate + 3000, 0.9f}});
    Subscribe();
    ASSERT_NE(Microphone::Start("Mic", true, 1, kTriggerTestRate), nullptr);
    Step(2);
    trigger->Rec();
    EXPECT_TRUE(states.empty()) << "the device already records";
    Step(8);
    EXPECT_EQ(counts, std::vector<int>{1}) << "only what sounded since Rec is scanned";

    ASSERT_NE(Microphone::Start("Mic", true, 1, kTriggerTestRate), nullptr);
    Step();
    EXPECT_EQ(counts, (std::vector<int>{1, 2})) << "the new buffer is scanned from its first sample";
    Step(60);
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
}

TEST_F(MicrophoneTriggerTest, DestroyingItStopsTheRecording) {
    Hear({});
    trigger->Rec();
    Step();
    engine::World::Current().DestroyImmediate(&trigger->GetSceneObject());
    EXPECT_FALSE(Microphone::IsRecording("Mic"));
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
}

TEST(MicrophoneTriggerWithoutMicrophoneTest, RecordsNothingAndWarnsOfNothing) {
    engine::LogCapture log;
    std::vector<bool> states;  // outlives the engine: the trigger reports its stop at teardown
    engine::Engine engine;
    engine.AddModule<MicrophoneModule>();
    auto& trigger = SceneObject::Create("Mic").AddComponent<MicrophoneTrigger>();
    trigger.StateChanged += [&](bool recording) { states.push_back(recording); };
    trigger.Rec();
    engine.RunFrames(30);
    trigger.Stop();
    EXPECT_FALSE(trigger.CurrentDevice().has_value());
    EXPECT_FALSE(trigger.IsRecording());
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning) + log.CountLevel(engine::LogLevel::Error), 0);
}

}  // namespace
