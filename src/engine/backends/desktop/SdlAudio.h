#pragma once
// Sound out and microphone in through SDL audio: the mixer's stream is queued on the
// default playback device once per engine frame, and each capture device SDL lists becomes a
// live microphone. Works with any SDL audio driver, the disk driver included
// (SDL_AUDIODRIVER=disk writes the sound to SDL_DISKAUDIOFILE and captures from
// SDL_DISKAUDIOFILEIN, raw samples in the format the device was opened with: 32-bit
// float, mono for capture), which is how tests drive the real path without hardware.
//
// The audio subsystem must be initialised (SDL_InitSubSystem(SDL_INIT_AUDIO)) first.

#include <SDL2/SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/CaptureSource.h"

namespace engine {

class SdlAudioOutput {
public:
    // Sound queued ahead of the speaker once the queue has run dry: enough to ride out a frame
    // a little later than the one before. A frame's block covers the clock since the frame before
    // up to the moment it is mixed, so it lasts until the next block arrives, and a Play in that
    // frame reaches the speaker's buffer after what was queued ahead of it.
    static constexpr int kPrebufferFrames = 960;  // 20 ms at 48 kHz
    // More than this ahead of a new block and the block is shortened: by at most 4 ms or an
    // eighth of the block, whichever is more, spliced with a 4 ms cross-fade, so a device that
    // plays slower than the clock (drivers that pace themselves by sleeping lose up to a tenth
    // on a busy machine) or a small late frame is caught up without a click or a stall.
    static constexpr int kMaxAheadFrames = 1440;  // 30 ms
    static constexpr int kSpliceFrames = 192;     // 4 ms
    static constexpr int kMaxSpliceShare = 4;
    // More than this ahead (a stall mixed a long frame at once, or the device fell behind faster
    // than splices catch up) and the sound waiting is dropped: the block follows the prebuffer,
    // faded in over kSpliceFrames. So no Play waits more than this for the speaker's buffer.
    static constexpr int kStallFrames = 2304;  // 48 ms
    // The device's own buffer: 10 ms, a whole number of milliseconds, which drivers that pace
    // themselves by sleeping (the disk driver) keep exactly.
    static constexpr int kDeviceFrames = 480;

    SdlAudioOutput() = default;
    ~SdlAudioOutput();
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    // Opens the default playback device for 48 kHz stereo float; false with `error` otherwise.
    bool Open(std::string& error);
    void Close();
    bool IsOpen() const { return device_ != 0; }
    // Adds `frames` interleaved stereo frames to this engine frame's block (the mixer mixes a
    // frame in as many passes as it needs).
    void Queue(const float* samples, int frames);
    // Queues this engine frame's block behind what already waits, keeping what waits within
    // the bounds above; once per Step, after it. The bounds are kept per frame, not per mixing
    // pass: a long frame's passes arrive together and are no more late than its first.
    void Submit();

    // What the queue looked like so far, for the player's closing report.
    struct Stats {
        int underruns = 0;      // times the queue had run dry and was primed again
        int spliced = 0;        // times a block was shortened by a cross-faded splice
        int cut = 0;            // times the waiting sound was dropped after a stall
        double cutMs = 0;       // how much sound that dropped
        double maxAheadMs = 0;  // the most sound left waiting ahead of a new block (once started)
        double sumAheadMs = 0;
        int blocks = 0;
        double MeanAheadMs() const { return blocks > 0 ? sumAheadMs / blocks : 0; }
    };
    const Stats& GetStats() const { return stats_; }

private:
    SDL_AudioDeviceID device_ = 0;
    std::vector<float> silence_;
    std::vector<float> block_;  // this frame's passes
    bool started_ = false;
    Stats stats_;
};

// A capture device SDL lists, opened when a recording starts (at the device's own rate)
// and closed when it ends.
class SdlCaptureSource final : public CaptureSource {
public:
    // `name` as SDL lists it; empty: the system's default capture device.
    explicit SdlCaptureSource(std::string name) : name_(std::move(name)) {}
    ~SdlCaptureSource() override { Close(); }

    bool Open(std::string& error) override;
    void Close() override;
    int Frequency() const override { return frequency_; }
    std::size_t Read(float* out, std::size_t max) override;

private:
    std::string name_;
    SDL_AudioDeviceID device_ = 0;
    int frequency_ = 0;
};

// The capture devices SDL lists, in its order; one unnamed default when SDL cannot list
// them but capture may still work.
std::vector<std::string> SdlCaptureDevices();

}  // namespace engine
