#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <numbers>

#include "clap/ClapListener.h"
#include "clap/ClapOnsetDetector.h"
#include "clap/SyntheticClap.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioTestSupport.h"
#include "engine/audio/Microphone.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/time/Time.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"
#include "support/TempContent.h"

using Corvane::Brambleton::ClapListener;
using Corvane::Brambleton::ClapOnsetDetector;
using Corvane::Brambleton::MixInto;
using Corvane::Brambleton::SyntheticClap;
using engine::Microphone;
using engine::MicrophoneModule;
using engine::SceneObject;

namespace {

float FromDb(float db) { return std::pow(10.0f, db / 20.0f); }

std::vector<float> Silence(int rate, double seconds) { return std::vector<float>(static_cast<std::size_t>(seconds * rate), 0.0f); }

// Claps at the given times (seconds) into `seconds` of silence.
std::vector<float> Claps(int rate, double seconds, const std::vector<double>& times, float peak) {
    std::vector<float> track = Silence(rate, seconds);
    std::uint32_t seed = 1;
    for (double t : times) MixInto(track, SyntheticClap(rate, peak, seed++), static_cast<std::size_t>(t * rate));
    return track;
}

// Onsets the bare detector reports for a track.
std::vector<double> Detect(const std::vector<float>& track, int rate, ClapOnsetDetector::Settings settings = {}) {
    ClapOnsetDetector detector;
    detector.SetSettings(settings);
    detector.Reset(rate);
    std::vector<double> times;
    detector.Process(track.data(), static_cast<int>(track.size()), [&](const ClapOnsetDetector::Onset& o) { times.push_back(o.time); });
    return times;
}

// --- The detector on its own ------------------------------------------------------------------

TEST(ClapOnsetDetectorTest, HearsEachClapOnceAtAnyLevelPolarityAndRate) {
    for (int rate : {16000, 22050, 44100, 48000}) {
        for (float db : {0.0f, -12.0f, -30.0f, -36.0f}) {
            for (float sign : {1.0f, -1.0f}) {
                const std::vector<double> times = Detect(Claps(rate, 2.0, {0.3, 0.9, 1.5}, sign * FromDb(db)), rate);
                ASSERT_EQ(times.size(), 3u) << rate << " Hz, " << db << " dBFS, polarity " << sign;
                for (std::size_t i = 0; i < times.size(); ++i) {
                    EXPECT_NEAR(times[i], 0.3 + 0.6 * static_cast<double>(i), 0.004) << "onset time at " << rate << " Hz";
                }
            }
        }
    }
}

// Sounds that are not claps: each must give no onset at all.
TEST(ClapOnsetDetectorTest, TellsClapsFromSoundsOfOtherShapes) {
    constexpr int kRate = 22050;
    const auto tone = [](double seconds, double frequency, double decay, float amplitude) {
        std::vector<float> out(static_cast<std::size_t>(seconds * kRate));
        for (std::size_t i = 0; i < out.size(); ++i) {
            const double t = static_cast<double>(i) / kRate;
            out[i] = amplitude * static_cast<float>(std::exp(-t / decay) * std::sin(2 * std::numbers::pi * frequency * t));
        }
        return out;
    };
    // A voiced syllable: 150 Hz with its harmonics, switched on hard, held for 300 ms.
    std::vector<float> vowel = Silence(kRate, 1.0);
    for (int h = 1; h <= 20; ++h) MixInto(vowel, tone(0.3, 150.0 * h, 10.0, 0.5f / static_cast<float>(h)), kRate / 4);
    // A hissed "s": the clap's own band, but it keeps sounding.
    std::vector<float> hiss = Silence(kRate, 1.0);
    {
        std::vector<float> burst = SyntheticClap(kRate, 0.5f);
        for (int k = 0; k < 30; ++k) MixInto(hiss, burst, static_cast<std::size_t>(kRate / 4 + k * kRate / 200), 0.3f);
    }
    struct Case {
        const char* name;
        std::vector<float> track;
    };
    std::vector<Case> cases;
    std::vector<float> kick = Silence(kRate, 1.0);
    MixInto(kick, tone(0.5, 60, 0.08, 0.9f), kRate / 4);
    cases.push_back({"kick: 60 Hz thump", kick});
    cases.push_back({"voiced syllable", vowel});
    cases.push_back({"hissed s", hiss});
    cases.push_back({"silence", Silence(kRate, 1.0)});
    for (const Case& c : cases) EXPECT_TRUE(Detect(c.track, kRate).empty()) << c.name;
}

TEST(ClapOnsetDetectorTest, TheRefractoryTimeSplitsFastClapsButNotOneClapsBursts) {
    constexpr int kRate = 22050;
    EXPECT_EQ(Detect(Claps(kRate, 1.5, {0.3, 0.45, 0.6}, 0.5f), kRate).size(), 3u) << "claps 150 ms apart";
    // One clap whose palms meet twice, 12 ms apart (on top of each burst's own second burst).
    EXPECT_EQ(Detect(Claps(kRate, 1.0, {0.3, 0.312}, 0.5f), kRate).size(), 1u);
    ClapOnsetDetector::Settings slow;
    slow.refractorySeconds = 0.2f;
    EXPECT_EQ(Detect(Claps(kRate, 1.5, {0.3, 0.45, 0.6}, 0.5f), kRate, slow).size(), 2u) << "a longer refractory time";
}

TEST(ClapOnsetDetectorTest, CountsAClapOverASteadyBackgroundOfItsOwnBandAndLevel) {
    constexpr int kRate = 22050;
    // Noise in the clap's band, 20 dB below the clap's peak: the background is tracked, not assumed silent.
    std::vector<float> track = Claps(kRate, 2.0, {1.0}, 0.3f);
    std::vector<float> noise = Silence(kRate, 2.0);
    for (std::size_t at = 0; at < noise.size(); at += 64) MixInto(noise, SyntheticClap(kRate, 0.03f, static_cast<std::uint32_t>(at)), at, 0.5f);
    for (std::size_t i = 0; i < track.size(); ++i) track[i] += noise[i];
    EXPECT_EQ(Detect(noise, kRate).size(), 0u) << "the noise alone";
    EXPECT_EQ(Detect(track, kRate).size(), 1u);
}

// --- The component --------------------------------------------------------------------------

// A listener on a microphone "Mic" that hears a file recorded at the listener's rate.
class ClapListenerTest : public testsupport::EngineTest {
protected:
    ClapListenerTest() : microphones(engine.AddModule<MicrophoneModule>(content.Root())) {
        listener = &SceneObject::Create("Claps").AddComponent<ClapListener>();
        listener->OnClapCount += [this](int count) {
            counts.push_back(count);
            reportedAt.push_back(engine::Time::RealTimeExact());
            frameDeltas.push_back(engine::Time::UnscaledDeltaTime());
        };
        listener->Clapped += [this](double time) { times.push_back(time); };
    }
    ~ClapListenerTest() override {
        if (SceneObject* object = SceneObject::Find("Claps")) engine::World::Current().DestroyImmediate(object);
    }

