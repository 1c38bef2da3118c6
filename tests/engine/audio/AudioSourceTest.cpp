/*
 * Checks what a playing source puts into the mix, sample by sample. The fixture adds a trace
 * module and a mixer that keeps its output; a test builds clips from known values, starts a
 * source, advances the engine with Step and compares slices of the kept mix with the clip. One
 * Step adds 800 frames, so slices are mostly multiples of kFrame and must not reach past the steps
 * taken. The last test leaves the fixture and compares the mixer's frame count with the clock.
 */
#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "engine/assets/ResourceStore.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioTestSupport.h"
#include "engine/core/World.h"
#include "engine/scenes/SceneManager.h"
#include "engine/trace/Trace.h"
#include "support/EngineFixture.h"
#include "support/TempContent.h"

using engine::AudioClip;
using engine::AudioMixer;
using engine::AudioSource;
using engine::LogLevel;

namespace {

constexpr int kFrame = 800;  // mixed frames per engine frame at 1/60 s

// A mixer that keeps everything it mixes, and a trace; clips at the mixer's rate.
class AudioSourceTest : public testsupport::EngineTest {
protected:
    // Members are initialised in declaration order, so `traced` exists before the listener that
    // writes to it is registered.
    AudioSourceTest()
        : trace(engine.AddModule<engine::TraceModule>()),
          mixer(engine.AddModule<AudioMixer>(AudioMixer::Options{{}, true})) {
        trace.Listen([this](const engine::TraceEvent& e) { traced.emplace_back(std::string(e.event), e.fields); });
    }

    // Samples are interleaved, so four values on two channels make a clip of two frames. The
    // fixture owns the clip through a unique_ptr, and the returned reference stays valid when
    // later calls grow the vector.
    AudioClip& MakeClip(const std::string& name, const std::vector<float>& samples, int channels = 1,
                        int rate = AudioMixer::kSampleRate) {
        clips.push_back(AudioClip::Create(name, static_cast<int>(samples.size()) / channels, channels, rate));
        clips.back()->SetData(samples.data(), static_cast<int>(samples.size()), 0);
        return *clips.back();
    }
    AudioClip& Constant(const std::string& name, float value, int frames) {
        return MakeClip(name, std::vector<float>(static_cast<std::size_t>(frames), value));
    }

    static AudioSource& Source(const std::string& name) {
        return engine::SceneObject::Create(name).AddComponent<AudioSource>();
    }

    // One channel of the mix, frames [from, from + count).
    std::vector<float> Mixed(int from, int count, int channel = 0) const {
        std::vector<float> out;
        for (int i = from; i < from + count; ++i) {
            // The kept output is interleaved stereo: frame 800 of channel 1 sits at 800 * 2 + 1 =
            // 1601. Nothing checks the bounds, so the test must have mixed these frames already.
            out.push_back(
                mixer.KeptOutput()[static_cast<std::size_t>(i) * 2 + static_cast<std::size_t>(channel)]);
        }
        return out;
    }
    static std::vector<float> Repeat(float value, int count) {
        return std::vector<float>(static_cast<std::size_t>(count), value);
    }

    int Played(const std::string& clip) const {
        int n = 0;
        for (const auto& [event, fields] : traced) {
            if (event == "clip-played" && fields.value("clip", "") == clip) ++n;
        }
        return n;
    }

