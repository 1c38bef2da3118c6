#include "clap/MicrophoneTrigger.h"

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/audio/Microphone.h"
#include "engine/reflection/Registration.h"
#include "engine/time/Time.h"

void MicrophoneTrigger::ChooseDevice() {
    if (currentDevice) return;
    std::vector<std::string> devices = engine::Microphone::Devices();
    if (!devices.empty()) currentDevice = std::move(devices.front());
}

bool MicrophoneTrigger::IsRecording() const {
    return currentDevice && engine::Microphone::IsRecording(DeviceName());
}

void MicrophoneTrigger::Rec() {
    ChooseDevice();
    if (IsRecording()) {
        // Recording for another listener: hear it from now on.
        if (_recording.Get() != engine::Microphone::GetClip(DeviceName())) scannedUntil_ = engine::Time::RealTimeExact();
        return;
    }
    // Without a device there is nothing to start; the engine would only warn.
    if (currentDevice) {
        const int frequency = std::max(_sampleFrequency, kMinSampleFrequency);
        _recording = engine::Microphone::Start(DeviceName(), true, 1, frequency);
    }
    _readHead = 0;
    scannedUntil_ = engine::Time::RealTimeExact();
    StateChanged(true);
}

void MicrophoneTrigger::Stop() {
    ChooseDevice();
    _readHead = 0;
    clapCount = 0;
    if (currentDevice) engine::Microphone::End(DeviceName());
    StateChanged(false);
}

void MicrophoneTrigger::OnDestroy() { Stop(); }

void MicrophoneTrigger::Update() {
    // The buffer the device records into (none when it does not record). It may be one someone
    // else started, since a device records into one buffer at a time: the trigger follows it.
    if (!currentDevice) return;
    engine::AudioClip* device = engine::Microphone::GetClip(DeviceName());
    if (device == nullptr) return;
    const int position = engine::Microphone::GetPosition(DeviceName());
    const double now = engine::Time::RealTimeExact();
    if (_recording.Get() != device) {
        // Scan what it recorded since this trigger last scanned (or started), and nothing older.
        const double unheard = std::max(0.0, now - scannedUntil_) * device->Frequency();
        _recording = device;
        _readHead = unheard >= position ? 0 : position - static_cast<int>(unheard);
    }
    scannedUntil_ = now;
    const int n = device->Samples();
    _readHead %= n;
    const int count = (position + n - _readHead) % n;
    if (count == 0) return;
    if (_audioData.size() < static_cast<std::size_t>(count)) _audioData.assign(static_cast<std::size_t>(count), 0.0f);
    device->GetData(_audioData.data(), static_cast<int>(_audioData.size()), _readHead);
    const float threshold = _threshold;
    const auto end = _audioData.begin() + count;
    if (std::find_if(_audioData.begin(), end, [threshold](float v) { return v >= threshold; }) != end) {
        if (OnClapCount) {
            ++clapCount;
            OnClapCount(clapCount);
        }
        Trigger();
        _trigger.Invoke();
    }
    _readHead = (_readHead + count) % n;
}

REGISTER_COMPONENT(MicrophoneTrigger, "MicrophoneTrigger") {
    type.Doc("The loudness trigger: fires its hook for every frame in which a microphone sample is loud.")
        .Field("_sampleFrequency", &MicrophoneTrigger::_sampleFrequency)
        .Field("_threshold", &MicrophoneTrigger::_threshold)
        .Field("_trigger", &MicrophoneTrigger::_trigger)
        .Operation("Rec", &MicrophoneTrigger::Rec)
        .Operation("Stop", &MicrophoneTrigger::Stop);
}
