// Feeds arbitrary bytes to the sound file decoder, the way content loading reads a
// ".wav", ".ogg" or ".flac" clip (libsndfile through virtual I/O over the bytes).
// Truncated and corrupt files must give one clear warning and no clip; whatever is
// accepted must be a clip within the limits, with only finite samples, that reads
// back with wrapping at any offset.
//
// Sources: fuzz/AudioFileFuzz.cpp src/engine/audio/AudioClip.cpp src/engine/audio/AudioFile.cpp
//   src/engine/log/Log.cpp src/engine/core/Object.cpp, with libsndfile; the fuzz build links the
//   whole engine library, which holds them all.
//   Seeds: short files made with sox, e.g. `sox -n -r 8000 -c 1 seed.wav synth 0.05 sine 440`
//   (and the same as seed.flac and seed.ogg).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/log/Log.h"
#include "support/FuzzSupport.h"

// Debian's libsndfile 1.2 leaves a little Vorbis decoder state behind when it gives up on
// a malformed Ogg stream. That is the system library's fault, not ours: leaks that start
// inside the codec libraries are not reported, every other one still is.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvorbis.so\nleak:libogg.so\nleak:libFLAC.so\nleak:libopus.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::QuietLog();

    constexpr std::string_view kRefusal = "The audio clip 'Fuzz/Input' could not be read: ";
    engine::LogCapture capture;
    std::unique_ptr<engine::AudioClip> clip = engine::AudioClip::FromBytes("Fuzz/Input", data, size);
    if (!clip) {
        // A refusal is one warning that names the clip and gives a reason.
        if (capture.CountLevel(engine::LogLevel::Warning) != 1 ||
            capture.Count(engine::LogLevel::Warning, kRefusal) != 1 ||
            capture.Entries().front().message.size() <= kRefusal.size()) {
            std::abort();
        }
        return 0;
    }
    if (!capture.Entries().empty()) std::abort();  // an accepted file is accepted quietly

    const int frames = clip->Samples();
    const int channels = clip->Channels();
    if (frames < 1 || channels < 1 || channels > engine::kMaxAudioChannels || clip->Frequency() < 1 ||
        clip->Frequency() > engine::kMaxAudioFrequency ||
        static_cast<std::int64_t>(frames) * channels > engine::kMaxAudioSamples) {
        std::abort();
    }
    const std::size_t values = static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels);
    for (std::size_t i = 0; i < values; ++i) {
        if (!std::isfinite(clip->Data()[i])) std::abort();
    }

    // A read across the end wraps to the start.
    const int count = channels * 3;
    std::vector<float> out(static_cast<std::size_t>(count));
    if (!clip->GetData(out.data(), count, frames - 1)) std::abort();
    for (int i = 0; i < count; ++i) {
        const std::size_t frame = static_cast<std::size_t>((frames - 1 + i / channels) % frames);
        const std::size_t at =
            frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(i % channels);
        if (out[static_cast<std::size_t>(i)] != clip->Data()[at]) std::abort();
    }
    return 0;
}