    engine::TraceModule& trace;
    std::vector<std::pair<std::string, engine::Json>> traced;  // every event, in order
    AudioMixer& mixer;
    std::vector<std::unique_ptr<AudioClip>> clips;
};

// Gain is clip value times source volume times the one-shot's scale, and overlapping shots add up.
// The first gives 0.25, the second 0.125, so the engine frame they share reads 0.375.
TEST_F(AudioSourceTest, OneShotsOverlapEachAtItsVolumeScale) {
    AudioClip& half = Constant("Half", 0.5f, 2 * kFrame);
    AudioSource& source = Source("Bear");
    source.SetVolume(0.5f);

    source.PlayOneShot(&half);  // frames 0..1600 at 0.5 x 0.5
    EXPECT_TRUE(source.IsPlaying());
    Step();
    source.PlayOneShot(&half, 0.5f);  // frames 800..2400 at 0.5 x 0.5 x 0.5
    Step(3);

    // Exact comparison works because these products and sums have exact float values.
    EXPECT_EQ(Mixed(0, kFrame), Repeat(0.25f, kFrame));
    EXPECT_EQ(Mixed(kFrame, kFrame), Repeat(0.375f, kFrame));
    EXPECT_EQ(Mixed(2 * kFrame, kFrame), Repeat(0.125f, kFrame));
    EXPECT_EQ(Mixed(3 * kFrame, kFrame), Repeat(0.0f, kFrame));
    EXPECT_EQ(Mixed(kFrame, kFrame, 1), Repeat(0.375f, kFrame));  // a mono clip sounds on both sides
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(Played("Half"), 2);
    ASSERT_EQ(traced.back().second.value("object", ""), "Bear");
}

// Mute acts between the source's own output and the mix: GetOutputData still reads 0.5 x 0.5 =
// 0.25 while the mix gets zeros. Playback runs on, so unmuting needs no new Play.
TEST_F(AudioSourceTest, AMutedSourceStaysOutOfTheMixButKeepsItsOutput) {
    AudioSource& source = Source("Microphone playback");
    source.SetClip(&Constant("Half", 0.5f, 10 * kFrame));
    source.SetVolume(0.5f);
    source.SetMute(true);
    source.Play();
    Step(2);
    EXPECT_EQ(Mixed(0, 2 * kFrame), Repeat(0.0f, 2 * kFrame)) << "nobody hears it";
    std::vector<float> output(kFrame);
    source.GetOutputData(output.data(), kFrame, 0);
    EXPECT_EQ(output, Repeat(0.25f, kFrame)) << "its own output is what it would sound like";
    EXPECT_TRUE(source.IsPlaying());

    source.SetMute(false);
    Step();
    EXPECT_EQ(Mixed(2 * kFrame, kFrame), Repeat(0.25f, kFrame));
}

TEST_F(AudioSourceTest, ALoopingClipWrapsAndAPlainOneEnds) {
    // Each clip frame has its own value, so a match proves the position. The wraps at mix frames
    // 1000 and 2000 both fall inside an engine frame, not at its edge.
    const std::vector<float> ramp = audiotest::Ramp(1000);
    AudioSource& source = Source("Drum");
    source.SetClip(&MakeClip("Ramp", ramp));
    source.SetLoop(true);
    source.Play();
    Step(3);
    for (int i = 0; i < 3 * kFrame; ++i)
        ASSERT_EQ(Mixed(i, 1)[0], ramp[static_cast<std::size_t>(i % 1000)]) << i;
    EXPECT_EQ(source.TimeSamples(), 400);
    EXPECT_FLOAT_EQ(source.Time(), 400.0f / 48000.0f);
    EXPECT_TRUE(source.IsPlaying());

    source.SetLoop(false);  // finishes the pass it is in
    Step();
    // After 2400 frames the source is 400 into its third pass, so 600 are left and the other 200
    // of this engine frame are silent. Having ended by itself, it reports position 0, not 1000.
    EXPECT_EQ(Mixed(3 * kFrame, 600), std::vector<float>(ramp.begin() + 400, ramp.end()));
    EXPECT_EQ(Mixed(3 * kFrame + 600, 200), Repeat(0.0f, 200));
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(source.TimeSamples(), 0);
}

// A clip whose background decoding ends only when the test opens `gate`.
std::unique_ptr<AudioClip> GatedClip(const std::string& name, const std::vector<float>& samples,
                                     std::shared_future<void> gate) {
    const engine::AudioHeader header{1, AudioMixer::kSampleRate, static_cast<std::int64_t>(samples.size())};
    // The decoder copies the samples and the shared future, so it does not depend on the arguments
    // of GatedClip, which may be gone when the gate opens.
    auto clip = std::make_unique<AudioClip>(
        header, [samples, gate](engine::DecodedAudio& out, std::string& error, const std::atomic<bool>& cancel) {
            // Waits in slices of a millisecond so that `cancel` is noticed even if the gate never
            // opens; a plain wait would leave the decoder stuck.
            while (gate.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
                if (cancel) {
                    error = "cancelled";
                    return false;
                }
            }
            out.samples = samples;
            out.channels = 1;
            out.frequency = AudioMixer::kSampleRate;
            return true;
        });
    clip->SetPath(name);
    return clip;
}

TEST_F(AudioSourceTest, AClipStillDecodingIsWaitedForOnlyInDeterministicMode) {
    const std::vector<float> ramp = audiotest::Ramp(4 * kFrame);
    AudioSource& narrator = Source("Narrator");
    {
        SCOPED_TRACE("deterministic: the mix waits, and the clip sounds from its first frame");
        std::promise<void> gate;
        std::unique_ptr<AudioClip> clip = GatedClip("Audio/Late", ramp, gate.get_future().share());
        EXPECT_EQ(clip->GetLoadState(), AudioClip::LoadState::Loading);
        EXPECT_EQ(clip->Samples(), 4 * kFrame);  // known from the header at once
        narrator.PlayOneShot(clip.get());
        // Step blocks in the mix until the clip is decoded, so another thread has to open the
        // gate; this one would never get to it. The thread holds the gate by reference and must be
        // joined before the block ends.
        std::thread opener([&gate] {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            gate.set_value();
        });
        Step();
        opener.join();
        EXPECT_EQ(Mixed(0, kFrame), std::vector<float>(ramp.begin(), ramp.begin() + kFrame));
        EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
        // Lets go of the clip before the unique_ptr frees it.
        narrator.Stop();
    }
    {
        SCOPED_TRACE("interactive: the mix never waits; the clip is silent until decoded, and that is an error");
        mixer.SetDeterministic(false);
        std::promise<void> gate;
        std::unique_ptr<AudioClip> clip = GatedClip("Audio/Late", ramp, gate.get_future().share());
        narrator.PlayOneShot(clip.get());
        Step(2);
        EXPECT_EQ(Mixed(kFrame, 2 * kFrame), Repeat(0.0f, 2 * kFrame));
        EXPECT_EQ(log.Count(LogLevel::Error, "The audio clip 'Audio/Late' was still decoding when 'Narrator' had to play it"),
                  1);
        gate.set_value();
        EXPECT_TRUE(clip->WaitUntilLoaded());
        Step();  // its time ran on while it was silent, so it ends when it would have
        // The two silent engine frames used up clip frames 0 to 1600, so the third one carries
        // ramp values 1600 to 2400. It lies at mix frame 2400 because the deterministic half had
        // already mixed 800.
        EXPECT_EQ(Mixed(3 * kFrame, kFrame), std::vector<float>(ramp.begin() + 2 * kFrame, ramp.begin() + 3 * kFrame));
        EXPECT_EQ(log.CountLevel(LogLevel::Error), 1);
    }
}

// The ramp shows which part of the clip sounds. Play goes back to frame 0, Pause keeps the
// position (800 here) for UnPause, and Stop resets it. UnPause records no start, so two calls to
// Play leave two events.
TEST_F(AudioSourceTest, PlayRestartsStopSilencesAndPauseHolds) {
    const std::vector<float> ramp = audiotest::Ramp(10 * kFrame);
    AudioSource& source = Source("Music");
    source.SetClip(&MakeClip("Ramp", ramp));
    source.Play();
    Step();
    source.Play();  // from the start again
    Step();
    EXPECT_EQ(Mixed(kFrame, kFrame), std::vector<float>(ramp.begin(), ramp.begin() + kFrame));

    source.Pause();
    EXPECT_FALSE(source.IsPlaying());
    Step();
    EXPECT_EQ(Mixed(2 * kFrame, kFrame), Repeat(0.0f, kFrame));
    source.UnPause();
    Step();
    EXPECT_EQ(Mixed(3 * kFrame, kFrame),
              std::vector<float>(ramp.begin() + kFrame, ramp.begin() + 2 * kFrame));

    source.Stop();
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(source.Time(), 0.0f);
    Step();
    EXPECT_EQ(Mixed(4 * kFrame, kFrame), Repeat(0.0f, kFrame));
    EXPECT_EQ(Played("Ramp"), 2);
}

TEST_F(AudioSourceTest, PlayDelayedStartsExactlyAfterItsDelay) {
    const std::vector<float> ramp = audiotest::Ramp(4 * kFrame);
    AudioSource& source = Source("Drum");
    source.SetClip(&MakeClip("Ramp", ramp));
    source.PlayDelayed(0.04f);  // 1920 frames: inside the third engine frame
    EXPECT_TRUE(source.IsPlaying());
    Step(2);
    EXPECT_EQ(Played("Ramp"), 0);  // recorded when it starts to sound
    Step();
    EXPECT_EQ(Played("Ramp"), 1);
    // Three steps mix 2400 frames. The third covers 1600 to 2400, so the clip begins 320 frames
    // into it and sounds for 2400 - 1920 = 480. The start is not rounded to an engine frame.
    EXPECT_EQ(Mixed(0, 1920), Repeat(0.0f, 1920));
    EXPECT_EQ(Mixed(1920, 480), std::vector<float>(ramp.begin(), ramp.begin() + 480));
    EXPECT_EQ(source.TimeSamples(), 480);
}

TEST_F(AudioSourceTest, ADisabledSourceIsSilentAndRefusesToPlay) {
    AudioClip& one = Constant("One", 1.0f, 100 * kFrame);
    AudioSource& source = Source("Bird");
    source.SetClip(&one);
    source.Play();
    source.PlayOneShot(&one);
    Step();
    ASSERT_TRUE(source.IsPlaying());

    // Disabling ends both the clip started with Play and the one-shot. At 100 engine frames long,
    // neither could have run out by itself.
    source.SetEnabled(false);
    EXPECT_FALSE(source.IsPlaying());
    Step();
    EXPECT_EQ(Mixed(kFrame, kFrame), Repeat(0.0f, kFrame));
    source.Play();
    source.PlayOneShot(&one);
    EXPECT_EQ(log.Count(LogLevel::Warning, "AudioSource.Play was called on a disabled audio source"), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, "AudioSource.PlayOneShot was called on a disabled audio source"),
              1);
    // Filled with -1 so that zeros prove the call wrote the whole buffer.
    std::vector<float> spectrum(64, -1.0f);
    source.GetSpectrumData(spectrum.data(), 64, 0, engine::SpectrumWindow::Blackman);
    EXPECT_EQ(spectrum, Repeat(0.0f, 64));

