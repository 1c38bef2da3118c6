#pragma once
// The spectrum clap detector. While listening it records the microphone into a looping
// buffer, plays that buffer through an audio source and, every `delayTimeClapAnalysis`
// seconds, folds the source's spectrum into logarithmically widening bands: band i
// takes the 2^(i+1) bins after the previous band. A clap is a spectrum whose strongest
// band is high (index 5 or more), above `highestThreshold`, and stands out against the
// low bands. Each clap counts and invokes OnClap.
//
// Every recording cycle (`recordLengthSec`) the buffer, the playback and the analysis
// start over. Scenes start and stop listening through authored hooks.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/events/Callback.h"
#include "engine/events/EventHook.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/routines/Routine.h"

namespace engine {
class AudioSource;
}

namespace Corvane::Brambleton {

class MicrophoneInputManager : public engine::Component {
    REFLECTED_TYPE(MicrophoneInputManager);

public:
    // Invoked once per detected clap: the authored calls, then this listening's callback.
    engine::EventHook<> OnClap;

    // Whether the chosen microphone records; false when there is none.
    bool IsRecording() const;
    void StartListening() { StartListening(nullptr); }
    // Starts (or starts over) listening; `onClap` runs on every clap for as long as this listening lasts.
    void StartListening(engine::Callback<> onClap);
    // Stops listening and ends the microphone's recording.
    void StopListening();
    // Logs the latest bands, their weighted sum and the clap count. Sorts the bands.
    void CountClaps();

    int ClapCount() const { return clapCount; }
    int TotalClapCount() const { return totalClapCount; }
    const std::optional<std::string>& MicrophoneDevice() const { return microphoneDevice; }
    const std::vector<float>& Bands() const { return bands; }

    // Spectrum bins the first `bandsCount` bands take: 2^(bandsCount+1) - 2.
    static int BinsNeeded(int bandsCount);
    // Folds a spectrum into `bandsCount` band values (appended to `out`). The accumulator
    // runs on across bands and is divided by the number of bins used so far; the spectrum
    // holds at least BinsNeeded(bandsCount) values.
    static void FoldBands(const float* spectrum, int bandsCount, std::vector<float>& out);
    // Whether band values (lowest frequencies first, at least 3) describe a clap.
    static bool IsClap(std::span<const float> bands, float highestThreshold, float silentBandsThreshold);
    // Whether the authored sizes can be analysed; logs why not the first time they cannot.
    bool LayoutIsValid();

    void Start() override;

private:
    void ResetRecording();
    void AnalyzeBands();
    engine::Routine Recording(engine::Callback<> onClap);
    engine::Routine Analysis();

    int spectrumSamples = 1024;
    int bandsCount = 8;
    int recordLengthSec = 1;
    int recordFrequency = 22000;
    float delayTimeClapAnalysis = 0.5f;
    float highestThreshold = 0.95f;
    float silentBandsThreshold = 0.65f;
    engine::Ref<engine::AudioSource> micAudioSource;
    int clapCount = 0;
    int totalClapCount = 0;
    std::optional<std::string> microphoneDevice;
    std::vector<float> bands;
    engine::RoutineHandle analysisRoutine;
    engine::RoutineHandle recordingRoutine;

    std::vector<float> spectrum_;  // reused by every analysis
    bool layoutReported_ = false;
};

}  // namespace Corvane::Brambleton
