#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <numbers>

#include "clap/ClapListener.h"
#include "clap/ClapListenerEchoDelay.h"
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
using Corvane::Brambleton::EchoDelayMeter;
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

// A voiced sound: `pitch` with its harmonics up to 4 kHz (harmonic h at 1/h^fall: falling 6 dB an
// octave by default, a brighter voice less), switched on hard at `at` and held for `seconds`,
// its peak sample scaled to `peak`.
std::vector<float> Voice(int rate, double total, double at, double seconds, double pitch, float peak, double fall = 1) {
    std::vector<float> track = Silence(rate, total);
    std::vector<float> voice(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < voice.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        double v = 0;
        for (int h = 1; h * pitch < 4000; ++h) v += std::sin(2 * std::numbers::pi * pitch * h * t) / std::pow(h, fall);
        voice[i] = static_cast<float>(v);
    }
    float largest = 0;
    for (float v : voice) largest = std::max(largest, std::abs(v));
    MixInto(track, voice, static_cast<std::size_t>(at * rate), peak / largest);
    return track;
}

std::vector<float> Plus(std::vector<float> a, const std::vector<float>& b) {
    MixInto(a, b, 0);
    return a;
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
    // A knock on the phone: short and bright like a clap, but the wood rings as a tone for its
    // first 20 ms (falling 9 dB) before it dies away.
    for (double pitch : {900.0, 1500.0, 2500.0}) {
        std::vector<float> knock = Silence(kRate, 1.0);
        for (std::size_t i = 0; i < static_cast<std::size_t>(0.2 * kRate); ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double envelope = t < 0.02 ? std::exp(-t / 0.04) : std::exp(-0.5 - (t - 0.02) / 0.003);
            const double ring = std::sin(2 * std::numbers::pi * pitch * t) + 0.5 * std::sin(2 * std::numbers::pi * 2.7 * pitch * t);
            knock[static_cast<std::size_t>(kRate / 4) + i] = static_cast<float>(0.5 * envelope * ring);
        }
        cases.push_back({pitch < 1000 ? "knock, 900 Hz" : pitch < 2000 ? "knock, 1.5 kHz" : "knock, 2.5 kHz", knock});
    }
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

// A child claps while the story speaks: the voice fills what follows the clap, or has just
// been turned down as no clap itself. The voice alone in each case gives nothing.
TEST(ClapOnsetDetectorTest, HearsAClapAVoiceFollowsAtOnceOrThatFallsJustAfterAWord) {
    constexpr int kRate = 22050;
    struct Case {
        const char* name;
        std::vector<float> voice;
        double clap;
    };
    const Case cases[] = {
        // A vowel sets in 20 ms after the clap and fills what would be the clap's fading tail.
        {"a vowel right after the clap", Voice(kRate, 1.5, 0.52, 0.4, 140, 0.125f), 0.5},
        // A bright vowel (harmonics falling 3 dB an octave) 20 ms after the clap: its tail
        // sounds as bright as the clap, so only the clap's single short burst tells them apart.
        {"a bright vowel right after the clap", Voice(kRate, 1.5, 0.52, 0.4, 180, 0.125f, 0.5), 0.5},
        // A short word 110 ms before the clap: its candidate is turned down just before the
        // clap, and its tail would hide the clap from the background test.
        {"a clap just after a word", Voice(kRate, 1.5, 0.39, 0.1, 140, 0.125f), 0.5},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Detect(c.voice, kRate).empty()) << c.name << ": the voice alone";
        const std::vector<double> times = Detect(Plus(Claps(kRate, 1.5, {c.clap}, 0.25f), c.voice), kRate);
        ASSERT_EQ(times.size(), 1u) << c.name;
        EXPECT_NEAR(times[0], c.clap, 0.005) << c.name;
    }
}