    // Enabled again it stays quiet, unless it plays on enable.
    source.SetEnabled(true);
    EXPECT_FALSE(source.IsPlaying());
    source.SetEnabled(false);
    // Nothing starts here, since the source is disabled; the switch to enabled on the next line
    // starts the clip.
    source.SetPlayOnAwake(true);
    source.SetEnabled(true);
    EXPECT_TRUE(source.IsPlaying());

    // An inactive object counts as disabled.
    source.GetSceneObject().SetActive(false);
    EXPECT_FALSE(source.IsPlaying());
    source.Play();
    EXPECT_EQ(log.Count(LogLevel::Warning, "AudioSource.Play was called on a disabled audio source"), 2);
}

TEST_F(AudioSourceTest, ChangingTheClipStopsThePlayback) {
    AudioSource& source = Source("Raccoon");
    source.SetClip(&Constant("Rhythm", 0.5f, 100 * kFrame));
    source.SetLoop(true);
    source.Play();
    Step();
    // The clips are constant, so the level in the mix tells which one sounds: 0.5 or 0.25. The new
    // clip needs its own Play.
    source.SetClip(&Constant("Drums", 0.25f, 100 * kFrame));
    EXPECT_FALSE(source.IsPlaying());
    Step();
    EXPECT_EQ(Mixed(kFrame, kFrame), Repeat(0.0f, kFrame));
    source.Play();
    Step();
    EXPECT_EQ(Mixed(2 * kFrame, kFrame), Repeat(0.25f, kFrame));

    // A clip freed under the playing source (its store unloaded, say) ends the playback too.
    clips.back().reset();
    // The freed clip is the one made last, which is now playing. The source loops, so only the
    // loss of its clip can have ended the playback.
    Step();
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(Mixed(3 * kFrame, kFrame), Repeat(0.0f, kFrame));
}

