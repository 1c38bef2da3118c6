/*
 * Checks microphones that hear a sound file, or silence when the file name is empty, with engine
 * frames of 1/60 s deciding how far a recording has been written. A typical test adds a device,
 * starts a recording, steps the engine and compares the clip with the tone, or with the tone
 * converted to the recording's rate. A device moves through its file from the moment it gets it,
 * whether or not anything records, so the number of frames stepped before Start decides which file
 * sample lands first in the clip.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/AudioTestSupport.h"
#include "engine/audio/Microphone.h"
#include "support/EngineFixture.h"
#include "support/TempContent.h"

using engine::AudioClip;
using engine::LogLevel;
using engine::Microphone;
using engine::MicrophoneModule;

namespace {

// Copies count samples starting at from. GetData takes the count before the offset, the reverse of
// the order here.
std::vector<float> ClipData(const AudioClip& clip, int from, int count) {
    std::vector<float> out(static_cast<std::size_t>(count));
    clip.GetData(out.data(), count, from);
    return out;
}

// An engine with a microphone module whose relative files live in a temporary folder
// holding "Mic/tone.wav": three seconds of a 440 Hz tone at 16 kHz.
class MicrophoneTest : public testsupport::EngineTest {
protected:
    static constexpr int kToneRate = 16000;

    // Members are initialised in the order they are declared, so content must stay above
    // microphones, which takes its root folder. The tone file is written last, which is early
    // enough because the tests add their devices after this constructor.
    MicrophoneTest()
        : tone(audiotest::Sine(3 * kToneRate, 440.0, kToneRate, 0.8f)),
          microphones(engine.AddModule<MicrophoneModule>(content.Root())) {
        // Float samples come back from the file exactly as written. An integer format would round
        // them and break the exact comparisons below.
        audiotest::WriteSound(content.Root() / "Mic/tone.wav", tone, 1, kToneRate,
                              SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    }

    // An empty file name makes a device that hears silence. A failing ASSERT returns from this
    // helper, not from the test that called it.
    void AddDevice(const std::string& name, const std::string& file) {
        std::string error;
        ASSERT_TRUE(microphones.AddDevice(name, file, false, error)) << error;
    }

    testsupport::TempContent content;
    std::vector<float> tone;
    MicrophoneModule& microphones;
};

// Uses no fixture, because the fixture would add the module itself. Without a module, Start
// returns null and logs nothing; with a module but no device, it returns null and warns once.
TEST(MicrophoneWithoutDevicesTest, NoModuleMeansNoDevicesAndNoRecording) {
    engine::LogCapture log;
    engine::Engine engine;
    EXPECT_TRUE(Microphone::Devices().empty());
    EXPECT_EQ(Microphone::Start("", true, 1, 22000), nullptr);
    EXPECT_FALSE(Microphone::IsRecording(""));
    EXPECT_EQ(Microphone::GetPosition(""), 0);
    EXPECT_EQ(log.CountLevel(LogLevel::Warning), 0);

    engine.AddModule<MicrophoneModule>();
    EXPECT_EQ(Microphone::Start("", true, 1, 22000), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Warning, "No microphone is connected, so recording cannot start"), 1);
}

TEST_F(MicrophoneTest, TheWritePositionFollowsTheClockAndWraps) {
    AddDevice("Mic", "");
    AddDevice("Other", "");
    EXPECT_EQ(Microphone::Devices(), (std::vector<std::string>{"Mic", "Other"}));
    // The empty name selects the first device added, as the checks on "Mic" and "Other" below
    // show.
    AudioClip* clip = Microphone::Start("", true, 1, 8000);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Samples(), 8000);
    EXPECT_EQ(clip->Channels(), 1);
    EXPECT_EQ(clip->Frequency(), 8000);
    EXPECT_TRUE(Microphone::IsRecording("Mic"));
    EXPECT_FALSE(Microphone::IsRecording("Other"));
    EXPECT_EQ(Microphone::GetPosition(""), 0);
    EXPECT_EQ(Microphone::GetClip("Mic"), clip);
    EXPECT_EQ(Microphone::GetClip("Other"), nullptr);

    // The position is the total time times the rate, rounded down, modulo the clip's 8000 samples.
    // Frame 59 gives 59 * 8000 / 60 = 7866, frame 60 gives 8000 and wraps to 0, and frame 75 gives
    // 10000 and so 2000. Rounding frame by frame would drift: 30 frames of 133 make 3990, not
    // 4000.
    struct Case {
        int frame;  // the engine frame after which the position is read
        int position;
    };
    const std::vector<Case> cases = {{1, 133}, {2, 266},  {30, 4000}, {59, 7866},
                                     {60, 0},  {61, 133}, {75, 2000}};
    int frame = 0;
    for (const Case& c : cases) {
        // Step takes a number of frames to advance, so the frames already run are subtracted.
        Step(c.frame - frame);
        frame = c.frame;
        EXPECT_EQ(Microphone::GetPosition("Mic"), c.position) << "after frame " << c.frame;
    }
    Microphone::End("Mic");
    EXPECT_FALSE(Microphone::IsRecording("Mic"));
    EXPECT_EQ(Microphone::GetPosition("Mic"), 0);
    EXPECT_EQ(Microphone::GetClip("Mic"), nullptr);
}

TEST_F(MicrophoneTest, ARecordingThatDoesNotLoopEndsWhenItsClipIsFull) {
    AddDevice("Mic", "Mic/tone.wav");
    AudioClip* clip = Microphone::Start("Mic", false, 1, kToneRate);
    // 59 frames write 59 * 16000 / 60 = 15733 samples, just short of full; the sixtieth frame
    // completes the 16000 and ends the recording.
    Step(59);
    EXPECT_TRUE(Microphone::IsRecording("Mic"));
    EXPECT_EQ(Microphone::GetPosition("Mic"), 15733);
    Step();
    EXPECT_FALSE(Microphone::IsRecording("Mic"));
    EXPECT_EQ(Microphone::GetPosition("Mic"), 0);
    // Half a second more must leave the finished clip as it is, although the device still has two
    // seconds of tone to play.
    Step(30);
    EXPECT_EQ(ClipData(*clip, 0, kToneRate), std::vector<float>(tone.begin(), tone.begin() + kToneRate));
}

TEST_F(MicrophoneTest, TheStartUpCheckOpensTheMicrophoneAtOneHertz) {
    AddDevice("Mic", "Mic/tone.wav");
    AudioClip* once = Microphone::Start("", false, 1, 1);
    ASSERT_NE(once, nullptr);
    EXPECT_EQ(once->Samples(), 1);
    EXPECT_EQ(once->Frequency(), 1);
    EXPECT_TRUE(Microphone::IsRecording(""));
    Microphone::End("");
    EXPECT_FALSE(Microphone::IsRecording(""));

    // Recording on at 1 Hz: one sample a second, through the several conversion passes
    // 16 kHz -> 1 Hz takes.
    AudioClip* slow = Microphone::Start("", true, 3, 1);
    ASSERT_NE(slow, nullptr);
    // 150 frames are 2.5 s, so two samples are complete and the third slot of the clip is still
    // unwritten.
    Step(150);
    EXPECT_EQ(Microphone::GetPosition(""), 2);
    for (float sample : ClipData(*slow, 0, 3))
        EXPECT_TRUE(std::isfinite(sample));
    EXPECT_EQ(log.CountLevel(LogLevel::Warning), 0);
}

TEST_F(MicrophoneTest, TheClipHoldsTheFileSampleExactlyAtAnyRate) {
    // One device for each rate lets the four recordings run side by side over the same frames.
    for (int rate : {kToneRate, 8000, 22050, 1000}) {
        SCOPED_TRACE(rate);
        AddDevice("Mic" + std::to_string(rate), "Mic/tone.wav");
    }
    Step(3);  // the devices have heard 0.05 s of their file when the recordings start
    struct Recording {
        int rate;
        AudioClip* clip;
    };
    std::vector<Recording> recordings;
    for (int rate : {kToneRate, 8000, 22050, 1000}) {
        recordings.push_back({rate, Microphone::Start("Mic" + std::to_string(rate), true, 2, rate)});
    }
    Step(60);
    for (const Recording& r : recordings) {
        SCOPED_TRACE(r.rate);
        // The whole tone is converted and then cut at the join. A conversion begun at the join
        // would start its filter on different input and could not match exactly.
        const std::vector<float> heard = audiotest::Converted(tone, kToneRate, r.rate);
        // Three frames of 1/60 s are 1/20 s: 800 samples at 16000 Hz, and 1102 at 22050 Hz, where
        // the half sample is dropped.
        const int joined = r.rate / 20;  // 0.05 s into the file
        const int written = Microphone::GetPosition("Mic" + std::to_string(r.rate));
        // Sixty frames are one second, so the count equals the rate, and the two-second clip has
        // not wrapped.
        EXPECT_EQ(written, r.rate);
        EXPECT_EQ(ClipData(*r.clip, 0, written),
                  std::vector<float>(heard.begin() + joined, heard.begin() + joined + written));
    }
}

TEST_F(MicrophoneTest, ANewFeedStartsWithTheNextSampleWritten) {
    AddDevice("Mic", "");
    AudioClip* clip = Microphone::Start("Mic", true, 2, kToneRate);
    Step(10);
    // Ten frames give 10 * 16000 / 60 = 2666 samples of silence. After twenty more the position is
    // 8000, so 5334 samples must match the tone from its first sample, not from its sample 2666.
    const int switched = Microphone::GetPosition("Mic");
    std::string error;
    ASSERT_TRUE(microphones.SetFeed("Mic", "Mic/tone.wav", false, error)) << error;
    Step(20);
    const int now = Microphone::GetPosition("Mic");
    EXPECT_EQ(ClipData(*clip, 0, switched), std::vector<float>(static_cast<std::size_t>(switched), 0.0f));
    EXPECT_EQ(ClipData(*clip, switched, now - switched),
              std::vector<float>(tone.begin(), tone.begin() + (now - switched)));

    struct Case {
        const char* device;
        const char* file;
        const char* message;
    };
    // A refused feed returns false and puts the reason in error; an unknown device name is
    // answered with the names that do exist.
    const std::vector<Case> cases = {
        {"Desk", "Mic/tone.wav", "there is no microphone called 'Desk'; the scenario's device lists 'Mic'"},
        {"Mic", "Mic/none.wav", "cannot hear 'Mic/none.wav': the file cannot be opened"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(microphones.SetFeed(c.device, c.file, false, error));
        EXPECT_EQ(error, c.message);
    }
}

// A scenario switches feeds back and forth; the file is decoded and converted once, so every
// switch to it must still hear it whole from its first sample, and a file rewritten on disk
// meanwhile must be heard as it is now.
TEST_F(MicrophoneTest, AFileHeardAgainSoundsTheSameAndARewrittenOneIsReadAgain) {
    AddDevice("Mic", "Mic/tone.wav");
    AudioClip* clip = Microphone::Start("Mic", true, 2, 8000);
    // Switches the feed, notes the write position and checks what the next six frames add, which
    // is 6 * 8000 / 60 = 800 samples. The five calls in this test write 4000 of the clip's 16000
    // samples, so the position never wraps and the difference stays a true count.
    const auto hearsFromItsStart = [&](const std::string& file, const std::vector<float>& converted) {
        std::string error;
        ASSERT_TRUE(microphones.SetFeed("Mic", file, false, error)) << error;
        const int from = Microphone::GetPosition("Mic");
        Step(6);
        const int count = Microphone::GetPosition("Mic") - from;
        ASSERT_LE(static_cast<std::size_t>(count), converted.size());
        EXPECT_EQ(ClipData(*clip, from, count),
                  std::vector<float>(converted.begin(), converted.begin() + count));
    };
    const std::vector<float> heard = audiotest::Converted(tone, kToneRate, 8000);
    const std::vector<float> silence(heard.size(), 0.0f);
    // The last two entries name the same file, so setting the feed a device already has must also
    // start it over.
    for (const char* file : {"Mic/tone.wav", "", "Mic/tone.wav", "Mic/tone.wav"}) {
        SCOPED_TRACE(file);
        hearsFromItsStart(file, *file != '\0' ? heard : silence);
    }
    // The new sound differs in pitch, loudness and length, so samples kept from the earlier
    // decoding could not pass for it.
    const std::vector<float> other = audiotest::Sine(kToneRate, 1000.0, kToneRate, 0.5f);
    ASSERT_TRUE(audiotest::WriteSound(content.Root() / "Mic/tone.wav", other, 1, kToneRate,
                                      SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    hearsFromItsStart("Mic/tone.wav", audiotest::Converted(other, kToneRate, 8000));
    EXPECT_EQ(log.CountLevel(LogLevel::Warning), 0);
}

TEST_F(MicrophoneTest, AStereoFileIsHeardAsTheAverageOfItsChannels) {
    audiotest::WriteSound(content.Root() / "Mic/stereo.wav", {0.5f, 0.25f, -1.0f, 0.0f}, 2, 8000,
                          SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    AddDevice("Mic", "Mic/stereo.wav");
    AudioClip* clip = Microphone::Start("Mic", true, 1, 8000);
    Step();
    // The interleaved pairs average to (0.5 + 0.25) / 2 = 0.375 and (-1 + 0) / 2 = -0.5. The file
    // is then over, so the third sample is silence.
    EXPECT_EQ(ClipData(*clip, 0, 3), (std::vector<float>{0.375f, -0.5f, 0.0f}));
}

TEST_F(MicrophoneTest, AFrameLongerThanTheBufferKeepsItsLastSecond) {
    AddDevice("Mic", "Mic/tone.wav");
    AudioClip* clip = Microphone::Start("Mic", true, 1, kToneRate);
    // A single frame of 2.5 s produces 40000 samples for a clip of 16000, which leaves the
    // position at 40000 mod 16000 = 8000.
    engine.Step(2.5);
    EXPECT_EQ(Microphone::GetPosition("Mic"), kToneRate / 2);
    // Absolute sample w of the recording sits at w mod 16000; the last 16000 of 40000 stay.
    for (int w = 24000; w < 40000; ++w) {
        // The assertion stops at the first mismatch, where an expectation could report thousands.
        ASSERT_EQ(ClipData(*clip, w % kToneRate, 1)[0], tone[static_cast<std::size_t>(w)]) << w;
    }
}

TEST_F(MicrophoneTest, RestartingFreesThePreviousClipAndEndingKeepsIt) {
    AddDevice("Mic", "Mic/tone.wav");
    // The Ref shows whether the clip still exists: starting again on the same device destroys the
    // earlier clip, while End leaves the clip to whoever holds it.
    engine::Ref<AudioClip> first = Microphone::Start("Mic", true, 1, 8000);
    Step();
    engine::Ref<AudioClip> second = Microphone::Start("Mic", true, 1, 8000);
    EXPECT_TRUE(first.IsAbsent());
    ASSERT_FALSE(second.IsAbsent());
    // The new recording counts from 0 although the device itself carries on through its file.
    EXPECT_EQ(Microphone::GetPosition("Mic"), 0);
    Step();
    Microphone::End("Mic");
    ASSERT_FALSE(second.IsAbsent());
    // It started 1/60 s into the file: samples 133 onwards, 133 of them.
    const std::vector<float> heard = audiotest::Converted(tone, kToneRate, 8000);
    EXPECT_EQ(ClipData(*second, 0, 133), std::vector<float>(heard.begin() + 133, heard.begin() + 266));
}

TEST_F(MicrophoneTest, OutOfRangeRequestsAreRefusedWithAWarning) {
    AddDevice("Mic", "");
    struct Case {
        const char* device;
        int seconds;
        int frequency;
        const char* message;
    };
    // The values sit at or beyond the limits. In the fifth case each value is allowed, but 3600 *
    // 48000 = 172800000 samples are too many for one clip.
    const std::vector<Case> cases = {
        {"Mic", 0, 22000, "Microphone.Start needs a length of 1 to 3600 seconds, got 0"},
        {"Mic", 3601, 22000, "Microphone.Start needs a length of 1 to 3600 seconds, got 3601"},
        {"Mic", 1, 0, "Microphone.Start needs a frequency of 1 to 384000 Hz, got 0"},
        {"Mic", 1, 500000, "Microphone.Start needs a frequency of 1 to 384000 Hz, got 500000"},
        {"Mic", 3600, 48000, "more than a clip holds; record fewer seconds or at a lower frequency"},
        {"Desk", 1, 22000, "There is no microphone called 'Desk'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Cleared for each case, so the count of 1 below belongs to this request alone.
        log.Clear();
        EXPECT_EQ(Microphone::Start(c.device, true, c.seconds, c.frequency), nullptr);
        EXPECT_EQ(log.Count(LogLevel::Warning, c.message), 1);
        EXPECT_FALSE(Microphone::IsRecording("Mic"));
    }
}

}  // namespace
