// Costs of audio: mixing many playing voices into the 48 kHz stereo stream, and one
// spectrum of a source's output. docs/PERFORMANCE.md lists the targets and the figures.
//
// Targets: 32 voices mixed at least 200 times faster than real time ("x_realtime",
// seconds of sound mixed per second of CPU); one 1024-bin spectrum under 20 us. The mixing
// benchmarks also count heap allocations in steady state (replaced operator new below);
// the target there is zero.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <numbers>
#include <vector>

#include "engine/Engine.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSpectrum.h"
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

}  // namespace

BENCHMARK_MAIN();
