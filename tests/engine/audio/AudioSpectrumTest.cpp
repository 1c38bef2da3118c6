/*
 * Checks that a sine of known amplitude reads that amplitude in its frequency bin, whatever the
 * window or size. The first tests feed sample buffers straight to the analyser, which takes 2 x
 * bins samples and fills one magnitude per bin. The last one goes through a looping source and the
 * mixer, so there the samples are the most recent output and enough engine frames must be stepped
 * to fill the analysed window.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSpectrum.h"
#include "engine/audio/AudioTestSupport.h"
#include "support/EngineFixture.h"

using engine::SpectrumAnalyser;
using engine::SpectrumWindow;

namespace {

constexpr int kRate = engine::AudioMixer::kSampleRate;

// The frequency at the centre of bin k of an N-bin spectrum.
double BinCentre(int k, int bins) {
    // Bin 100 of 1024 lies at 100 x 48000 / 2048 = 2343.75 Hz. A sine there makes exactly k cycles
    // in 2 x bins samples.
    return static_cast<double>(k) * kRate / (2.0 * bins);
}

std::vector<float> Analyse(SpectrumAnalyser& analyser, const std::vector<float>& samples, int bins,
                           SpectrumWindow window) {
    // `samples` must hold at least 2 x bins values. The -1 fill shows up any bin left unwritten,
    // since magnitudes are not negative.
    std::vector<float> out(static_cast<std::size_t>(bins), -1.0f);
    EXPECT_TRUE(analyser.Analyse(samples.data(), bins, window, out.data()));
    return out;
}

TEST(AudioSpectrumTest, ASineAtABinCentreReadsItsAmplitudeInThatBin) {
    struct Case {
        int bins;
        int bin;
        float amplitude;
        SpectrumWindow window;
    };
    const std::vector<Case> cases = {
        {1024, 100, 1.0f, SpectrumWindow::Blackman},    {1024, 100, 0.5f, SpectrumWindow::Blackman},
        {64, 7, 1.0f, SpectrumWindow::Blackman},        {8192, 3000, 1.0f, SpectrumWindow::Blackman},
        {1024, 300, 1.0f, SpectrumWindow::Rectangular}, {1024, 300, 0.25f, SpectrumWindow::Hann},
        {512, 40, 1.0f, SpectrumWindow::Hamming},       {256, 90, 1.0f, SpectrumWindow::BlackmanHarris},
        {2048, 900, 1.0f, SpectrumWindow::Triangle},
    };
    // One analyser serves all the cases, so a change of size or window between calls must not
    // leave anything behind from the call before.
    SpectrumAnalyser analyser;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.bins << " bins, bin " << c.bin << ", window " << static_cast<int>(c.window));
        const std::vector<float> sine =
            audiotest::Sine(2 * c.bins, BinCentre(c.bin, c.bins), kRate, c.amplitude);
        const std::vector<float> spectrum = Analyse(analyser, sine, c.bins, c.window);
        EXPECT_NEAR(spectrum[static_cast<std::size_t>(c.bin)], c.amplitude, 1e-3);
        for (float magnitude : spectrum) {
            EXPECT_GE(magnitude, 0.0f);
            EXPECT_LE(magnitude, c.amplitude + 1e-3f);
        }
    }
}

TEST(AudioSpectrumTest, BlackmanSpreadsACentredSineOverTwoBinsEachSideOnly) {
    constexpr int kBins = 1024;
    constexpr int kBin = 200;
    SpectrumAnalyser analyser;
    const std::vector<float> spectrum = Analyse(
        analyser, audiotest::Sine(2 * kBins, BinCentre(kBin, kBins), kRate), kBins, SpectrumWindow::Blackman);
    for (int k = 0; k < kBins; ++k) {
        const int distance = std::abs(k - kBin);
        // A Blackman window is 0.42 - 0.5 cos + 0.08 cos of twice the angle. Each cosine splits
        // evenly between two sides, which gives 0.25 and 0.04, and dividing by the mean 0.42 makes
        // the centre 1. The neighbours then read about 0.595 and 0.095.
        const float expected = distance == 0   ? 1.0f
                               : distance == 1 ? 0.25f / 0.42f
                               : distance == 2 ? 0.04f / 0.42f
                                               : 0.0f;
        ASSERT_NEAR(spectrum[static_cast<std::size_t>(k)], expected, 1e-3) << "bin " << k;
    }
}

TEST(AudioSpectrumTest, SilenceReadsZeroAndWhiteNoiseSpreadsThinly) {
    constexpr int kBins = 1024;
    SpectrumAnalyser analyser;
    const std::vector<float> silence =
        Analyse(analyser, std::vector<float>(2 * kBins, 0.0f), kBins, SpectrumWindow::Blackman);
    EXPECT_EQ(silence, std::vector<float>(kBins, 0.0f));

    // The fixed seed repeats the same noise on every run, so the limits below cannot fail by
    // chance from one run to the next.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> noise(2 * kBins);
    for (float& s : noise)
        s = uniform(random);
    const std::vector<float> spectrum = Analyse(analyser, noise, kBins, SpectrumWindow::Blackman);
    double squares = 0;
    float loudest = 0;
    int quiet = 0;
    for (float magnitude : spectrum) {
        squares += static_cast<double>(magnitude) * magnitude;
        loudest = std::max(loudest, magnitude);
        if (magnitude < 0.002f) ++quiet;
    }
    // Full-scale uniform noise has an RMS of 1/sqrt(3): about 2.6 x 0.577 / sqrt(2048) per bin.
    const double level = std::sqrt(squares / kBins);
    // The factor 2.63 is twice the window's RMS over its mean: 2 x sqrt(0.3046) / 0.42. The
    // expected level is 2.63 x 0.577 / 45.25, about 0.034, and a finite set of random bins needs
    // the tolerance.
    EXPECT_NEAR(level, 2.63 * (1.0 / std::sqrt(3.0)) / std::sqrt(2.0 * kBins), 0.006);
    EXPECT_LT(loudest, 0.15f);     // no bin stands out
    // The limit is 1024 / 50 = 20 bins below 0.002.
    EXPECT_LT(quiet, kBins / 50);  // and hardly any is empty
}

TEST(AudioSpectrumTest, OnlyPowersOfTwoFrom64To8192Bins) {
    for (int bins : {64, 128, 1024, 8192})
        EXPECT_TRUE(SpectrumAnalyser::IsValidSize(bins)) << bins;
    // 1000 lies in the range but is no power of two; 16384 and 32 are powers of two outside it.
    for (int bins : {0, 32, 63, 100, 1000, 16384, -64})
        EXPECT_FALSE(SpectrumAnalyser::IsValidSize(bins)) << bins;
    SpectrumAnalyser analyser;
    std::vector<float> samples(2000, 0.0f), out(1000, -1.0f);
    EXPECT_FALSE(analyser.Analyse(samples.data(), 1000, SpectrumWindow::Blackman, out.data()));
    // A refused size leaves the output untouched, so the fill value is still there.
    EXPECT_EQ(out[0], -1.0f);
}

// Through a playing source: the spectrum is that of the source's own recent output.
class SourceSpectrumTest : public testsupport::EngineTest {
protected:
    SourceSpectrumTest() : mixer(engine.AddModule<engine::AudioMixer>()) {}
    engine::AudioMixer& mixer;
};

TEST_F(SourceSpectrumTest, ReadsTheSpectrumOfWhatTheSourcePlays) {
    constexpr int kBins = 1024;
    constexpr int kBin = 64;
    // Bin 64 lies at 1500 Hz, which makes 1500 whole cycles in the one-second clip. The loop
    // therefore joins without a jump that would spread into other bins.
    const std::vector<float> sine = audiotest::Sine(kRate, BinCentre(kBin, kBins), kRate);
    std::unique_ptr<engine::AudioClip> clip = engine::AudioClip::Create("Sine", kRate, 1, kRate);
    clip->SetData(sine.data(), kRate, 0);
    auto& source = engine::SceneObject::Create("Mic").AddComponent<engine::AudioSource>();
    auto& quiet = engine::SceneObject::Create("Quiet").AddComponent<engine::AudioSource>();
    source.SetClip(clip.get());
    source.SetLoop(true);
    source.Play();
    Step(6);  // 4800 frames: more than one 2048-sample window

    std::vector<float> spectrum(kBins);
    for (int channel : {0, 1}) {
        source.GetSpectrumData(spectrum.data(), kBins, channel, SpectrumWindow::Blackman);
        EXPECT_NEAR(spectrum[kBin], 1.0f, 1e-3);
        // Three bins away is just past the two that a Blackman window spreads to.
        EXPECT_LT(spectrum[kBin + 3], 1e-3f);
    }
    mixer.GetSpectrumData(spectrum.data(), kBins, 0, SpectrumWindow::Blackman);
    EXPECT_NEAR(spectrum[kBin], 1.0f, 1e-3);
    quiet.GetSpectrumData(spectrum.data(), kBins, 0, SpectrumWindow::Blackman);
    EXPECT_EQ(spectrum, std::vector<float>(kBins, 0.0f));

    // Once it has been silent for a whole window, its spectrum is silent too.
    source.Stop();
    // Three steps push 2400 silent frames, more than the 2048 the analysis looks back over.
    Step(3);
    source.GetSpectrumData(spectrum.data(), kBins, 0, SpectrumWindow::Blackman);
    EXPECT_EQ(spectrum, std::vector<float>(kBins, 0.0f));

    // A bad bin count or channel brings a warning and no failure; each call here adds one.
    source.GetSpectrumData(spectrum.data(), 1000, 0, SpectrumWindow::Blackman);
    source.GetSpectrumData(spectrum.data(), kBins, 2, SpectrumWindow::Blackman);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "needs a power of two from 64 to 8192 bins, got 1000"), 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "channel 0 (left) or 1 (right)"), 1);
}

}  // namespace
