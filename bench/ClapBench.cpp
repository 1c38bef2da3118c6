// Costs of the clap detectors. docs/PERFORMANCE.md lists the targets and the figures.
//
// Targets: the loudness trigger's per-frame scan (MicrophoneTrigger::Update at 22,000 Hz and
// 60 frames per second: about 367 new samples read from the looping buffer and scanned, none
// loud enough to trigger) under 1 us; one analysis of the spectrum detector (the 1,024-bin
// Blackman spectrum of the source that plays the microphone buffer, folded into 8 bands, and
// the clap decision) under 30 us; the clap listener's frame (ClapListener::Update recording at
// 48,000 Hz at 60 frames per second: 800 new microphone samples and 800 frames of the mix through
// its two detectors) under 20 us with no allocation. All count heap allocations in steady state.
//
// Both drive a real engine whose microphone hears quiet noise. The trigger's Update is timed
// alone: the component is disabled so that the frame does not run it, and the benchmark calls
// it after each frame, when the microphone has written the frame's samples. The analysis runs
// inside a routine of MicrophoneInputManager, so it is timed through the calls that routine
// makes, on the manager's own playing source.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "clap/ClapListener.h"
#include "clap/MicrophoneInputManager.h"
#include "clap/MicrophoneTrigger.h"
#include "engine/Engine.h"
#include "engine/audio/AudioFile.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSpectrum.h"
#include "engine/audio/Microphone.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/reflection/ReadContext.h"
#include "engine/reflection/TypeInfo.h"

#include "support/AllocationCounter.h"

