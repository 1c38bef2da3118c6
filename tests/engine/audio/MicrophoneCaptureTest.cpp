/*
 * Drives recording from a capture device whose queue of samples is filled by hand, so what a clip
 * receives depends on delivered sound and not on elapsed time. The fixture and the device share
 * one State: Deliver appends to its queue, the next Step lets the module read from it, and the
 * assertions then look at the write position and the clip. Samples delivered but not yet stepped
 * have not reached the clip, and closing the device discards them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>

#include "engine/audio/AudioTestSupport.h"
#include "engine/audio/Microphone.h"
#include "support/EngineFixture.h"

using engine::LogLevel;
using engine::Microphone;
using engine::MicrophoneModule;

namespace {

// A live device whose "sound card" the test fills by hand.
struct FakeCapture final : engine::CaptureSource {
    struct State {
        int frequency = 48000;
        bool fails = false;
        bool open = false;
        int opens = 0;
        std::deque<float> pending;
    };
    // The module takes the device itself by unique_ptr, so the shared State is what lets a test
    // steer and inspect it afterwards.
    explicit FakeCapture(std::shared_ptr<State> s) : state(std::move(s)) {}
    bool Open(std::string& error) override {
        if (state->fails) {
            error = "the device is busy";
            return false;
        }
        state->open = true;
        ++state->opens;
        return true;
    }
    void Close() override {
        state->open = false;
        // Sound left unread is dropped here, so a later recording cannot begin with the tail of an
        // earlier one.
        state->pending.clear();
    }
    int Frequency() const override { return state->frequency; }
    // Hands over what is queued, at most max samples, and returns how many. An empty queue gives 0
    // instead of padding with silence, which is why the position can stand still.
    std::size_t Read(float* out, std::size_t max) override {
        std::size_t n = 0;
        for (; n < max && !state->pending.empty(); ++n) {
            out[n] = state->pending.front();
            state->pending.pop_front();
        }
        return n;
    }
    std::shared_ptr<State> state;
};

class MicrophoneCaptureTest : public testsupport::EngineTest {
protected:
    // The card member has a default initialiser, so it exists before this body hands it to the
    // device.
    MicrophoneCaptureTest() : microphones(engine.AddModule<MicrophoneModule>()) {
        std::string error;
        EXPECT_TRUE(microphones.AddCaptureDevice("Headset", std::make_unique<FakeCapture>(card), error))
            << error;
    }
    void Deliver(const std::vector<float>& samples) {
        card->pending.insert(card->pending.end(), samples.begin(), samples.end());
    }

    std::shared_ptr<FakeCapture::State> card = std::make_shared<FakeCapture::State>();
    MicrophoneModule& microphones;
};

TEST_F(MicrophoneCaptureTest, TheDeviceIsOpenOnlyWhileRecordingAndItsClipHoldsWhatArrived) {
    EXPECT_EQ(Microphone::Devices(), std::vector<std::string>{"Headset"});
    EXPECT_FALSE(card->open);
    engine::AudioClip* clip = Microphone::Start("Headset", false, 1, 48000);
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(card->open);
    const std::vector<float> sound = audiotest::Ramp(1000);
    Deliver(sound);
    Step();
    EXPECT_EQ(Microphone::GetPosition("Headset"), 1000);
    std::vector<float> recorded(1000);
    clip->GetData(recorded.data(), 1000, 0);
    // Exact equality holds because the recording asks for the device's own 48000 Hz, so no
    // conversion touches the samples.
    EXPECT_EQ(recorded, sound);
    // Nothing arrived: the position waits for the device rather than the clock.
    Step(5);
    EXPECT_EQ(Microphone::GetPosition("Headset"), 1000);
    Microphone::End("Headset");
    EXPECT_FALSE(card->open);
    EXPECT_FALSE(Microphone::IsRecording("Headset"));
}

TEST_F(MicrophoneCaptureTest, ALoopingRecordingWrapsAndOneThatDoesNotEndsWhenFull) {
    ASSERT_NE(Microphone::Start("", true, 1, 1000), nullptr);
    card->frequency = 1000;  // takes effect at the next open
    Microphone::End("");
    engine::AudioClip* clip = Microphone::Start("", true, 1, 1000);
    ASSERT_NE(clip, nullptr);
    // The clip holds 1 s at 1000 Hz, so 1500 samples fill it once and leave the position at 1500 -
    // 1000 = 500.
    Deliver(audiotest::Ramp(1500));
    Step();
    EXPECT_EQ(Microphone::GetPosition(""), 500);
    float first = 0;
    clip->GetData(&first, 1, 0);
    EXPECT_FLOAT_EQ(first, 1000.0f / 1500.0f);  // sample 1000 overwrote sample 0

    // This replaces the looping recording without an End first. The 1500 samples overfill the
    // 1000-sample clip, so one Step both ends the recording and closes the device.
    ASSERT_NE(Microphone::Start("", false, 1, 1000), nullptr);
    Deliver(audiotest::Ramp(1500));
    Step();
    EXPECT_FALSE(Microphone::IsRecording(""));
    EXPECT_FALSE(card->open);
}

TEST_F(MicrophoneCaptureTest, SoundIsConvertedToTheRecordingsRate) {
    engine::AudioClip* clip = Microphone::Start("", true, 2, 16000);
    ASSERT_NE(clip, nullptr);
    // Half a second of a 440 Hz tone at the device's 48 kHz, delivered over several frames.
    const std::vector<float> tone = audiotest::Sine(24000, 440.0, 48000, 0.5f);
    for (std::size_t at = 0; at < tone.size(); at += 4000) {
        Deliver(std::vector<float>(tone.begin() + static_cast<std::ptrdiff_t>(at),
                                   tone.begin() + static_cast<std::ptrdiff_t>(at + 4000)));
        Step();
    }
    // The converter holds some milliseconds back for its filter, and nothing more is lost.
    EXPECT_LE(Microphone::GetPosition(""), 8000);
    // Half a second at 16000 Hz is 8000 samples; the 400 allowed for the filter are 25 ms.
    EXPECT_GE(Microphone::GetPosition(""), 8000 - 400);
    std::vector<float> recorded(4000);
    // Samples 2000 to 5999 lie within the at least 7600 written and clear of the filter's onset,
    // so their peak shows the tone's amplitude.
    clip->GetData(recorded.data(), 4000, 2000);
    float peak = 0;
    for (float v : recorded)
        peak = std::max(peak, std::abs(v));
    EXPECT_NEAR(peak, 0.5f, 0.02f);
}

// The start-up check records a second at 1 Hz: far below anything the filter converts, so each
// recorded sample is the mean of its second of the device's sound, however the frames cut it.
TEST_F(MicrophoneCaptureTest, ARecordingFarSlowerThanTheDeviceKeepsTheMeanOfEachStretch) {
    engine::AudioClip* clip = Microphone::Start("", true, 3, 1);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(log.CountLevel(LogLevel::Warning), 0);
    std::vector<float> sound(48000, 0.25f);
    sound.resize(96000, -0.5f);
    // Chunks of 7001 do not line up with the seconds: the seventh covers samples 42006 to 49006
    // and so holds both levels. The last chunk is shorter, hence the std::min.
    for (std::size_t at = 0; at < sound.size(); at += 7001) {
        const std::size_t end = std::min(sound.size(), at + 7001);
        Deliver(std::vector<float>(sound.begin() + static_cast<std::ptrdiff_t>(at),
                                   sound.begin() + static_cast<std::ptrdiff_t>(end)));
        Step();
    }
    EXPECT_EQ(Microphone::GetPosition(""), 2);
    std::vector<float> recorded(2);
    clip->GetData(recorded.data(), 2, 0);
    EXPECT_FLOAT_EQ(recorded[0], 0.25f);
    EXPECT_FLOAT_EQ(recorded[1], -0.5f);
}

TEST_F(MicrophoneCaptureTest, ADeviceThatCannotOpenGivesAWarningAndNoClip) {
    // Set after the fixture has added the device, so it is the opening at Start that fails.
    card->fails = true;
    EXPECT_EQ(Microphone::Start("", true, 1, 16000), nullptr);
    EXPECT_EQ(
        log.Count(LogLevel::Warning,
                  "The microphone 'Headset' cannot be opened, so recording cannot start: the device is busy"),
        1);
    EXPECT_FALSE(Microphone::IsRecording(""));
}

}  // namespace
