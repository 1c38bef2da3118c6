#pragma once
// A live microphone: sound that arrives from a capture device as it is recorded, at the
// device's own rate, instead of a file a headless run names. A backend implements it (the
// desktop one with SDL audio capture) and hands it to MicrophoneModule::AddCaptureDevice.
//
// Open and Close come from the main thread; the samples may be produced on any thread, so
// Read must be safe against the device filling its buffer at the same time.

#include <cstddef>
#include <string>

namespace engine {

class CaptureSource {
public:
    virtual ~CaptureSource() = default;
    // Starts capturing; false with `error` when the device cannot be opened.
    virtual bool Open(std::string& error) = 0;
    // Stops capturing and drops what was not read.
    virtual void Close() = 0;
    // The device's rate, in Hz; valid after a successful Open.
    virtual int Frequency() const = 0;
    // Moves up to `max` mono samples captured since the last read into `out`; returns how many.
    virtual std::size_t Read(float* out, std::size_t max) = 0;
};

}  // namespace engine
