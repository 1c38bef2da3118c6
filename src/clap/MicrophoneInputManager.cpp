/*
 * Records the microphone into a looping clip, plays it through an audio source and tests that
 * source's spectrum for the shape of a clap. Start picks the device; StartListening launches
 * Recording, which sets up a fresh round each time recordLengthSec has passed and starts Analysis
 * beside it. Each pass of Analysis folds the spectrum into the shared bands, and AnalyzeBands
 * hands them to IsClap and raises OnClap. ResetRecording takes down a round's analysis, listeners
 * and clip, so it has to come before the next round adds its own.
 */
#include "clap/MicrophoneInputManager.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>

#include "engine/core/NumberChars.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSpectrum.h"
#include "engine/audio/Microphone.h"
#include "engine/log/Log.h"
#include "engine/reflection/Registration.h"
#include "engine/time/Time.h"

namespace Corvane::Brambleton {
namespace {

// A layout that fits the largest spectrum holds at most this many bands.
constexpr int kMaxBands = 12;
// The strongest band of a clap has at least this index.
constexpr int kLowestClapBand = 5;

std::string NumberText(float value) {
    std::array<char, 32> digits{};
    const auto written = engine::FloatToChars(digits.data(), digits.data() + digits.size(), value);
    return std::string(digits.data(), written.ptr);
}

// The first index holding `value`.
int IndexOf(std::span<const float> values, float value) {
    return static_cast<int>(std::find(values.begin(), values.end(), value) - values.begin());
}

}  // namespace

// Band i takes 2^(i+1) bins, so the sum is 2 + 4 + ... + 2^bands = 2^(bands+1) - 2. Eight bands
// need 510 bins and fit a spectrum of 512.
int MicrophoneInputManager::BinsNeeded(int bands) {
    return bands < 1 ? 0 : (1 << (bands + 1)) - 2;
}

// Appends to `out` without clearing it, and reads BinsNeeded(bandCount) values. Each bin is
// weighted by its position, and `a` carries the previous band's result into the next, divided by
// all bins read so far. A flat spectrum of 1 gives (1 + 2) / 2 = 1.5, then (1.5 + 3 + 4 + 5 + 6) /
// 6 = 3.25, stored as 150 and 325. The thresholds apply to this scale.
void MicrophoneInputManager::FoldBands(const float* spectrum, int bandCount, std::vector<float>& out) {
    float a = 0;
    int k = 0;
    for (int i = 0; i < bandCount; ++i) {
        const int c = (1 << i) * 2;
        for (int j = 0; j < c; ++j) {
            a += spectrum[k] * static_cast<float>(k + 1);
            ++k;
        }
        a /= static_cast<float>(k);
        out.push_back(a * 100);
    }
}

// p, s and t are the bands of the three highest values; equal values share their first index. With
// p = 6, s = 4 and t = 3 it is a clap at once. With s = 5, a neighbour, the bands below 6 other
// than 5 and 3 must also be quiet. Since p must be at least 5, fewer than six bands never give a
// clap.
bool MicrophoneInputManager::IsClap(std::span<const float> b, float highest, float silent) {
    const int n = static_cast<int>(b.size());
    if (n < 3 || n > kMaxBands) return false;
    const int p = static_cast<int>(std::max_element(b.begin(), b.end()) - b.begin());
    if (p < kLowestClapBand) return false;
    // Negated so that a NaN peak is turned down too.
    if (!(b[p] > highest)) return false;
    std::array<float, kMaxBands> sorted{};
    std::copy(b.begin(), b.end(), sorted.begin());
    std::sort(sorted.begin(), sorted.begin() + n);
    const int s = IndexOf(b, sorted[n - 2]);
    const int t = IndexOf(b, sorted[n - 3]);
    // Neither of the next two strongest bands neighbours the strongest, and the second does
    // not lie two or more bands above it: a clap without looking further.
    if (std::abs(s - p) != 1 && s - p <= 1 && std::abs(t - p) != 1) return true;
    for (int j = 0; j < p; ++j) {
        if (j == s || j == t) continue;
        if (b[j] > silent) return false;
    }
    return true;
}

bool MicrophoneInputManager::LayoutIsValid() {
    const bool sizeOk = spectrumSamples >= engine::SpectrumAnalyser::kMinBins &&
                        spectrumSamples <= engine::SpectrumAnalyser::kMaxBins &&
                        (spectrumSamples & (spectrumSamples - 1)) == 0;
    // The range test comes first, which keeps the shift in BinsNeeded small.
    const bool bandsOk = bandsCount >= 3 && bandsCount <= kMaxBands && BinsNeeded(bandsCount) <= spectrumSamples;
    if (sizeOk && bandsOk) return true;
    if (!layoutReported_) {
        layoutReported_ = true;
        engine::Log::Error("MicrophoneInputManager: cannot analyse " + std::to_string(bandsCount) + " bands of " +
                               std::to_string(spectrumSamples) +
                               " spectrum bins; spectrumSamples is a power of 2 from " +
                               std::to_string(engine::SpectrumAnalyser::kMinBins) + " to " +
                               std::to_string(engine::SpectrumAnalyser::kMaxBins) +
                               " and bandsCount from 3 up to what fits (2^(bandsCount+1) - 2 bins)",
                           this);
    }
    return false;
}

void MicrophoneInputManager::Start() {
    std::vector<std::string> devices = engine::Microphone::Devices();
    if (devices.empty()) return;
    microphoneDevice = std::move(devices.front());
    engine::Log::Info("Device Name: " + *microphoneDevice, this);
}

bool MicrophoneInputManager::IsRecording() const {
    return microphoneDevice && !microphoneDevice->empty() && engine::Microphone::IsRecording(*microphoneDevice);
}

// Drops every listener added to OnClap, so Recording adds its callback only after this call.
void MicrophoneInputManager::ResetRecording() {
    if (analysisRoutine) StopRoutine(analysisRoutine);
    analysisRoutine = {};
    OnClap.RemoveAllListeners();
    if (engine::AudioSource* source = micAudioSource.Get()) {
        source->Stop();
        source->SetClip(nullptr);
    }
}

void MicrophoneInputManager::StartListening(engine::Callback<> onClap) {
    if (recordingRoutine) StopRoutine(recordingRoutine);
    ResetRecording();
    recordingRoutine = StartRoutine(Recording(std::move(onClap)));
}

// Past this check the device is known to have a name, which End needs.
void MicrophoneInputManager::StopListening() {
    if (!IsRecording()) return;
    ResetRecording();
    if (recordingRoutine) StopRoutine(recordingRoutine);
    recordingRoutine = {};
    engine::Microphone::End(*microphoneDevice);
}

engine::Routine MicrophoneInputManager::Recording(engine::Callback<> onClap) {
    for (;;) {
        ResetRecording();
        // The callback is copied into the listener, not moved, because the next round needs it
        // again.
        OnClap.AddListener(engine::Delegate<>([onClap] {
            if (onClap) onClap();
        }));
        bands = {};
        // A negative count would turn into a huge size in the cast.
        bands.reserve(static_cast<std::size_t>(std::max(bandsCount, 0)));
        // Without a device (none was there on the first frame) nothing can record.
        engine::AudioClip* buffer =
            microphoneDevice && !microphoneDevice->empty()
                ? engine::Microphone::Start(*microphoneDevice, true, recordLengthSec, recordFrequency)
                : nullptr;
        if (engine::AudioSource* source = micAudioSource.Get()) {
            source->SetClip(buffer);
            source->SetLoop(true);
        }
        if (IsRecording()) {
            // The first samples arrive in a later frame; poll without holding the frame up.
            while (IsRecording() && engine::Microphone::GetPosition(*microphoneDevice) <= 0) {
                co_await engine::NextFrame();
            }
            // Asked again because the recording may have ended during the wait.
            if (IsRecording()) {
                if (engine::AudioSource* source = micAudioSource.Get()) source->Play();
                analysisRoutine = StartRoutine(Analysis());
            }
        }
        // Counts from here, so the wait for the first samples does not shorten the round.
        float timer = 0;
        while (!(timer > static_cast<float>(recordLengthSec))) {
            co_await engine::EndOfFrame();
            timer += engine::Time::DeltaTime();
        }
    }
}

engine::Routine MicrophoneInputManager::Analysis() {
    // Keeps FoldBands from reading past the end of spectrum_.
    if (!LayoutIsValid()) co_return;
    for (;;) {
        if (!IsRecording()) co_return;
        // Without a source the zeros remain: the peak is then band 0, which IsClap turns down.
        spectrum_.assign(static_cast<std::size_t>(spectrumSamples), 0.0f);
        bands.clear();
        if (const engine::AudioSource* source = micAudioSource.Get()) {
            source->GetSpectrumData(spectrum_.data(), spectrumSamples, 0, engine::SpectrumWindow::Blackman);
        }
        FoldBands(spectrum_.data(), bandsCount, bands);
        AnalyzeBands();
        co_await engine::Seconds(delayTimeClapAnalysis);
    }
}

// clapCount rises before the listeners run, so they see the new number. totalClapCount counts
// every pass, clap or not.
void MicrophoneInputManager::AnalyzeBands() {
    // The decision sorts a copy of its own, so the bands keep their order.
    if (IsClap(bands, highestThreshold, silentBandsThreshold)) {
        ++clapCount;
        OnClap.Invoke();
    }
    ++totalClapCount;
}

void MicrophoneInputManager::CountClaps() {
    std::string text;
    for (std::size_t i = 0; i < bands.size(); ++i) {
        text += "BAND: " + std::to_string(i) + " VAL: " + NumberText(bands[i]) + "\n";
    }
    // Sorts the shared bands in place, so their listing has to be built first; the next Analysis
    // pass refills them. The sum weighs each value by its rank: 1, 2 and 4 give 0 + 2 + 8 = 10.
    std::sort(bands.begin(), bands.end());
    float sum = 0;
    for (std::size_t i = 0; i < bands.size(); ++i) sum += bands[i] * static_cast<float>(i);
    text += "SUM: " + NumberText(sum) + " DIV: " + NumberText(sum / static_cast<float>(bands.size()));
    text += "\nClaps: " + std::to_string(clapCount);
    engine::Log::Info(text, this);
}

// The cast picks the StartListening that takes no arguments over the one that takes a callback.
REGISTER_COMPONENT(MicrophoneInputManager, "Corvane.Brambleton.MicrophoneInputManager") {
    type.Doc("The spectrum clap detector: hears a clap by the shape of the microphone's spectrum.")
        .Field("spectrumSamples", &MicrophoneInputManager::spectrumSamples)
        .Field("bandsCount", &MicrophoneInputManager::bandsCount)
        .Field("recordLengthSec", &MicrophoneInputManager::recordLengthSec)
        .Field("recordFrequency", &MicrophoneInputManager::recordFrequency)
        .Field("delayTimeClapAnalysis", &MicrophoneInputManager::delayTimeClapAnalysis)
        .Field("highestThreshold", &MicrophoneInputManager::highestThreshold)
        .Field("silentBandsThreshold", &MicrophoneInputManager::silentBandsThreshold)
        .Field("micAudioSource", &MicrophoneInputManager::micAudioSource)
        .Field("OnClap", &MicrophoneInputManager::OnClap)
        .Operation("StartListening", static_cast<void (MicrophoneInputManager::*)()>(&MicrophoneInputManager::StartListening))
        .Operation("StopListening", &MicrophoneInputManager::StopListening)
        .Operation("CountClaps", &MicrophoneInputManager::CountClaps);
}

}  // namespace Corvane::Brambleton