    void Hear(const std::vector<float>& samples, int rate) {
        ASSERT_TRUE(audiotest::WriteSound(content.Root() / "mic.wav", samples, 1, rate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
        std::string error;
        ASSERT_TRUE(microphones.AddDevice("Mic", "mic.wav", false, error)) << error;
    }

    testsupport::TempContent content;
    MicrophoneModule& microphones;
    ClapListener* listener = nullptr;
    std::vector<int> counts;
    std::vector<double> times;
    std::vector<double> reportedAt;   // real time of the frame that reported each clap
    std::vector<float> frameDeltas;  // and that frame's length
};

TEST_F(ClapListenerTest, CountsEveryClapOnceWithinADecisionDelayWhateverTheFrameRate) {
    Hear(Claps(22000, 3.0, {0.5, 1.2, 1.35, 2.0}, -0.03f), 22000);
    listener->Listen();
    EXPECT_TRUE(listener->IsListening());
    EXPECT_EQ(listener->CurrentDevice(), std::optional<std::string>("Mic"));
    // Uneven frames, from a fifth of a millisecond to a quarter second: every sample is still read once.
    const double deltas[] = {0.0002, 0.25, 0.016, 0.1, 0.033};
    int i = 0;
    while (engine::Time::RealTimeExact() < 3.0) engine.RunFrames(1, deltas[i++ % 5]);
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4}));
    ASSERT_EQ(times.size(), 4u);
    EXPECT_NEAR(times[0], 0.5, 0.005);
    EXPECT_NEAR(times[2], 1.35, 0.005);
    for (std::size_t k = 0; k < times.size(); ++k) {
        EXPECT_LE(reportedAt[k] - times[k], ClapOnsetDetector::kDecisionDelay + frameDeltas[k] + 0.003) << "clap " << k;
    }
}

