// Costs of audio: mixing many playing voices into the 48 kHz stereo stream, one spectrum
// of a source's output, and the microphone's sample-rate conversion against sox doing the
// same conversion. docs/PERFORMANCE.md lists the targets and the figures.
//
// Targets: 32 voices mixed at least 200 times faster than real time ("x_realtime",
// seconds of sound mixed per second of CPU); one 1024-bin spectrum under 20 us; the
// microphone's conversion at least as fast as sox's ("oursVsSox" of 1 or more). The mixing
// benchmarks also count heap allocations in steady state (replaced operator new below);
// the target there is zero.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/Engine.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFile.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSpectrum.h"
#include "engine/audio/Microphone.h"
#include "engine/audio/Resample.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"

#include "support/AllocationCounter.h"

namespace {

using benchmark::Counter;

constexpr int kVoices = 32;
constexpr double kFrame = 1.0 / 60.0;

// A clip of a few seconds of tone at `rate`: long enough that the voices do not sit in cache.
std::unique_ptr<engine::AudioClip> ToneClip(int channels, int rate, double frequency) {
    const int frames = 3 * rate;
    auto clip = engine::AudioClip::Create("Bench/Tone", frames, channels, rate);
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    for (int i = 0; i < frames; ++i) {
        const auto s = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * frequency * i / rate));
        for (int c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(i * channels + c)] = s;
    }
    clip->SetData(samples.data(), frames * channels, 0);
    return clip;
}

// 32 looping sources, half on mono and half on stereo clips at `clipRate`, each at its own
// offset, all playing; the story's scenes have at most a dozen.
struct Orchestra {
    explicit Orchestra(int clipRate) {
        engine::Log::SetTerminalEnabled(false);
        mixer = &engine.AddModule<engine::AudioMixer>();
        mono = ToneClip(1, clipRate, 440.0);
        stereo = ToneClip(2, clipRate, 660.0);
        for (int v = 0; v < kVoices; ++v) {
            auto& source = engine::SceneObject::Create("Voice").AddComponent<engine::AudioSource>();
            source.SetClip(v % 2 == 0 ? mono.get() : stereo.get());
            source.SetLoop(true);
            source.SetVolume(0.8f);
            source.Play();
            source.SetTime(0.037f * static_cast<float>(v));
        }
    }
    engine::Engine engine;
    engine::AudioMixer* mixer = nullptr;
    std::unique_ptr<engine::AudioClip> mono, stereo;
};

// One second of sound per iteration, mixed in one call.
void BM_Mix32Voices(benchmark::State& state) {
    Orchestra orchestra(static_cast<int>(state.range(0)));
    orchestra.mixer->Mix(engine::AudioMixer::kSampleRate);  // warm-up
    const std::uint64_t before = Allocations();
    for (auto _ : state)
        orchestra.mixer->Mix(engine::AudioMixer::kSampleRate);
    const std::uint64_t allocations = Allocations() - before;  // read before the counters allocate
    state.counters["x_realtime"] = Counter(static_cast<double>(state.iterations()), Counter::kIsRate);
    state.counters["allocs_per_second"] =
        Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Mix32Voices)->Arg(44100)->Arg(48000)->Arg(22050)->Unit(benchmark::kMillisecond);

// The same through the frame loop: 60 engine frames of 1/60 s per iteration.
void BM_Mix32VoicesInFrames(benchmark::State& state) {
    Orchestra orchestra(44100);
    orchestra.engine.RunFrames(8, kFrame);
    const std::uint64_t before = Allocations();
    for (auto _ : state)
        orchestra.engine.RunFrames(60, kFrame);
    const std::uint64_t allocations = Allocations() - before;
    state.counters["x_realtime"] = Counter(static_cast<double>(state.iterations()), Counter::kIsRate);
    state.counters["allocs_per_frame"] =
        Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations() * 60));
}
BENCHMARK(BM_Mix32VoicesInFrames)->Unit(benchmark::kMillisecond);

// One spectrum of a playing source's output, as the clap detector reads it.
void BM_SourceSpectrum(benchmark::State& state) {
    const int bins = static_cast<int>(state.range(0));
    Orchestra orchestra(44100);
    orchestra.mixer->Mix(engine::AudioMixer::kSampleRate);
    auto* source = engine::FindObjectOfType<engine::AudioSource>();
    std::vector<float> spectrum(static_cast<std::size_t>(bins));
    source->GetSpectrumData(spectrum.data(), bins, 0, engine::SpectrumWindow::Blackman);  // prepares the size
    const std::uint64_t before = Allocations();
    for (auto _ : state) {
        source->GetSpectrumData(spectrum.data(), bins, 0, engine::SpectrumWindow::Blackman);
        benchmark::DoNotOptimize(spectrum.data());
        benchmark::ClobberMemory();
    }
    const std::uint64_t allocations = Allocations() - before;
    state.counters["allocs_per_spectrum"] =
        Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SourceSpectrum)->Arg(1024)->Arg(64)->Arg(8192)->Unit(benchmark::kMicrosecond);

// --- The microphone's conversion against sox ------------------------------------------

constexpr double kSoundSeconds = 60.0;

