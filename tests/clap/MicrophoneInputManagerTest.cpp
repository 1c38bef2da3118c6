/*
 * Checks clap detection from the arithmetic up: first the static rule and the folding of a
 * spectrum into bands, then a manager listening in a running engine, and last a missing device and
 * unusable band layouts. The listening tests keep a fixed order: Hear registers a sound file as a
 * device, Make builds the manager, one step lets it choose the device, and StartListening begins
 * the cycles of recording, playback and analysis. An analysis fills the bands and puts them to the
 * rule, and a clap raises ClapCount and fires OnClap.
 */
#include <gtest/gtest.h>

#include <sndfile.h>

#include "clap/MicrophoneInputManager.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioTestSupport.h"
#include "engine/audio/Microphone.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"
#include "support/TempContent.h"

using Corvane::Brambleton::MicrophoneInputManager;
using engine::Microphone;
using engine::MicrophoneModule;
using engine::SceneObject;

namespace {

// --- The clap decision and the band fold -------------------------------------------------

struct DecisionCase {
    const char* what;
    // Index 0 is the lowest band. The rows use eight bands, except the one that has too few.
    std::vector<float> bands;
    bool clap;
};

TEST(ClapDecisionTest, FollowsTheStrongestBandAndItsTwoRunnersUp) {
    const std::vector<DecisionCase> cases = {
        {"strongest high, its neighbours are the runners-up, the low bands are silent",
         {0.1f, 0.2f, 0.3f, 0.2f, 0.4f, 0.5f, 1.2f, 0.9f}, true},
        {"a loud low band that is neither runner-up", {0.1f, 0.7f, 0.3f, 0.2f, 0.4f, 0.8f, 1.2f, 0.9f}, false},
        {"runners-up far below the strongest: a clap at once, however loud band 0 is",
         {0.9f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 1.5f, 0.1f}, true},
        {"strongest in band 4", {0, 0, 0, 0, 50, 1, 1, 1}, false},
        {"strongest exactly at the threshold", {0, 0, 0, 0, 0, 0.5f, 0.95f, 0.3f}, false},
        {"a low band exactly at the silent threshold is silent", {0, 0.65f, 0, 0, 0, 0.9f, 2, 0.9f}, true},
        {"a low band just above the silent threshold", {0, 0.66f, 0, 0, 0, 0.9f, 2, 0.9f}, false},
        // p = 6 (the lower of the two), s = 6 as well; t = 5 neighbours it, so the low bands decide.
        {"two equal strongest bands, low bands silent", {0, 0, 0, 0, 0, 1, 2, 2}, true},
        {"two equal strongest bands, a loud low band", {0, 0.9f, 0, 0, 0, 1, 2, 2}, false},
        // p = 5, s = 7 (two above), t = 0: the low bands decide, and band 1 is loud.
        {"the runner-up two bands above the strongest", {0.8f, 0.7f, 0, 0, 0, 3, 0, 2}, false},
        {"too few bands", {0, 2}, false},
    };
    for (const DecisionCase& c : cases) {
        // The strongest band must exceed 0.95, while a low band is silent up to and including
        // 0.65. In the first row band 6 leads with 1.2, bands 7 and 5 follow with 0.9 and 0.5, and
        // the rest reach 0.4 at most, so it is a clap. In the second row band 1 holds 0.7 without
        // being a runner-up, which rules the clap out.
        EXPECT_EQ(MicrophoneInputManager::IsClap(c.bands, 0.95f, 0.65f), c.clap) << c.what;
    }
}

TEST(ClapDecisionTest, BandsCarryTheAccumulatorAndDivideByTheBinsUsedSoFar) {
    std::vector<float> spectrum(1024, 0.0f);
    std::vector<float> bands;
    spectrum[0] = 1;  // band 0: (1 x 1) / 2
    spectrum[3] = 1;  // band 1: (0.5 + 1 x 4) / 6
    // Band 0 takes 2 bins and each further band twice as many as the last, a bin being weighted by
    // its index plus one. The divisors are therefore 2, 2 + 4 = 6 and 6 + 8 = 14. What is carried
    // on is the divided value before it is scaled by 100: 0.5 from band 0, then 4.5 / 6 = 0.75
    // from band 1.
    MicrophoneInputManager::FoldBands(spectrum.data(), 3, bands);
    ASSERT_EQ(bands.size(), 3u);
    EXPECT_FLOAT_EQ(bands[0], 50.0f);
    EXPECT_FLOAT_EQ(bands[1], 75.0f);
    EXPECT_FLOAT_EQ(bands[2], 0.75f / 14 * 100) << "band 2 only carries band 1 on";
    // 2 + 4 + 8 and so on up to 256 for the eighth band.
    EXPECT_EQ(MicrophoneInputManager::BinsNeeded(8), 510);
}

// --- Listening ------------------------------------------------------------------------------

constexpr int kRate = 22000;

// A manager whose microphone hears a file and whose audio source plays what it records.
class MicrophoneInputManagerTest : public testsupport::EngineTest {
protected:
    // Members are initialised in the order of their declaration, so `content` has to stay declared
    // above `microphones`, whose initialiser already asks for its root folder.
    MicrophoneInputManagerTest()
        : mixer(engine.AddModule<engine::AudioMixer>()),
          microphones(engine.AddModule<MicrophoneModule>(content.Root())) {}