TEST_F(ClapListenerTest, FollowsARateChangeWhileListening) {
    // The device hears the file at 48 kHz, whatever rate it records at.
    Hear(Claps(48000, 3.0, {0.5, 1.5, 2.5}, 0.2f), 48000);
    listener->Listen();
    Step(60);
    EXPECT_EQ(listener->DetectorRate(), 22000);
    listener->SetSampleFrequency(16000);
    Step(60);
    EXPECT_EQ(listener->DetectorRate(), 16000);
    // Another listener restarting the device at its own rate is followed too.
    Microphone::Start("Mic", true, 1, 44100);
    Step(60);
    EXPECT_EQ(listener->DetectorRate(), 44100);
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
}

TEST_F(ClapListenerTest, AMicrophoneThatStopsIsReportedOnceAndHeardAgainWhenItRestarts) {
    Hear(Claps(22000, 3.0, {0.5, 1.5, 2.5}, 0.2f), 22000);
    listener->Listen();
    Step(60);
    Microphone::End("Mic");
    Step(60);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "stopped recording"), 1);
    EXPECT_EQ(counts, (std::vector<int>{1})) << "the clap at 1.5 s fell while nothing recorded";
    Microphone::Start("Mic", true, 1, 22000);
    Step(60);
    EXPECT_EQ(counts, (std::vector<int>{1, 2}));
    listener->Stop();
    EXPECT_FALSE(Microphone::IsRecording("Mic"));
    EXPECT_EQ(listener->ClapCount(), 0);
}

TEST_F(ClapListenerTest, WithoutAMicrophoneItQuietlyDoesNothing) {
    listener->Listen();
    EXPECT_FALSE(listener->IsListening());
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning), 0);
    Step(10);
    EXPECT_TRUE(counts.empty());
}

// The app itself plays claps while the microphone hears them and one of the child's own.
TEST_F(ClapListenerTest, LeavesOutClapsTheAppItselfJustPlayed) {
    engine::AudioMixer& mixer = engine.AddModule<engine::AudioMixer>();
    (void)mixer;
    constexpr int kRate = 48000;
    const std::vector<float> played = Claps(kRate, 3.0, {0.6, 1.6}, 0.5f);
    std::unique_ptr<engine::AudioClip> clip = engine::AudioClip::Create("played", static_cast<int>(played.size()), 1, kRate);
    clip->SetData(played.data(), static_cast<int>(played.size()), 0);
    SceneObject& speaker = SceneObject::Create("Speaker");
    auto& source = speaker.AddComponent<engine::AudioSource>();
    source.SetClip(clip.get());
    // The microphone hears the app's claps 40 ms late (the device's latency, authored) and
    // quieter, and the child at 1.1 s.
    std::vector<float> heard = Claps(22000, 3.0, {1.1}, 0.1f);
    MixInto(heard, Claps(22000, 3.0, {0.64, 1.64}, 0.2f), 0);
    Hear(heard, 22000);
    std::string error;
    ASSERT_TRUE(testsupport::SetFields(*listener, engine::Json::parse(R"({ "_echoDelay": 0.04 })"), error)) << error;
    listener->Listen();
    source.Play();
    Step(150);
    EXPECT_EQ(counts, (std::vector<int>{1}));
    ASSERT_EQ(times.size(), 1u);
    EXPECT_NEAR(times[0], 1.1, 0.02);
    EXPECT_EQ(listener->EchoesIgnored(), 2);
    source.Stop();
    engine::World::Current().DestroyImmediate(&speaker);
}

}  // namespace