// A minute of a tone under noise, mono at `rate`, kept below full scale so that neither side clips.
const std::vector<float>& Sound(int rate) {
    static std::map<int, std::vector<float>> sounds;
    std::vector<float>& sound = sounds[rate];
    if (sound.empty()) {
        std::mt19937 rng(3);
        std::normal_distribution<float> noise(0.0f, 0.05f);
        sound.resize(static_cast<std::size_t>(kSoundSeconds * rate));
        for (std::size_t i = 0; i < sound.size(); ++i) {
            const double t = static_cast<double>(i) / rate;
            sound[i] = static_cast<float>(0.4 * std::sin(2.0 * std::numbers::pi * 1000.0 * t)) + noise(rng);
        }
    }
    return sound;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Runs a program with its arguments (no shell) and waits for it; false when it did not exit 0.
bool Run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Seconds per sox run of the same sound, kept by its benchmark so ours can state the ratio.
std::map<std::pair<int, int>, double> gSoxSeconds;

// sox on the sound as a float WAV file, written out float again, with `effect` (nothing, or
// the conversion at sox's default high quality, the quality the microphone asks libsoxr for).
// Each run is timed from the start of the process to its end, so it includes starting up and
// reading and writing the files: BM_SoxCopy, the same run without the conversion, shows that
// share. Mean seconds per run; 0 when sox cannot run.
double TimeSox(benchmark::State& state, int from, const std::vector<std::string>& effect) {
    std::string pattern = (std::filesystem::temp_directory_path() / "brambleton-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return 0;
    }
    const std::filesystem::path folder = pattern;
    const std::string in = (folder / "in.wav").string();
    std::vector<std::string> command = {
        "sox", "-q", "-V1", "-D", in, "-e", "floating-point", (folder / "out.wav").string()};
    command.insert(command.end(), effect.begin(), effect.end());
    engine::WavWriter writer;
    std::string error;
    const std::vector<float>& sound = Sound(from);
    double total = 0;
    const bool written = writer.Open(in, 1, from, error) &&
                         writer.Write(sound.data(), static_cast<std::int64_t>(sound.size()));
    writer.Close();
    if (!written) {
        state.SkipWithError(error.empty() ? "the sound file cannot be written" : error.c_str());
    } else if (!Run(command)) {
        state.SkipWithError("sox did not run: scripts/setup installs it");
    } else {
        for (auto _ : state) {
            const auto begin = std::chrono::steady_clock::now();
            Run(command);
            const double seconds = Seconds(std::chrono::steady_clock::now() - begin);
            state.SetIterationTime(seconds);
            total += seconds;
        }
        state.counters["x_realtime"] =
            Counter(kSoundSeconds / (total / static_cast<double>(state.iterations())));
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return total > 0 ? total / static_cast<double>(state.iterations()) : 0;
}

// sox converting a minute of sound from range(0) Hz to range(1) Hz.
void BM_SoxConversion(benchmark::State& state) {
    const int from = static_cast<int>(state.range(0));
    const int to = static_cast<int>(state.range(1));
    gSoxSeconds[{from, to}] = TimeSox(state, from, {"rate", "-h", std::to_string(to)});
}

// For reference: the same sox run without the conversion (start-up and the files alone).
void BM_SoxCopy(benchmark::State& state) {
    TimeSox(state, static_cast<int>(state.range(0)), {});
}

// The microphone's conversion (ResampleMono) of the same minute, in memory.
void BM_ResampleMono(benchmark::State& state) {
    const int from = static_cast<int>(state.range(0));
    const int to = static_cast<int>(state.range(1));
    const std::vector<float>& sound = Sound(from);
    std::vector<float> out;
    std::string error;
    double total = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        if (!engine::ResampleMono(sound, from, to, out, error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(out.data());
        const double seconds = Seconds(std::chrono::steady_clock::now() - begin);
        state.SetIterationTime(seconds);
        total += seconds;
    }
    if (total <= 0) return;
    const double ours = total / static_cast<double>(state.iterations());
    state.counters["x_realtime"] = Counter(kSoundSeconds / ours);
    // sox's time over ours: 1 or more meets the target.
    if (const auto sox = gSoxSeconds.find({from, to}); sox != gSoxSeconds.end() && sox->second > 0)
        state.counters["oursVsSox"] = Counter(sox->second / ours);
}

// The conversions the story's sounds go through: the clap samples (44.1 kHz) and the
// synthesised narration (22.05 kHz) to the detectors' 22 kHz, and a 48 kHz recording to 16 kHz.
void ConversionArgs(benchmark::internal::Benchmark* b) {
    b->Args({44100, 22000})
        ->Args({22050, 22000})
        ->Args({48000, 16000})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_SoxConversion)->Apply(ConversionArgs);
BENCHMARK(BM_SoxCopy)->Arg(44100)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResampleMono)->Apply(ConversionArgs);

// A scenario step that gives the clap microphone a file it heard before, then the spectrum
// detector starting its 22 kHz recording over, as it does every cycle: the file (10 s at
// 44.1 kHz) is decoded and converted once, so this costs next to nothing after the first.
void BM_MicrophoneFeedSwitch(benchmark::State& state) {
    engine::Log::SetTerminalEnabled(false);
    std::string pattern = (std::filesystem::temp_directory_path() / "brambleton-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path folder = pattern;
    {
        engine::Engine engine;
        auto& microphones = engine.AddModule<engine::MicrophoneModule>(folder);
        const std::vector<float>& sound = Sound(44100);
        engine::WavWriter writer;
        std::string error;
        const bool written = writer.Open(folder / "clap.wav", 1, 44100, error) &&
                             writer.Write(sound.data(), static_cast<std::int64_t>(sound.size() / 6));
        writer.Close();
        if (!written || !microphones.AddDevice("Mic", "", false, error)) {
            state.SkipWithError(error.c_str());
        } else {
            for (auto _ : state) {
                if (!microphones.SetFeed("Mic", "clap.wav", false, error) ||
                    microphones.Start("Mic", true, 1, 22000) == nullptr) {
                    state.SkipWithError(error.c_str());
                    break;
                }
            }
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_MicrophoneFeedSwitch)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