// Lags of the microphone's onsets behind the mix's, as the listener pairs them.
TEST(EchoDelayMeterTest, FindsTheLagTheAppsOwnSoundsAgreeOnAndNoneFromClapsThatAnswerThem) {
    struct Case {
        const char* name;
        double echo;        // lag of the echo of every played onset; < 0: no echo
        double answer;      // lag of a child's clap answering every fourth played onset; < 0: none
        bool found;
    };
    const Case cases[] = {
        {"an echo 120 ms late", 0.12, -1, true},
        {"an echo with no delay", 0.0, -1, true},
        {"an echo 120 ms late, and claps answering", 0.12, 0.3, true},
        {"no echo, claps answering 300 ms later", -1, 0.3, false},
        {"nothing heard", -1, -1, false},
    };
    for (const Case& c : cases) {
        EchoDelayMeter meter;
        std::vector<double> played;
        // The mix's onsets, as irregular as a voice's, 0.16-0.44 s apart.
        std::uint32_t state = 12345u;
        for (int i = 0; i < 40; ++i) {
            state = state * 1664525u + 1013904223u;
            const double t = 1.0 + 0.3 * i + 0.14 * (static_cast<double>(state >> 8) / 16777216.0 - 0.5);
            played.push_back(t);
            meter.Played();
            std::vector<double> heard;
            if (c.echo >= 0) heard.push_back(t + c.echo);
            if (c.answer >= 0 && i % 4 == 0) heard.push_back(t + c.answer);
            for (double h : heard) {
                for (double p : played) meter.Pair(h, p);
                meter.Settle();
            }
        }
        ASSERT_EQ(meter.Delay().has_value(), c.found) << c.name;
        if (c.found) {
            EXPECT_NEAR(*meter.Delay(), c.echo, 0.003) << c.name;
        }
    }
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

// A frame longer than the microphone's one-second buffer (the app held up or sent to the
// background): what the buffer still holds is heard at its own time, and so is all that follows.
TEST_F(ClapListenerTest, AFrameLongerThanTheMicrophonesBufferKeepsEveryClapAtItsTime) {
    Hear(Claps(22000, 4.0, {0.5, 2.2, 3.0}, 0.2f), 22000);
    listener->Listen();
    while (engine::Time::RealTimeExact() < 1.0) engine.RunFrames(1, 1.0f / 60);
    engine.RunFrames(1, 1.5f);
    while (engine::Time::RealTimeExact() < 4.0) engine.RunFrames(1, 1.0f / 60);
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[0], 0.5, 0.005);
    EXPECT_NEAR(times[1], 2.2, 0.005) << "heard in what the buffer held after the long frame";
    EXPECT_NEAR(times[2], 3.0, 0.005);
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

// A device that hears the app's own claps 120 ms late, with nothing authored about it: the
// listener measures the delay from them and, once it has, leaves every later one out, while
// the child's claps count, also one 0.3 s after one of the app's (0.18 s after its echo).
TEST_F(ClapListenerTest, MeasuresHowLateTheDeviceHearsTheAppAndThenLeavesOutItsEchoes) {
    engine::AudioMixer& mixer = engine.AddModule<engine::AudioMixer>();
    (void)mixer;
    constexpr int kRate = 48000;
    std::vector<double> own;
    for (int k = 0; k < 8; ++k) own.push_back(0.6 + 0.6 * k);
    const std::vector<float> played = Claps(kRate, 5.5, own, 0.5f);
    std::unique_ptr<engine::AudioClip> clip = engine::AudioClip::Create("played", static_cast<int>(played.size()), 1, kRate);
    clip->SetData(played.data(), static_cast<int>(played.size()), 0);
    SceneObject& speaker = SceneObject::Create("Speaker");
    auto& source = speaker.AddComponent<engine::AudioSource>();
    source.SetClip(clip.get());
    std::vector<double> echoes;
    for (double t : own) echoes.push_back(t + 0.12);
    Hear(Plus(Claps(22000, 5.5, {4.5}, 0.1f), Claps(22000, 5.5, echoes, 0.2f)), 22000);
    listener->Listen();
    source.Play();
    Step(330);
    EXPECT_TRUE(listener->EchoDelayMeasured());
    EXPECT_NEAR(listener->EchoDelay(), 0.12, 0.005);
    EXPECT_EQ(log.Count(engine::LogLevel::Info, "hears the app's own sound 0.12"), 1);
    // Five echoes measure the delay: the fifth, which completes it, and the three after it are left out.
    std::vector<double> late;
    for (double t : times) {
        if (t > own[3] + 0.2) late.push_back(t);
    }
    ASSERT_EQ(late.size(), 1u) << "only the child's clap after the delay is known";
    EXPECT_NEAR(late[0], 4.5, 0.01);
    EXPECT_EQ(listener->EchoesIgnored(), 4);
    source.Stop();
    engine::World::Current().DestroyImmediate(&speaker);
}

}  // namespace
