#pragma once
// The clap listener: hears a child's hand claps in the microphone, once each, whatever their
// level, and leaves out the app's own sound that leaks back into the microphone.
//
// While listening it reads every sample the microphone has recorded since the frame before,
// once, and hands it to a ClapOnsetDetector (see there for the rule). It also runs a second
// detector over what the mixer played: a clap-like onset in the microphone that follows one in
// the app's own output by the device's echo delay, give or take `echoWindow` seconds, is taken
// for the app's own sound and not counted; that delay is measured while the app plays
// (EchoDelayMeter), `_echoDelay` until then. Each counted clap raises Clapped and the authored
// `_clap` hook (with the clap's onset time in real seconds) and OnClapCount with the running
// count, as the loudness trigger does, so ClapEventsManager can count either.
//
// Listen and Stop are called by authored hooks. When another listener restarts the same device
// (possibly at another rate), the listener follows the new buffer at its rate; when the device
// stops recording, it says so once and hears nothing until the device records again.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "clap/ClapListenerEchoDelay.h"
#include "clap/ClapOnsetDetector.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/events/Callback.h"
#include "engine/events/EventHook.h"
#include "engine/reflection/TypeRegistry.h"

namespace engine {
class AudioClip;
}

namespace Corvane::Brambleton {

class ClapListener : public engine::Component {
    REFLECTED_TYPE(ClapListener);

public:
    // Raised for every counted clap with its onset time (real seconds).
    engine::Callback<double> Clapped;
    // Raised for every counted clap with the running count; the count only grows while this has a subscriber.
    engine::Callback<int> OnClapCount;

    // Starts listening (recording the microphone at `_sampleFrequency` unless it records already).
    void Listen();
    // Stops listening, ends the microphone's recording and resets the count.
    void Stop();
    bool IsListening() const { return listening_; }
    // Changes the recording rate; while listening the recording starts over at the new rate.
    void SetSampleFrequency(int frequency);

    const std::optional<std::string>& CurrentDevice() const { return currentDevice; }
    void SetCurrentDevice(std::string device) { currentDevice = std::move(device); }
    int ClapCount() const { return clapCount; }
    // Onsets left out because the app itself had just played one.
    int EchoesIgnored() const { return echoesIgnored_; }
    int SampleFrequency() const { return _sampleFrequency; }
    // How late the microphone hears the app's own sound: measured while the app plays, else `_echoDelay`.
    double EchoDelay() const;
    // Whether EchoDelay() is measured on this device rather than the authored value.
    bool EchoDelayMeasured() const { return _measureEchoDelay && echoMeter_.Delay().has_value(); }
    // The rate the detector currently works at (the recording's); 0 before anything was read.
    int DetectorRate() const { return detector_.SampleRate(); }

    void Update() override;
    void OnDestroy() override;

    static constexpr int kMinSampleFrequency = 8000;

private:
    void ChooseDevice();
    void StartRecording();
    void ReadMicrophone();
    void ReadMixer();
    void OnOnset(const ClapOnsetDetector::Onset& onset);
    // Counts the waiting onsets that the app's own sound can no longer explain.
    void Release();
    void Count(const ClapOnsetDetector::Onset& onset);
    bool IsEcho(double time) const;
    // Lags behind one of the app's own onsets at which a microphone onset is taken for its echo.
    void EchoLags(double& earliest, double& latest) const;
    // Pairs the microphone's new onsets with the mix's to measure the echo delay.
    void MeasureEchoDelay();
    void ApplySettings();

    int _sampleFrequency = 22000;
    float _onsetDb = 14;
    float _decayDb = 16;
    float _refractoryTime = 0.1f;
    bool _ignoreOwnSound = true;
    // How late the microphone hears the app's own sound (speaker and capture latency) until it is
    // measured (or always, when measuring is off), and by how much an onset may miss that moment
    // and still be taken for it.
    float _echoDelay = 0.0f;
    bool _measureEchoDelay = true;
    float _echoWindow = 0.04f;
    engine::EventHook<float> _clap;
    std::optional<std::string> currentDevice;
    int clapCount = 0;

    bool listening_ = false;
    bool stoppedReported_ = false;
    bool heardBefore_ = false;  // the detector has state worth keeping
    engine::Ref<engine::AudioClip> clip_;  // the buffer being read
    int readHead_ = 0;
    double readUntil_ = 0;  // real time up to which the microphone was read
    std::vector<float> samples_;
    ClapOnsetDetector detector_;

    ClapOnsetDetector reference_;
    long long mixerFrames_ = -1;  // mixer frames already fed to the reference
    std::vector<float> left_, right_;
    std::array<double, 32> referenceOnsets_{};
    int referenceCount_ = 0;  // onsets recorded into the ring so far
    int echoesIgnored_ = 0;
    EchoDelayMeter echoMeter_;
    long long micOpenedSeen_ = 0;     // microphone onsets already paired
    long long playedOpenedSeen_ = 0;  // the mix's onsets already counted
    double reportedDelay_ = -1;    // the measured delay last logged
    // Onsets the microphone accepted while the reference was still judging one of its own near them.
    std::array<ClapOnsetDetector::Onset, 8> waiting_{};
    int waitingCount_ = 0;
    int heard_ = 0;  // claps heard in this listening, counted or not
};

}  // namespace Corvane::Brambleton