    // A device hearing `samples` (at 22 kHz), then silence.
    void Hear(const std::vector<float>& samples) {
        // A failed ASSERT leaves only this helper, and the calling test carries on. Call Hear
        // before the first step, since that is when the manager picks its device.
        ASSERT_TRUE(audiotest::WriteSound(content.Root() / "mic.wav", samples, 1, kRate, SF_FORMAT_WAV | SF_FORMAT_FLOAT));
        std::string error;
        ASSERT_TRUE(microphones.AddDevice("Mic", "mic.wav", true, error)) << error;
    }

    MicrophoneInputManager& Make(const char* fields = "{}") {
        SceneObject& object = SceneObject::Create("Listener");
        source = &object.AddComponent<engine::AudioSource>();
        manager = &object.AddComponent<MicrophoneInputManager>();
        std::string error;
        EXPECT_TRUE(testsupport::SetFields(*manager, engine::Json::parse(fields), error)) << error;
        // Applied last, so the manager plays through the source on its own object whatever
        // `fields` says. Make runs no frame, so the first step already sees the complete settings.
        EXPECT_TRUE(testsupport::SetFields(*manager, engine::Json::parse(R"({ "micAudioSource": "#Listener" })"), error))
            << error;
        return *manager;
    }

    testsupport::TempContent content;
    engine::AudioMixer& mixer;
    MicrophoneModule& microphones;
    engine::AudioSource* source = nullptr;
    MicrophoneInputManager* manager = nullptr;
};

// A steady, quiet 4 kHz tone puts its energy in band 6 and keeps the low bands silent: a clap
// to the rule. (Louder, the playback's small per-frame clicks, where it runs right behind the
// microphone's write position, lift the low bands above the silent threshold.)
std::vector<float> Tone(double seconds) { return audiotest::Sine(static_cast<int>(seconds * kRate), 4000.0, kRate, 0.1f); }

TEST_F(MicrophoneInputManagerTest, ChoosesTheFirstDeviceOnTheFirstFrameAndWaitsToBeAsked) {
    Hear(Tone(1));
    Make();
    EXPECT_FALSE(manager->MicrophoneDevice().has_value());
    Step();
    EXPECT_EQ(manager->MicrophoneDevice(), std::optional<std::string>("Mic"));
    EXPECT_EQ(log.Count(engine::LogLevel::Info, "Device Name: Mic"), 1);
    // A second is about one whole cycle, so listening that had started by itself would have left
    // analyses in TotalClapCount.
    Step(60);
    EXPECT_FALSE(manager->IsRecording()) << "listening does not start by itself";
    EXPECT_EQ(manager->TotalClapCount(), 0);
}

TEST_F(MicrophoneInputManagerTest, AnalysesEveryHalfSecondOfACycleAndCountsWhatTheRuleCallsAClap) {
    Hear(Tone(1));
    Make();
    Step();
    int heard = 0;
    // The callback refers to a local of this test, so no frame may run with listening on once the
    // test body has returned.
    manager->StartListening([&heard] { ++heard; });
    // 3.05 s is 183 frames, exactly three cycles of 61. With three analyses in each that makes 9,
    // because TotalClapCount counts every analysis and ClapCount only those judged a clap.
    engine.RunSeconds(3.05);
    EXPECT_TRUE(manager->IsRecording());
    // Each cycle lasts 61 frames (its timer must pass 1 s): an analysis when playback starts, a
    // frame after the cycle began, then 0.5 s and 1 s later, just before the cycle starts over.
    EXPECT_EQ(manager->TotalClapCount(), 9);
    EXPECT_EQ(manager->Bands().size(), 0u) << "a new cycle has just begun with no bands";
    EXPECT_GE(manager->ClapCount(), 2) << "the tone is heard as claps";
    EXPECT_EQ(heard, manager->ClapCount());
    // Six more frames are enough for playback to start and the first analysis of the cycle to fill
    // the default eight bands.
    engine.RunSeconds(0.1);
    EXPECT_EQ(manager->Bands().size(), 8u);
}

TEST_F(MicrophoneInputManagerTest, StartingAgainReplacesTheCallbackAndStoppingClearsEverything) {
    Hear(Tone(10));
    // OnClap is authored without listeners, so the single one counted below comes from
    // StartListening.
    Make(R"({ "OnClap": [] })");
    Step();
    int first = 0;
    int second = 0;
    manager->StartListening([&first] { ++first; });
    manager->StartListening([&second] { ++second; });
    engine.RunSeconds(2.05);
    EXPECT_EQ(first, 0) << "the first listening's callback no longer hears claps";
    EXPECT_GT(second, 0);
    EXPECT_EQ(manager->OnClap.ListenerCount(), 1);

    manager->StopListening();
    EXPECT_FALSE(Microphone::IsRecording("Mic"));
    EXPECT_EQ(manager->OnClap.ListenerCount(), 0);
    EXPECT_EQ(source->Clip(), nullptr);
    const int total = manager->TotalClapCount();
    // Two seconds would hold several analyses if the routine were still alive, so an unchanged
    // total shows that it has ended.
    engine.RunSeconds(2);
    EXPECT_EQ(manager->TotalClapCount(), total) << "no analysis after stopping";
    manager->StopListening();  // not recording: nothing happens
}

TEST_F(MicrophoneInputManagerTest, CountClapsReportsTheBandsAndSortsThem) {
    // Pure silence makes each band exactly 0, so the report can be compared as literal text.
    Hear(std::vector<float>(kRate, 0.0f));
    Make(R"({ "bandsCount": 3 })");
    Step();
    manager->StartListening();
    // Past the analysis made when playback starts and the one half a second later, so the three
    // bands exist when CountClaps reports them.
    engine.RunSeconds(0.6);
    manager->CountClaps();
    EXPECT_TRUE(log.Contains("BAND: 0 VAL: 0\nBAND: 1 VAL: 0\nBAND: 2 VAL: 0\nSUM: 0 DIV: 0\nClaps: 0"));
}

TEST(MicrophoneInputManagerWithoutMicrophoneTest, NeverReportsAClapAndLogsNothing) {
    // Declared before the engine, so it is capturing before any module is added and is destroyed
    // only after the engine.
    engine::LogCapture log;
    engine::Engine engine;
    engine.AddModule<engine::AudioMixer>();
    engine.AddModule<MicrophoneModule>();
    SceneObject& object = SceneObject::Create("Listener");
    object.AddComponent<engine::AudioSource>();
    auto& manager = object.AddComponent<MicrophoneInputManager>();
    engine.RunFrames(1);
    // No callback is passed, yet OnClap has one listener below, as it does after a start with a
    // callback.
    manager.StartListening();
    engine.RunSeconds(3);
    EXPECT_FALSE(manager.MicrophoneDevice().has_value());
    EXPECT_EQ(manager.TotalClapCount(), 0) << "the analysis ends at its first step";
    EXPECT_EQ(manager.OnClap.ListenerCount(), 1) << "the recording routine keeps cycling";
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning) + log.CountLevel(engine::LogLevel::Error), 0);
}

TEST(MicrophoneInputManagerLayoutTest, RefusesBandsThatDoNotFitTheSpectrum) {
    engine::LogCapture log;
    engine::Engine engine;
    struct Case {
        const char* fields;
        bool valid;
    };
    // Fitting the bins is not the only condition: 8 bands need 510 bins and are still refused with
    // 1000 samples, and 2 bands need just 6 and are refused too.
    const std::vector<Case> cases = {
        {R"({ "spectrumSamples": 1024, "bandsCount": 9 })", true},   // 1022 bins
        {R"({ "spectrumSamples": 1024, "bandsCount": 10 })", false}, // 2046 bins
        {R"({ "spectrumSamples": 1000, "bandsCount": 8 })", false},
        {R"({ "spectrumSamples": 1024, "bandsCount": 2 })", false},
    };
    for (const Case& c : cases) {
        // A fresh manager for each row. No frame is run, so the answer depends on the fields
        // alone.
        auto& manager = SceneObject::Create("Listener").AddComponent<MicrophoneInputManager>();
        std::string error;
        ASSERT_TRUE(testsupport::SetFields(manager, engine::Json::parse(c.fields), error)) << error;
        EXPECT_EQ(manager.LayoutIsValid(), c.valid) << c.fields;
    }
    // One error for each of the three refused rows, and none for the valid one.
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 3);
}

}  // namespace
