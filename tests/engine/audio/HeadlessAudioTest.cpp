/*
 * Runs whole scenarios without a display or sound card and checks sound going in and out. For
 * input, a test component drains a looping microphone clip into a list that outlives the run, and
 * the test searches that list for the sounds the timeline played. For output, the mix is written
 * to a file and read back. The remaining tests feed in faulty microphone settings and steps and
 * compare the exit code and the error text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "engine/audio/AudioTestSupport.h"
#include "engine/audio/Microphone.h"
#include "engine/backends/headless/ScenarioRun.h"
#include "engine/log/Log.h"
#include "engine/reflection/Registration.h"
#include "support/ScenarioFixture.h"

using testing::HasSubstr;

namespace {

// Everything the taps below have read from their microphone clips, in order.
std::vector<float>& Heard() {
    // The engine builds the component from scene JSON and the test holds no pointer to it, so the
    // samples go through this shared list. It lives as long as the process and must be cleared
    // before each run.
    static std::vector<float> heard;
    return heard;
}

// Reads the microphone the way a loudness detector does: every frame, the samples that
// arrived since the last frame, straight from the looping clip.
class MicrophoneTap : public engine::Component {
    REFLECTED_TYPE(MicrophoneTap);

public:
    void Start() override {
        clip_ = engine::Microphone::Start("", true, 1, rate);
        readHead_ = 0;
    }
    void Update() override {
        engine::AudioClip* clip = clip_.Get();
        // Without a clip or a running recording there is no valid position to read from, so the
        // read head stays where it is.
        if (clip == nullptr || !engine::Microphone::IsRecording("")) return;
        const int n = clip->Samples();
        const int position = engine::Microphone::GetPosition("");
        // The position wraps with the clip. Adding n keeps the difference from going negative:
        // with n = 22050, a read head at 21900 and a position of 200, count is 350. A full lap
        // between two updates would look like 0, so updates must come more often than the clip
        // wraps.
        const int count = (position + n - readHead_) % n;
        if (count == 0) return;
        buffer_.resize(static_cast<std::size_t>(count));
        // The range may run past the clip's end, as in 21900 + 350, and the samples are then
        // expected to go on from its start. The read head wraps the same way below.
        clip->GetData(buffer_.data(), count, readHead_);
        Heard().insert(Heard().end(), buffer_.begin(), buffer_.end());
        readHead_ = (readHead_ + count) % n;
    }

    int rate = 22050;

private:
    engine::Ref<engine::AudioClip> clip_;
    int readHead_ = 0;
    std::vector<float> buffer_;
};

// Makes the component available to scenes under this type name and lets them set `rate`, so one
// class serves all three recording rates.
REGISTER_COMPONENT(MicrophoneTap, "Test.MicrophoneTap") {
    type.Field("rate", &MicrophoneTap::rate);
}

const char* const kClapFile = "/usr/share/hydrogen/data/drumkits/Gimme A Hand 1.0/HandClap-Hard.wav";

class HeadlessAudioTest : public testsupport::ScenarioTest {
protected:
    HeadlessAudioTest() {
        content.Write("Scenes/Quiet.scene.json", R"({ "objects": [ { "name": "Main Camera" } ] })");
    }

    int Run(const std::string& json, const std::string& audioOut = {}) { return RunScenario(json, audioOut); }
};

// The first offset from which `heard` holds all of `sound`, exactly; -1 when none does.
long FindExactly(const std::vector<float>& heard, const std::vector<float>& sound) {
    // An empty sound would match at offset 0, so a file that failed to load would pass as heard;
    // it counts as not found instead.
    if (sound.empty() || heard.size() < sound.size()) return -1;
    // The sum on the left avoids a subtraction of unsigned sizes, and the last offset tried is the
    // one where the sound ends exactly with the recording.
    for (std::size_t at = 0; at + sound.size() <= heard.size(); ++at) {
        if (std::equal(sound.begin(), sound.end(), heard.begin() + static_cast<std::ptrdiff_t>(at))) {
            return static_cast<long>(at);
        }
    }
    return -1;
}

// What a recording at `rate` should hear of a mono sound file.
std::vector<float> HeardAt(const std::filesystem::path& file, int rate) {
    // ReadSound leaves these at 0 when the file cannot be read, so the channel check also reports
    // an unreadable file.
    int channels = 0, fileRate = 0;
    const std::vector<float> samples = audiotest::ReadSound(file, channels, fileRate);
    EXPECT_EQ(channels, 1);
    return audiotest::Converted(samples, fileRate, rate);
}

TEST_F(HeadlessAudioTest, AClapAndSpeechReachTheComponentSampleExact) {
    // The sounds come from installed packages, so a machine that lacks one skips the test rather
    // than failing it.
    if (!std::filesystem::exists(kClapFile)) GTEST_SKIP() << "hydrogen-drumkits is not installed";
    if (std::system("command -v espeak-ng >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "espeak-ng is not installed";
    const std::filesystem::path speech = content.Root() / "Voice/clap-your-hands.wav";
    std::filesystem::create_directories(speech.parent_path());
    ASSERT_EQ(
        std::system(
            ("espeak-ng -w '" + speech.string() + "' 'Clap your hands, little bear' 2>/dev/null").c_str()),
        0);

    // The clap plays from 0.5 s, the speech (relative: inside the content folder) from 1.5 s.
    // 44100 Hz is the clap's own rate, 22050 Hz the speech's; 16000 Hz is neither.
    for (int rate : {22050, 44100, 16000}) {
        SCOPED_TRACE(rate);
        std::string scene =
            R"({ "objects": [ { "name": "Ears", "components": [ { "type": "Test.MicrophoneTap", "rate": )" +
            std::to_string(rate) + " } ] } ] }";
        content.Write("Scenes/Listen.scene.json", scene);
        // Otherwise the samples of the previous rate would come first and shift the offsets.
        Heard().clear();
        const int code = Run(std::string(R"({ "startScene": "Listen", "duration": 4.5,
            "device": { "microphones": [ { "name": "Mic", "file": "" } ] },
            "timeline": [
              { "at": 0.5, "microphone": { "device": "Mic", "file": ")") +
                             kClapFile + R"(" } },
              { "at": 1.5, "microphone": { "device": "Mic", "file": "Voice/clap-your-hands.wav" } },
              { "at": 4.4, "expect": { "log": "", "level": "warning", "count": 0 } } ] })");
        ASSERT_EQ(code, 0) << err;

        const std::vector<float> clap = HeardAt(kClapFile, rate);
        const std::vector<float> words = HeardAt(speech, rate);
        // The match is bit for bit. The recording arrives in small pieces, one per frame, yet it
        // must equal the whole file converted in a single call, so a lost, repeated or differently
        // rounded sample at a frame border gives -1.
        const long clapAt = FindExactly(Heard(), clap);
        const long wordsAt = FindExactly(Heard(), words);
        ASSERT_GE(clapAt, 0) << "the clap is not in what the component read";
        ASSERT_GE(wordsAt, 0) << "the speech is not in what the component read";
        // The tap started recording in the first frame (at 1/60 s); each sound starts with the
        // frame its step acts in, which begins one frame before the step's time.
        EXPECT_NEAR(static_cast<double>(clapAt) / rate, 0.5 - 2.0 / 60, 1.0 / rate);
        EXPECT_NEAR(static_cast<double>(wordsAt) / rate, 1.5 - 2.0 / 60, 1.0 / rate);
        // Silence before the clap and after the speech.
        for (long i = 0; i < clapAt; ++i)
            ASSERT_EQ(Heard()[static_cast<std::size_t>(i)], 0.0f) << i;
        for (std::size_t i = static_cast<std::size_t>(wordsAt) + words.size(); i < Heard().size(); ++i) {
            ASSERT_EQ(Heard()[i], 0.0f) << i;
        }
    }
}

TEST_F(HeadlessAudioTest, TheMixedSoundIsWrittenToTheAudioOutFile) {
    // 12000 frames last a quarter of a second, so the other 36000 frames of the one-second run
    // must be silence.
    const std::vector<float> ramp = audiotest::Ramp(12000);
    ASSERT_TRUE(audiotest::WriteSound(content.Root() / "Audio/Ramp.wav", ramp, 1, 48000,
                                      SF_FORMAT_WAV | SF_FORMAT_FLOAT));
    content.Write("Scenes/Song.scene.json", R"({ "objects": [ { "name": "Radio", "components": [
        { "type": "AudioSource", "clip": "Audio/Ramp", "volume": 0.5, "playOnAwake": true } ] } ] })");
    const std::filesystem::path wavFile = content.Root() / "out.wav";
    ASSERT_EQ(Run(R"({ "startScene": "Song", "duration": 1.0,
                       "timeline": [ { "at": 0.5, "expect": { "clipPlayed": "Audio/Ramp", "count": 1 } } ] })",
                  wavFile.string()),
              0)
        << err;
    int channels = 0, rate = 0;
    const std::vector<float> written = audiotest::ReadSound(wavFile, channels, rate);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(rate, 48000);
    // One second of stereo is 96000 values. This has to stop the test when it fails, because the
    // loop below indexes that far.
    ASSERT_EQ(written.size(), 2u * 48000u);
    for (std::size_t i = 0; i < 48000; ++i) {
        const float expected = i < ramp.size() ? ramp[i] * 0.5f : 0.0f;
        ASSERT_EQ(written[2 * i], expected) << i;
        ASSERT_EQ(written[2 * i + 1], expected) << i;
    }

    // The output's folder does not exist, and the run must end with code 2 and an error instead of
    // going on without sound.
    EXPECT_EQ(Run(R"({ "startScene": "Quiet" })", (content.Root() / "no/such/folder/out.wav").string()), 2);
    EXPECT_THAT(err, HasSubstr("cannot write the sound output to"));
    EXPECT_THAT(err, HasSubstr("check that its folder exists and is writable"));
}

TEST_F(HeadlessAudioTest, MistakesInTheMicrophonesStopTheRunWithTheirPlace) {
    struct Case {
        const char* device;
        int code;
        const char* message;
    };
    const std::vector<Case> cases = {
        {R"({ "microphones": {} })", 2, "/device: audio: microphones: expected a list"},
        {R"({ "microphones": [ 3 ] })", 2, "microphones/0: a microphone is { \"name\""},
        {R"({ "microphones": [ { "file": "" } ] })", 2, "microphones/0: a microphone needs a \"name\""},
        {R"({ "microphones": [ { "name": "" } ] })", 2, "microphones/0/name: a microphone needs a name"},
        {R"({ "microphones": [ { "name": "A", "volume": 1 } ] })", 2,
         "microphones/0: unknown key \"volume\""},
        {R"({ "microphones": [ { "name": "A", "loop": 1 } ] })", 2,
         "microphones/0/loop: expected true or false"},
        {R"({ "microphones": [ { "name": "A" }, { "name": "A" } ] })", 2,
         "microphones/1: there are two microphones called 'A'"},
        {R"({ "microphones": [ { "name": "A", "file": "missing.wav" } ] })", 2,
         "microphones/0: cannot hear 'missing.wav': the file cannot be opened"},
        {R"({ "microphones": [ { "name": "A", "file": "Scenes/Quiet.scene.json" } ] })", 2,
         "cannot hear 'Scenes/Quiet.scene.json': it is not a sound file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        // The fragment is pasted in as the scenario's device. Every case expects code 2 and, apart
        // from the file that is not a sound, a message that says where in the list the mistake is.
        EXPECT_EQ(Run(std::string(R"({ "startScene": "Quiet", "device": )") + c.device + "}"), c.code);
        EXPECT_THAT(err, HasSubstr(c.message));
    }
}

TEST_F(HeadlessAudioTest, MicrophoneStepsAreCheckedWhenReadAndWhenPerformed) {
    struct Case {
        const char* step;
        int code;
        const char* message;
    };
    // A code of -1 goes with steps whose form is wrong, found when the scenario is read. A code of
    // 1 goes with well-formed steps that fail when they act, such as one naming a microphone the
    // device does not list or a missing file. The last case is valid and ends with 0.
    const std::vector<Case> cases = {
        {R"("microphone": "Mic")", -1, "/timeline/0/microphone: expected { \"device\""},
        {R"("microphone": { "file": "" })", -1, "a microphone step names its \"device\""},
        {R"("microphone": { "device": "Mic" })", -1, "a microphone step gives a \"file\""},
        {R"("microphone": { "device": "Mic", "file": 2 })", -1,
         "/timeline/0/microphone/file: expected the path"},
        {R"("microphone": { "device": "Mic", "file": "", "gain": 2 })", -1, "unknown key \"gain\""},
        {R"("microphone": { "device": "Desk", "file": "" })", 1,
         "there is no microphone called 'Desk'; the scenario's device lists 'Mic'"},
        {R"("microphone": { "device": "Mic", "file": "gone.wav" })", 1, "cannot hear 'gone.wav'"},
        {R"("microphone": { "device": "Mic", "file": "", "loop": true })", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const int code = Run(std::string(R"({ "startScene": "Quiet",
            "device": { "microphones": [ { "name": "Mic" } ] },
            "timeline": [ { "at": 0.1, )") +
                             c.step + " } ] }");
        EXPECT_EQ(code, c.code);
        // The valid step has no message to look for.
        if (c.code != 0) {
            EXPECT_THAT(err, HasSubstr(c.message));
        }
    }
}

}  // namespace
