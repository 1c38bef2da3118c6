#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioTestSupport.h"
#include "engine/audio/Microphone.h"
#include "engine/backends/desktop/SdlAudio.h"
#include "support/EngineFixture.h"
#include "support/TempContent.h"

namespace {

// SDL's disk driver: the speaker writes raw float samples to a file, the microphone reads
// them from another, at real-time pace.
class SdlDiskAudioTest : public testsupport::EngineTest {
protected:
    SdlDiskAudioTest() {
        output = content.Root() / "out.raw";
        input = content.Root() / "in.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        setenv("SDL_DISKAUDIOFILEIN", input.c_str(), 1);
    }
    ~SdlDiskAudioTest() override {
        if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    void StartAudio() {
        started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        ASSERT_TRUE(started) << SDL_GetError();
    }
    void WriteInput(const std::vector<float>& samples) {
        std::ofstream file(input, std::ios::binary);
        file.write(reinterpret_cast<const char*>(samples.data()),
                   static_cast<std::streamsize>(samples.size() * sizeof(float)));
    }
    // Steps the engine at real time for `seconds`, so the device has time to deliver.
    void StepRealTime(double seconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            engine.Step(0.01);
        }
    }

    // The same tone on both channels, as the mixer hands the speaker its stereo frames.
    static std::vector<float> StereoTone(int frames) {
        std::vector<float> stereo;
        for (float v : audiotest::Sine(frames, 440.0, 48000, 0.5f))
            stereo.insert(stereo.end(), {v, v});
        return stereo;
    }
    // What the speaker wrote to the disk driver's output file.
    std::vector<float> Written() const {
        std::ifstream file(output, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::vector<float> written(bytes.size() / sizeof(float));
        std::memcpy(written.data(), bytes.data(), written.size() * sizeof(float));
        return written;
    }

    testsupport::TempContent content;
    std::filesystem::path output;
    std::filesystem::path input;
    bool started = false;
};

TEST_F(SdlDiskAudioTest, TheMicrophoneRecordsTheDevicesInputAtTheRecordingsRate) {
    // A burst of a 1 kHz tone after 0.1 s of silence, at the device's 48 kHz.
    std::vector<float> sound(4800, 0.0f);
    const std::vector<float> tone = audiotest::Sine(4800, 1000.0, 48000, 0.6f);
    sound.insert(sound.end(), tone.begin(), tone.end());
    WriteInput(sound);
    StartAudio();
    auto& microphones = engine.AddModule<engine::MicrophoneModule>();
    const std::vector<std::string> devices = engine::SdlCaptureDevices();
    ASSERT_FALSE(devices.empty());
    std::string error;
    ASSERT_TRUE(microphones.AddCaptureDevice(
        "Mic", std::make_unique<engine::SdlCaptureSource>(devices.front()), error));

    engine::AudioClip* clip = engine::Microphone::Start("Mic", true, 2, 16000);
    ASSERT_NE(clip, nullptr);
    StepRealTime(0.5);
    const int position = engine::Microphone::GetPosition("Mic");
    EXPECT_GT(position, 3200);  // the burst ends 0.2 s in
    std::vector<float> recorded(3200);
    clip->GetData(recorded.data(), 3200, 0);
    float before = 0;
    float during = 0;
    for (std::size_t i = 0; i < recorded.size(); ++i) {
        float& peak = i < 1500 ? before : during;
        peak = std::max(peak, std::abs(recorded[i]));
    }
    EXPECT_LT(before, 0.01f);
    EXPECT_NEAR(during, 0.6f, 0.05f);
    engine::Microphone::End("Mic");
}

TEST_F(SdlDiskAudioTest, TheSpeakerPlaysWhatIsQueued) {
    StartAudio();
    {
        engine::SdlAudioOutput speaker;
        std::string error;
        ASSERT_TRUE(speaker.Open(error)) << error;
        const std::vector<float> stereo = StereoTone(4800);
        speaker.Queue(stereo.data(), 4800);
        speaker.Submit();
        // About 120 ms wait ahead now: they are dropped rather than let a Play be heard that late.
        speaker.Queue(stereo.data(), 1024);
        speaker.Submit();
        EXPECT_EQ(speaker.GetStats().cut, 1);
        EXPECT_GT(speaker.GetStats().cutMs, 48.0);
        EXPECT_LE(speaker.GetStats().maxAheadMs, 48.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    const std::vector<float> written = Written();
    // The prebuffer's silence, then the tone.
    ASSERT_GE(written.size(),
              static_cast<std::size_t>(2 * (engine::SdlAudioOutput::kPrebufferFrames + 4800)));
    EXPECT_EQ(written[0], 0.0f);
    float peak = 0;
    for (float v : written)
        peak = std::max(peak, std::abs(v));
    EXPECT_NEAR(peak, 0.5f, 0.01f);
}

// A frame the mixer mixes in several passes (a slow frame of software drawing) reaches the
// speaker whole: the bounds on what waits ahead apply to the frame's block, not to each pass.
TEST_F(SdlDiskAudioTest, AFrameMixedInSeveralPassesIsQueuedWhole) {
    StartAudio();
    constexpr int kPass = engine::AudioMixer::kBlockFrames;
    constexpr int kPasses = 4;  // 85 ms, more than the most that may wait ahead
    {
        engine::SdlAudioOutput speaker;
        std::string error;
        ASSERT_TRUE(speaker.Open(error)) << error;
        const std::vector<float> stereo = StereoTone(kPass * kPasses);
        for (int pass = 0; pass < kPasses; ++pass)
            speaker.Queue(stereo.data() + static_cast<std::ptrdiff_t>(pass) * kPass * 2, kPass);
        speaker.Submit();
        EXPECT_EQ(speaker.GetStats().cut, 0);
        EXPECT_EQ(speaker.GetStats().spliced, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    const std::vector<float> written = Written();
    // Silence (the prebuffer, and whatever the driver wrote while the device was paused), then
    // every frame of the tone as it was mixed. The tone's first frame is 0 on both channels.
    const std::vector<float> expected = StereoTone(kPass * kPasses);
    const auto sounding = std::find_if(written.begin(), written.end(), [](float v) { return v != 0.0f; });
    ASSERT_NE(sounding, written.end()) << "only silence was written";
    const auto start = static_cast<std::size_t>(sounding - written.begin()) - 2;
    ASSERT_GE(start, static_cast<std::size_t>(2 * engine::SdlAudioOutput::kPrebufferFrames));
    ASSERT_GE(written.size(), start + expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(written[start + i], expected[i]) << "sample " << i;
    }
}

TEST_F(SdlDiskAudioTest, AMissingInputFileMeansTheMicrophoneCannotOpen) {
    StartAudio();
    engine::SdlCaptureSource source("");
    std::string error;
    EXPECT_FALSE(source.Open(error));
    EXPECT_NE(error.find("in.raw"), std::string::npos) << error;
}

}  // namespace
