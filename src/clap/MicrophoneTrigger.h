#pragma once
// The loudness clap detector: records the microphone into a one-second looping buffer
// and, every frame, scans the samples that arrived since the frame before. The first
// sample at or above the threshold makes the frame a trigger, so a loud sound counts
// once for every frame in which loud samples arrive. Each trigger raises OnClapCount
// (with the running count), Trigger and the authored `_trigger` hook.
//
// Recording starts with Rec and stops with Stop (authored hooks call both); destroying
// the component stops it too. When another listener restarts the same device, the
// trigger follows the device's new buffer, scanning what it recorded since the last scan.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/events/Callback.h"
#include "engine/events/EventHook.h"
#include "engine/reflection/TypeRegistry.h"

namespace engine {
class AudioClip;
}

class MicrophoneTrigger : public engine::Component {
    REFLECTED_TYPE(MicrophoneTrigger);

public:
    // Raised with true when recording starts, false when it stops.
    engine::Callback<bool> StateChanged;
    // Raised on every trigger.
    engine::Callback<> Trigger;
    // Raised on every trigger with the running count; the count only grows while this has a subscriber.
    engine::Callback<int> OnClapCount;

    void Rec();
    // Stops recording and resets the count.
    void Stop();
    bool IsRecording() const;

    // The microphone used; unset until chosen (the first device) or set.
    const std::optional<std::string>& CurrentDevice() const { return currentDevice; }
    void SetCurrentDevice(std::string device) { currentDevice = std::move(device); }

    int ClapCount() const { return clapCount; }
    int SampleFrequency() const { return _sampleFrequency; }
    float Threshold() const { return _threshold; }

    void Update() override;
    void OnDestroy() override;

    // Lowest recording rate the trigger accepts; lower authored rates are raised to it.
    static constexpr int kMinSampleFrequency = 11000;

private:
    void ChooseDevice();
    // The device name the engine understands; only meaningful when a device is set.
    const std::string& DeviceName() const { return *currentDevice; }

    int _sampleFrequency = 22000;
    float _threshold = 0.8f;
    engine::EventHook<> _trigger;
    engine::Ref<engine::AudioClip> _recording;
    std::vector<float> _audioData;
    int _readHead = 0;
    int clapCount = 0;
    std::optional<std::string> currentDevice;
    double scannedUntil_ = 0;  // real time of the last scan (or of Rec)
};