TEST_F(AudioSourceTest, RatePitchAndChannelsShapeTheOutput) {
    const std::vector<float> ramp = audiotest::Ramp(4 * kFrame);
    struct Case {
        const char* name;
        int rate;
        float pitch;
        std::function<float(int)> expected;  // left sample of output frame i
    };
    // At half rate the clip moves half a frame per output frame, and odd frames lie midway between
    // two samples: frame 3 gives k = 1 and the mean of ramp[1] and ramp[2]. At double pitch frame
    // 3 reads ramp[6]. The lambdas refer to `ramp`, which must outlive the table.
    const std::vector<Case> cases = {
        {"half rate", 24000, 1.0f,
         [&](int i) {
             const auto k = static_cast<std::size_t>(i / 2);
             return i % 2 == 0 ? ramp[k] : ramp[k] + (ramp[k + 1] - ramp[k]) * 0.5f;
         }},
        {"double pitch", 48000, 2.0f, [&](int i) { return ramp[static_cast<std::size_t>(2 * i)]; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSource& source = Source(c.name);
        source.SetClip(&MakeClip(c.name, ramp, 1, c.rate));
        source.SetPitch(c.pitch);
        source.Play();
        // Mixed counts from the start of the test, so the second case has to begin at the 800
        // frames already mixed, not at 0.
        const std::int64_t start = mixer.FramesMixed();
        Step();
        for (int i = 0; i < kFrame; ++i) {
            ASSERT_FLOAT_EQ(Mixed(static_cast<int>(start) + i, 1)[0], c.expected(i)) << i;
        }
        source.Stop();
    }

    // Stereo keeps its sides apart; each source's own output holds only its own sound.
    AudioSource& stereo = Source("Stereo");
    stereo.SetClip(&MakeClip("Sides", {0.5f, -0.25f, 0.5f, -0.25f}, 2));
    stereo.SetLoop(true);
    stereo.Play();
    AudioSource& other = Source("Other");
    other.SetClip(&Constant("Hum", 0.125f, 100 * kFrame));
    other.Play();
    Step();
    std::vector<float> left(4), right(4), hum(4);
    stereo.GetOutputData(left.data(), 4, 0);
    stereo.GetOutputData(right.data(), 4, 1);
    other.GetOutputData(hum.data(), 4, 1);
    EXPECT_EQ(left, Repeat(0.5f, 4));
    EXPECT_EQ(right, Repeat(-0.25f, 4));
    EXPECT_EQ(hum, Repeat(0.125f, 4));
    std::vector<float> mix(4);
    mixer.GetOutputData(mix.data(), 4, 1);
    // The right side of the mix sums both sources: -0.25 from the stereo clip and 0.125 from the
    // mono one.
    EXPECT_EQ(mix, Repeat(-0.125f, 4));
}

TEST_F(AudioSourceTest, TheApplicationPauseHoldsEverySource) {
    const std::vector<float> ramp = audiotest::Ramp(4 * kFrame);
    AudioSource& source = Source("Music");
    source.SetClip(&MakeClip("Ramp", ramp));
    source.Play();
    Step();
    // While paused the mixer still adds a frame of silence, but the clip's position stays at 800
    // and resumes from there.
    engine.SetPaused(true);
    Step();
    engine.SetPaused(false);
    Step();
    EXPECT_EQ(mixer.FramesMixed(), 3 * kFrame);  // the stream keeps the clock's pace
    EXPECT_EQ(Mixed(kFrame, kFrame), Repeat(0.0f, kFrame));
    EXPECT_EQ(Mixed(2 * kFrame, kFrame),
              std::vector<float>(ramp.begin() + kFrame, ramp.begin() + 2 * kFrame));
}

TEST_F(AudioSourceTest, ContentSetsTheFieldsAndCallsTheOperations) {
    testsupport::TempContent content;
    // A float file at the mixer's rate needs no rounding or rate conversion, so the mix can be
    // compared exactly.
    ASSERT_TRUE(audiotest::WriteSound(content.Root() / "Audio/Ramp.wav", audiotest::Ramp(kFrame), 1, 48000,
                                      SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    content.Write("Scenes/Song.scene.json", R"({ "objects": [
      { "id": "radio", "name": "Radio", "components": [
        { "type": "AudioSource", "clip": "Audio/Ramp", "volume": 0.5, "loop": true, "playOnAwake": true,
          "pitch": 1, "mute": false, "spatialBlend": 1 } ] } ] })");
    auto& resources = engine.AddModule<engine::ResourcesModule>(content.Root());
    engine.AddModule<engine::SceneManager>().LoadScene("Song");
    Step();
    AudioSource* source = engine::FindObjectOfType<AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_TRUE(source->Loop());
    EXPECT_EQ(Played("Audio/Ramp"), 1);
    const std::vector<float> ramp = audiotest::Ramp(kFrame);
    for (int i = 0; i < kFrame; ++i)
        ASSERT_EQ(Mixed(i, 1)[0], ramp[static_cast<std::size_t>(i)] * 0.5f);

    // Operations by name, as hooks and animation events call them.
    AudioClip* clip = resources.Store().Load<AudioClip>("Audio/Ramp");
    source->GetSceneObject().SendMessage("Stop");
    EXPECT_FALSE(source->IsPlaying());
    // std::any does not convert, so the argument is wrapped as a Ref<AudioClip> and not as the raw
    // pointer; PlayDelayed below gets a float, not a double.
    source->GetSceneObject().SendMessage("PlayOneShot", std::any(engine::Ref<AudioClip>(clip)));
    EXPECT_EQ(Played("Audio/Ramp"), 2);
    source->GetSceneObject().SendMessage("Stop");
    source->GetSceneObject().SendMessage("PlayDelayed", std::any(0.5f));
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(log.CountLevel(LogLevel::Error), 0);
}

// Frames per step need not be whole: 48000 / 7 is about 6857.14. Rounding each step down would
// give 70 x 6857 = 479990, ten short, so the fraction must carry over from step to step.
TEST(AudioMixerClockTest, TheStreamStaysInStepWithTheClock) {
    struct Case {
        double delta;
        int frames;
        std::int64_t mixed;
    };
    const std::vector<Case> cases = {
        {1.0 / 60, 600, 480000}, {1.0 / 7, 70, 480000}, {1.0 / 144, 1440, 480000},
        {0.0123, 1000, 590400},  {0.5, 1, 24000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delta);
        engine::Engine engine;
        auto& mixer = engine.AddModule<AudioMixer>();
        engine.RunFrames(c.frames, c.delta);
        EXPECT_EQ(mixer.FramesMixed(), c.mixed);
    }
}

}  // namespace
