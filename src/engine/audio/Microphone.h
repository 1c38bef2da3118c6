#pragma once
// Microphone capture into a clip. Game code asks Microphone for the device names,
// starts a device recording into a mono clip of a given length and rate (looping or
// not), reads the write position to find the samples that have arrived, and ends
// the recording.
//
// The clip is written at real-time pace against the engine's real clock, in step 2
// of every frame: a recording started at real time t0 holds, in the frame at real
// time t, floor((t - t0) x rate) samples (modulo its length when it loops; a
// recording that does not loop ends when its clip is full). Any rate from 1 Hz up
// to 384 kHz works.
//
// The headless backend's devices hear sound files (WAV, OGG, FLAC; mixed down to
// mono, resampled to each recording's rate with libsoxr) or silence; each file is decoded
// once and each conversion made once, however often a device is given the file or restarted. A file
// starts sounding at the real time it is given to the device (AddDevice, SetFeed)
// and plays once (or loops); a recording that starts later joins it where it is.
// Recording at the file's own rate copies its samples exactly.
//
// A live device (AddCaptureDevice: the desktop's sound card) is opened when a recording
// starts and closed when it ends; its recording holds what the device has delivered,
// converted to the recording's rate, so its position moves as sound arrives rather than
// by the clock.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Engine.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/CaptureSource.h"
#include "engine/audio/StreamResampler.h"

namespace engine {

// The running engine's microphones. Without a MicrophoneModule there are none.
class Microphone {
public:
    // Longest recording buffer, in seconds.
    static constexpr int kMaxLengthSeconds = 3600;

    // The names of the devices, in the order the backend lists them; empty when there are none.
    static std::vector<std::string> Devices();
    // Starts `device` (empty: the first device) recording into a new clip of `lengthSeconds`
    // at `frequency` Hz and returns it. A device that was recording starts over, and the clip
    // it recorded into before is freed. Null, with a warning, when there is no such device or
    // a value is out of range.
    static AudioClip* Start(std::string_view device, bool loop, int lengthSeconds, int frequency);
    // Ends the device's recording; its clip keeps what it holds. Nothing happens when it is
    // not recording.
    static void End(std::string_view device);
    // Whether the device (empty: the first one) is recording.
    static bool IsRecording(std::string_view device);
    // The sample of its clip the device writes next; 0 when it is not recording.
    static int GetPosition(std::string_view device);
    // The clip the device (empty: the first one) records into; null when it is not recording.
    // Lets a second listener of a device follow the recording someone else started.
    static AudioClip* GetClip(std::string_view device);
};

class MicrophoneModule final : public EngineModule {
public:
    // `baseFolder` is where relative feed files are looked up (a headless run's content
    // folder); empty: the working directory.
    explicit MicrophoneModule(std::filesystem::path baseFolder = {});
    ~MicrophoneModule() override;
    MicrophoneModule(const MicrophoneModule&) = delete;
    MicrophoneModule& operator=(const MicrophoneModule&) = delete;

    // The running engine's module; null when there is none.
    static MicrophoneModule* Current();

    // Adds a device that hears `file` (empty: silence) from now on; false with `error` for a
    // name that is empty or taken, or a file that cannot be read.
    bool AddDevice(const std::string& name, const std::string& file, bool loop, std::string& error);
    // Makes the device hear `file` (empty: silence) from its first sample, starting now;
    // false with `error` for an unknown device or a file that cannot be read.
    bool SetFeed(const std::string& name, const std::string& file, bool loop, std::string& error);
    // Adds a live device that records from `source`; false with `error` for a name that is
    // empty or taken.
    bool AddCaptureDevice(const std::string& name, std::unique_ptr<CaptureSource> source, std::string& error);
    std::vector<std::string> DeviceNames() const;

    // See Microphone.
    AudioClip* Start(std::string_view device, bool loop, int lengthSeconds, int frequency);
    void End(std::string_view device);
    bool IsRecording(std::string_view device) const;
    int GetPosition(std::string_view device) const;
    AudioClip* GetClip(std::string_view device) const;

    void OnInput() override;

private:
    // A sound file as the devices hear it: mono at its own rate, and converted to each rate
    // recorded at so far. Decoded once for the module's life (again only when the file changed
    // on disk), so that switching feeds and restarting recordings decode and convert nothing.
    struct Sound {
        std::shared_ptr<const std::vector<float>> samples;
        int frequency = 0;
        std::map<int, std::shared_ptr<const std::vector<float>>> converted;
        std::uintmax_t fileSize = 0;
        std::filesystem::file_time_type modified;
    };
    // What a device hears.
    struct Feed {
        std::shared_ptr<Sound> sound;  // null: silence
        bool loop = false;
        double startTime = 0;  // real time of its first sample
    };
    struct Recording {
        std::unique_ptr<AudioClip> clip;
        bool active = false;
        bool loop = false;
        int frequency = 0;
        std::int64_t length = 0;                         // samples in the clip
        double startTime = 0;                            // real time of its first sample
        std::int64_t written = 0;                        // samples written since it started
        std::int64_t feedCursor = 0;                     // next sample of the feed, at the recording's rate
        std::shared_ptr<const std::vector<float>> feed;  // the feed at the recording's rate; null: silence
    };
    struct Device {
        std::string name;
        Feed feed;
        Recording recording;
        std::unique_ptr<CaptureSource> capture;  // a live device; null for one fed from files
        std::unique_ptr<StreamResampler> converter;
    };

    // The device called `name` (empty: the first); devices_.size() when there is none.
    std::size_t IndexOf(std::string_view name) const;
    Device* Find(std::string_view name, bool warn);
    const Device* Find(std::string_view name) const;
    bool LoadFeed(const std::string& file, bool loop, Feed& feed, std::string& error);
    // The sound of `path`, decoded now or earlier; null with `error` when it cannot be read.
    std::shared_ptr<Sound> SoundOf(const std::filesystem::path& path, std::string& error);
    std::shared_ptr<const std::vector<float>> FeedAt(Feed& feed, int frequency);
    // Writes the samples the device's recording has heard up to real time `now`.
    void Advance(Device& device, double now);
    // Writes what a live device delivered since the last frame.
    void AdvanceCapture(Device& device);

    std::filesystem::path baseFolder_;
    std::vector<Device> devices_;
    std::map<std::filesystem::path, std::shared_ptr<Sound>> sounds_;
    std::vector<float> scratch_;
    std::vector<float> captured_;
};

}  // namespace engine
