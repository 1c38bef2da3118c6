/*
 * Checks loading, decoding and editing of audio clips. Files are generated with known samples or
 * damaged on purpose, then loaded through a resource store, so that length, channels, samples and
 * warnings can be compared with what went in. Loading can succeed on the header alone while
 * decoding fails later, so tests that care about the outcome wait for it first. Clips made in
 * memory cover wrapping reads and writes and the limits of creation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/ResourceStore.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioTestSupport.h"
#include "support/EngineFixture.h"
#include "support/TempContent.h"

using engine::AudioClip;
using engine::LogLevel;

namespace {

class AudioClipTest : public testsupport::EngineTest {
protected:
    // The module belongs to the engine, and `store` merely points into it.
    AudioClipTest() { store = &engine.AddModule<engine::ResourcesModule>(content.Root()).Store(); }

    std::filesystem::path File(const std::string& relative) const { return content.Root() / relative; }

    // Opened in binary mode, since a translated line ending would damage the sound data.
    std::string Bytes(const std::string& relative) const {
        std::ifstream in(File(relative), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    testsupport::TempContent content;
    engine::ResourceStore* store = nullptr;
};

// Half a second of a sine on the left and its negation on the right (mono: left only).
std::vector<float> Tone(int channels, int rate) {
    // Half of `rate` as a count of frames is half a second at any rate, for example 11025 frames
    // at 22050 Hz.
    const std::vector<float> sine = audiotest::Sine(rate / 2, 440.0, rate, 0.5f);
    std::vector<float> out;
    for (float s : sine) {
        out.push_back(s);
        // Samples are interleaved, left then right. With opposite signs a swap of the two channels
        // changes every sample that is not zero, and a mix of them cancels out.
        if (channels == 2) out.push_back(-s);
    }
    return out;
}

TEST_F(AudioClipTest, EachFormatDecodesWithItsLengthChannelsAndRate) {
    struct Case {
        const char* path;
        const char* extension;
        int format;
        int channels;
        int rate;
        float tolerance;
    };
    // Float samples must come back exactly, 16-bit ones within one step of 1/32768. Vorbis is
    // lossy and gets a wider margin.
    const std::vector<Case> cases = {
        {"Audio/Float", ".wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, 22050, 0.0f},
        {"Audio/Pcm", ".wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100, 1.0f / 32768},
        {"Audio/Lossless", ".flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 48000, 1.0f / 32768},
        {"Audio/Lossy", ".ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 0.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::vector<float> tone = Tone(c.channels, c.rate);
        // The file is written with its extension but loaded without it, so the store has to find
        // the format itself.
        ASSERT_TRUE(audiotest::WriteSound(File(std::string(c.path) + c.extension), tone, c.channels, c.rate,
                                          c.format));
        AudioClip* clip = store->Load<AudioClip>(c.path);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->Path(), c.path);
        // Drops the six characters of "Audio/", since the name is the path without its folder.
        EXPECT_EQ(clip->Name(), std::string(c.path).substr(6));
        EXPECT_EQ(clip->Channels(), c.channels);
        EXPECT_EQ(clip->Frequency(), c.rate);
        // Samples counts frames, not single values: the stereo clip at 22050 Hz reports 11025
        // while its data holds 22050 floats.
        EXPECT_EQ(clip->Samples(), c.rate / 2);
        EXPECT_FLOAT_EQ(clip->Length(), 0.5f);
        float worst = 0;
        for (std::size_t i = 0; i < tone.size(); ++i)
            worst = std::max(worst, std::abs(clip->Data()[i] - tone[i]));
        EXPECT_LE(worst, c.tolerance);
    }
    EXPECT_EQ(log.CountLevel(LogLevel::Warning), 0);
}

TEST_F(AudioClipTest, BrokenFilesGiveAClearWarningAndNoClip) {
    const std::vector<float> tone = Tone(1, 22050);
    ASSERT_TRUE(audiotest::WriteSound(File("Good/a.wav"), tone, 1, 22050, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    ASSERT_TRUE(
        audiotest::WriteSound(File("Good/a.flac"), tone, 1, 22050, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    ASSERT_TRUE(audiotest::WriteSound(File("Good/a.ogg"), tone, 1, 22050, SF_FORMAT_OGG | SF_FORMAT_VORBIS));
    // Keeps the first 60 % of the bytes, so the header survives and the end of the sound is lost.
    auto cut = [this](const std::string& good) {
        const std::string bytes = Bytes(good);
        return bytes.substr(0, bytes.size() * 6 / 10);
    };
    struct Case {
        const char* file;
        std::string bytes;
        const char* reason;
        bool found = false;  // the header reads well, so the fault shows only once decoded
    };
    // The FLAC header reads well, so that clip is handed out and fails while decoding. The cut Ogg
    // file is refused at once, because its last page is checked on loading. 44 bytes are the size
    // of a plain PCM WAV header, which leaves no samples behind it.
    const std::vector<Case> cases = {
        {"Bad/CutWav.wav", cut("Good/a.wav"), "it is cut short"},
        {"Bad/CutFlac.flac", cut("Good/a.flac"), "it is cut short", true},
        {"Bad/CutOgg.ogg", cut("Good/a.ogg"), "it is cut short: its last Ogg page"},
        {"Bad/HeaderOnly.wav", Bytes("Good/a.wav").substr(0, 44), "it is cut short"},
        {"Bad/Noise.wav", std::string(300, '\x7f'), "not a sound file"},
        {"Bad/Text.flac", "once upon a time", "not a sound file"},
        {"Bad/Empty.ogg", "", "the file is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        log.Clear();
        content.Write(c.file, c.bytes);
        std::string path = c.file;
        // Store paths carry no extension: "Bad/CutWav.wav" is loaded as "Bad/CutWav".
        path = path.substr(0, path.rfind('.'));
        AudioClip* clip = store->Load<AudioClip>(path);
        if (c.found) {
            // It keeps its place (its length is what the header said) and reads as silence.
            ASSERT_NE(clip, nullptr);
            EXPECT_FALSE(clip->WaitUntilLoaded());
            EXPECT_EQ(clip->GetLoadState(), AudioClip::LoadState::Failed);
            EXPECT_EQ(clip->Data(), nullptr);
            std::vector<float> out(4, 1.0f);
            EXPECT_FALSE(clip->GetData(out.data(), 4, 0));
        } else {
            EXPECT_EQ(clip, nullptr);
        }
        // Both ways of failing give exactly one warning. For the FLAC case this has to come after
        // WaitUntilLoaded, since its fault is found during decoding.
        EXPECT_EQ(log.Count(LogLevel::Warning, "The audio clip at '" + path + "' could not be read: "), 1);
        EXPECT_EQ(log.Count(LogLevel::Warning, c.reason), 1)
            << (log.Entries().empty() ? "" : log.Entries()[0].message);
    }
}

// The content's own voice-over: the shape the store's clip reports at once, from the header,
// is the one a full decode finds, and the background decoding gives the same samples.
TEST_F(AudioClipTest, AStoreClipKnowsItsShapeAtOnceAndDecodesInTheBackground) {
    const std::filesystem::path audio = std::filesystem::path(BRAMBLETON_SOURCE_DIR) / "content" / "Audio";
    // Rooted one level above the audio folder, so that the paths loaded below begin with "Audio/".
    engine::ResourceStore game(audio.parent_path());
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(audio)) {
        if (entry.path().extension() != ".ogg") continue;
        SCOPED_TRACE(entry.path().filename().string());
        engine::DecodedAudio whole;
        std::string error;
        // This decodes the whole file on the spot and serves as the reference for the store's
        // clip.
        ASSERT_TRUE(engine::DecodeAudioFile(entry.path(), whole, error)) << error;
        AudioClip* clip = game.Load<AudioClip>("Audio/" + entry.path().stem().string());
        ASSERT_NE(clip, nullptr);
        // The shape is compared before the wait below. Moving these checks after it would no
        // longer show that it is known from the header.
        EXPECT_EQ(clip->Samples(), whole.Frames());
        EXPECT_EQ(clip->Channels(), whole.channels);
        EXPECT_EQ(clip->Frequency(), whole.frequency);
        ASSERT_TRUE(clip->WaitUntilLoaded());
        EXPECT_TRUE(std::equal(whole.samples.begin(), whole.samples.end(), clip->Data()));
        ++checked;
    }
    // Without this the test would pass on a folder with no .ogg files.
    EXPECT_GT(checked, 0);
    EXPECT_EQ(log.CountLevel(LogLevel::Warning), 0);
}

TEST_F(AudioClipTest, ReadsAndWritesWrapAroundTheEnd) {
    std::unique_ptr<AudioClip> clip = AudioClip::Create("Buffer", 4, 2, 8000);
    ASSERT_NE(clip, nullptr);
    // Four stereo frames: the left value is the frame's number and the right one is 10 more, so a
    // result shows which frame and channel it came from.
    const std::vector<float> frames = {0, 10, 1, 11, 2, 12, 3, 13};
    ASSERT_TRUE(clip->SetData(frames.data(), 8, 0));
    struct Case {
        int count;
        int offset;
        std::vector<float> expected;
    };
    // The count is in single values but the offset is in frames: 4 from 1 reads frames 1 and 2.
    // Offset 5 wraps to frame 1 and -1 to frame 3. A count of 3 ends in the middle of a frame, and
    // 20 goes round the 8 values two and a half times.
    const std::vector<Case> cases = {
        {4, 1, {1, 11, 2, 12}},
        {6, 3, {3, 13, 0, 10, 1, 11}},
        {20, 2, {2, 12, 3, 13, 0, 10, 1, 11, 2, 12, 3, 13, 0, 10, 1, 11, 2, 12, 3, 13}},
        {3, 5, {1, 11, 2}},  // offsets past the end wrap
        {2, -1, {3, 13}},    // and so do negative ones
        {0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " from " << c.offset);
        // The extra element at the end stays at -1 unless the read goes too far.
        std::vector<float> out(c.expected.size() + 1, -1.0f);
        EXPECT_TRUE(clip->GetData(out.data(), c.count, c.offset));
        EXPECT_EQ(std::vector<float>(out.begin(), out.end() - 1), c.expected);
        EXPECT_EQ(out.back(), -1.0f);  // nothing beyond count
    }

    // A write across the end lands at the start; one longer than the clip keeps its last pass.
    const std::vector<float> across = {7, 17, 8, 18};
    // Starting at frame 3, the pair 7, 17 fills the last frame and 8, 18 wraps to frame 0.
    ASSERT_TRUE(clip->SetData(across.data(), 4, 3));
    std::vector<float> all(8);
    clip->GetData(all.data(), 8, 0);
    EXPECT_EQ(all, (std::vector<float>{8, 18, 1, 11, 2, 12, 7, 17}));
    std::vector<float> longer(12);
    for (std::size_t i = 0; i < longer.size(); ++i)
        longer[i] = static_cast<float>(100 + i);
    // Twelve values are six frames, written from frame 1. The first two, 100 to 103, land in
    // frames 1 and 2 and are overwritten by 108 to 111 on the second time round.
    ASSERT_TRUE(clip->SetData(longer.data(), 12, 1));
    clip->GetData(all.data(), 8, 0);
    EXPECT_EQ(all, (std::vector<float>{106, 107, 108, 109, 110, 111, 104, 105}));

    EXPECT_FALSE(clip->GetData(nullptr, 2, 0));
    EXPECT_EQ(log.Count(LogLevel::Warning, "AudioClip::GetData on 'Buffer' needs a buffer"), 1);
}

TEST_F(AudioClipTest, CreateRefusesValuesOutOfRange) {
    struct Case {
        int length, channels, frequency;
        const char* reason;
    };
    // The last row stays below the limit in frames but not in values: 40000000 x 2 channels is
    // 80000000, more than 67108864.
    const std::vector<Case> cases = {
        {0, 1, 44100, "at least one sample"}, {10, 0, 44100, "1 to 8 channels"},
        {10, 9, 44100, "1 to 8 channels"},    {10, 1, 0, "1..384000 Hz"},
        {10, 1, 384001, "1..384000 Hz"},      {40000000, 2, 48000, "more than 67108864 samples"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        log.Clear();
        EXPECT_EQ(AudioClip::Create("Made", c.length, c.channels, c.frequency), nullptr);
        EXPECT_EQ(log.Count(LogLevel::Warning, "AudioClip::Create refused 'Made': "), 1);
        EXPECT_EQ(log.Count(LogLevel::Warning, c.reason), 1);
    }
    // The smallest values allowed: one sample at 1 Hz lasts a whole second, and a new clip starts
    // out silent.
    std::unique_ptr<AudioClip> tiny = AudioClip::Create("Tiny", 1, 1, 1);
    ASSERT_NE(tiny, nullptr);
    EXPECT_EQ(tiny->Samples(), 1);
    EXPECT_FLOAT_EQ(tiny->Length(), 1.0f);
    EXPECT_EQ(tiny->Data()[0], 0.0f);
}

}  // namespace