namespace {

using benchmark::Counter;
using Corvane::Brambleton::MicrophoneInputManager;
namespace fs = std::filesystem;

constexpr int kRate = 22000;
constexpr double kFrame = 1.0 / 60.0;

// Two seconds of noise at 22 kHz, between -0.7 and 0.7 (below the trigger's 0.8), in a
// temporary folder that goes away with it.
class NoiseFile {
public:
    NoiseFile() {
        std::string pattern = (fs::temp_directory_path() / "clap-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) folder_ = pattern;
        std::vector<float> samples(2 * kRate);
        std::uint32_t state = 12345;
        for (float& s : samples) {
            state = state * 1664525u + 1013904223u;
            s = (static_cast<float>(state >> 8) / 16777216.0f * 2.0f - 1.0f) * 0.7f;
        }
        engine::WavWriter writer;
        std::string error;
        ok_ = !folder_.empty() && writer.Open(Path(), 1, kRate, error) &&
              writer.Write(samples.data(), static_cast<std::int64_t>(samples.size()));
        writer.Close();
    }
    ~NoiseFile() {
        std::error_code ignored;
        if (!folder_.empty()) fs::remove_all(folder_, ignored);
    }
    NoiseFile(const NoiseFile&) = delete;
    NoiseFile& operator=(const NoiseFile&) = delete;

    bool Ok() const { return ok_; }
    fs::path Path() const { return folder_ / "noise.wav"; }

private:
    fs::path folder_;
    bool ok_ = false;
};

// An engine whose one microphone, "Mic", hears the noise over and over.
struct ListeningEngine {
    explicit ListeningEngine(const NoiseFile& noise) {
        engine::Log::SetTerminalEnabled(false);
        engine.AddModule<engine::AudioMixer>();
        std::string error;
        ok = noise.Ok() && engine.AddModule<engine::MicrophoneModule>().AddDevice(
                               "Mic", noise.Path().string(), true, error);
    }
    engine::Engine engine;
    bool ok = false;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One frame's scan of the loudness trigger, with its default 22,000 Hz.
void BM_TriggerFrameScan(benchmark::State& state) {
    const NoiseFile noise;
    ListeningEngine listening(noise);
    auto& trigger = engine::SceneObject::Create("Microphone Trigger").AddComponent<MicrophoneTrigger>();
    int triggers = 0;
    trigger.Trigger += [&triggers] { ++triggers; };
    trigger.Rec();
    trigger.SetEnabled(false);  // the benchmark calls Update itself, after each frame
    if (!listening.ok || !trigger.IsRecording() || trigger.SampleFrequency() != kRate) {
        state.SkipWithError("the trigger does not record the noise at 22 kHz");
        return;
    }
    for (int i = 0; i < 120; ++i) {  // warm-up: its read buffer has reached its size
        listening.engine.Step(kFrame);
        trigger.Update();
    }
    std::int64_t samples = 0;
    int before = engine::Microphone::GetPosition("Mic");
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        listening.engine.Step(kFrame);
        const int position = engine::Microphone::GetPosition("Mic");
        samples += (position - before + kRate) % kRate;
        before = position;
        const std::uint64_t allocatedBefore = benchsupport::Allocations();
        const auto start = std::chrono::steady_clock::now();
        trigger.Update();
        state.SetIterationTime(SecondsSince(start));
        allocations += benchsupport::Allocations() - allocatedBefore;
    }
    if (triggers != 0) {
        state.SkipWithError("the noise triggered; the scan stopped early");
        return;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["samples_per_frame"] = Counter(static_cast<double>(samples) / iterations);
    state.counters["allocs_per_frame"] = Counter(static_cast<double>(allocations) / iterations);
}
BENCHMARK(BM_TriggerFrameScan)->UseManualTime()->Unit(benchmark::kNanosecond);

// One frame of the clap listener recording at 48 kHz, with the mixer's output as its reference.
void BM_ListenerFrame(benchmark::State& state) {
    const NoiseFile noise;
    ListeningEngine listening(noise);
    auto& listener = engine::SceneObject::Create("Hand Claps").AddComponent<Corvane::Brambleton::ClapListener>();
    int claps = 0;
    listener.Clapped += [&claps](double) { ++claps; };
    listener.SetSampleFrequency(48000);
    listener.Listen();
    listener.SetEnabled(false);  // the benchmark calls Update itself, after each frame
    for (int i = 0; i < 120; ++i) {
        listening.engine.Step(kFrame);
        listener.Update();
    }
    if (!listening.ok || !listener.IsListening() || listener.DetectorRate() != 48000) {
        state.SkipWithError("the listener does not hear the noise at 48 kHz");
        return;
    }
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        listening.engine.Step(kFrame);
        const std::uint64_t allocatedBefore = benchsupport::Allocations();
        const auto start = std::chrono::steady_clock::now();
        listener.Update();
        state.SetIterationTime(SecondsSince(start));
        allocations += benchsupport::Allocations() - allocatedBefore;
    }
    if (claps != 0) {
        state.SkipWithError("steady noise was taken for a clap");
        return;
    }
    state.counters["allocs_per_frame"] = Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_ListenerFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One analysis of the spectrum detector with its defaults, on the source that plays its
// microphone buffer: what its analysis routine does at each pass.
void BM_SpectrumAnalysis(benchmark::State& state) {
    const NoiseFile noise;
    ListeningEngine listening(noise);
    engine::SceneObject& listener = engine::SceneObject::Create("Clap Listener");
    auto& source = listener.AddComponent<engine::AudioSource>();
    auto& manager = listener.AddComponent<MicrophoneInputManager>();
    const engine::FieldInfo* field = manager.Type()->FindField("micAudioSource");
    engine::ReadContext context;
    context.findObject = [&listener](std::string_view) { return &listener; };
    const bool wired =
        field != nullptr && field->read(static_cast<engine::Object*>(&manager), "#Clap Listener", context);
    listening.engine.Step(kFrame);  // the manager picks the microphone
    manager.StartListening();
    listening.engine.RunFrames(20, kFrame);
    if (!listening.ok || !wired || !source.IsPlaying() || manager.TotalClapCount() == 0) {
        state.SkipWithError("the manager does not analyse a playing source");
        return;
    }
    constexpr int kBins = 1024;  // spectrumSamples
    constexpr int kBands = 8;    // bandsCount
    std::vector<float> spectrum;
    std::vector<float> bands;
    bands.reserve(kBands);
    auto analyse = [&] {
        spectrum.assign(kBins, 0.0f);
        bands.clear();
        source.GetSpectrumData(spectrum.data(), kBins, 0, engine::SpectrumWindow::Blackman);
        MicrophoneInputManager::FoldBands(spectrum.data(), kBands, bands);
        return MicrophoneInputManager::IsClap(bands, 0.95f, 0.65f);
    };
    analyse();  // prepares the spectrum size
    const std::uint64_t before = benchsupport::Allocations();
    for (auto _ : state) {
        bool clap = analyse();
        benchmark::DoNotOptimize(clap);
        benchmark::ClobberMemory();
    }
    const std::uint64_t allocations = benchsupport::Allocations() - before;
    state.counters["allocs_per_analysis"] =
        Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SpectrumAnalysis)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
