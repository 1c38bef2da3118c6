#pragma once
// Sound out and microphone in through the browser's Web Audio (brambleton.js). The mixer's
// stream is queued once per engine frame into a ring that the page's audio callback drains;
// the microphone (getUserMedia) fills a ring that the engine's microphone reads.
//
// Browsers start sound only after a tap: until then the audio context is suspended and what
// the engine mixes is dropped rather than piled up, so the first sound after the tap is the
// story's sound of that moment.

#include <cstddef>
#include <string>
#include <vector>

#include "engine/audio/CaptureSource.h"

namespace engine::web {

class WebAudioOutput {
public:
    // Sound kept ahead of the speaker once the ring ran dry, and the most that may wait: as
    // the desktop's queue, but the browser's callback takes 1024 frames (21 ms) at a time.
    static constexpr int kPrebufferFrames = 2048;  // 43 ms at 48 kHz
    static constexpr int kStallFrames = 6144;      // 128 ms: more waiting and it is cleared

    // Opens the page's audio context at 48 kHz; false with `error` when the browser has none
    // or runs it at another rate (the mixer's rate is fixed).
    bool Open(std::string& error);
    bool IsOpen() const { return open_; }
    // Adds `frames` interleaved stereo frames to this engine frame's block.
    void Queue(const float* samples, int frames);
    // Hands this frame's block to the browser; once per Step, after it.
    void Submit();
    int Underruns() const;
    int Stalls() const { return stalls_; }

private:
    std::vector<float> block_;
    std::vector<float> silence_;
    bool open_ = false;
    int stalls_ = 0;
};

// The browser's microphone. Opening it asks for permission the first time (the answer comes
// later; samples arrive once it is given); a refusal or a browser without getUserMedia makes
// later opens fail with a message the story's start-up warning shows.
class WebCaptureSource final : public CaptureSource {
public:
    ~WebCaptureSource() override { Close(); }
    bool Open(std::string& error) override;
    void Close() override;
    int Frequency() const override { return frequency_; }
    std::size_t Read(float* out, std::size_t max) override;

private:
    int frequency_ = 0;
    bool open_ = false;
};

// The page's message for a refused or missing microphone (shown by index.html).
std::string MicrophoneRefusedMessage();

}  // namespace engine::web
