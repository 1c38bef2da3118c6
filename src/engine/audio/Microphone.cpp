/*
 * Records microphone sound into audio clips. The static Microphone calls forward to the
 * MicrophoneModule of the current engine, where each device has either a feed (a decoded file or
 * silence) or a live capture source. Start creates a one-channel clip and a Recording, and OnInput
 * then adds the new samples: Advance works out how many are due from the real-time clock,
 * AdvanceCapture takes what the device delivers. A recording's `written` counts the samples since
 * its start and is never wrapped; positions in the clip are taken modulo its length. A recording
 * that does not loop ends itself when the clip is full.
 */
#include "engine/audio/Microphone.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioFile.h"
#include "engine/audio/Resample.h"
#include "engine/log/Log.h"
#include "engine/time/Time.h"

namespace engine {

// --- Microphone ---------------------------------------------------------------------

std::vector<std::string> Microphone::Devices() {
    // Each of these static calls looks the module up anew, and without one returns an empty list,
    // null, false or 0.
    MicrophoneModule* module = MicrophoneModule::Current();
    return module != nullptr ? module->DeviceNames() : std::vector<std::string>{};
}

AudioClip* Microphone::Start(std::string_view device, bool loop, int lengthSeconds, int frequency) {
    MicrophoneModule* module = MicrophoneModule::Current();
    return module != nullptr ? module->Start(device, loop, lengthSeconds, frequency) : nullptr;
}

void Microphone::End(std::string_view device) {
    if (MicrophoneModule* module = MicrophoneModule::Current()) module->End(device);
}

bool Microphone::IsRecording(std::string_view device) {
    MicrophoneModule* module = MicrophoneModule::Current();
    return module != nullptr && module->IsRecording(device);
}

int Microphone::GetPosition(std::string_view device) {
    MicrophoneModule* module = MicrophoneModule::Current();
    return module != nullptr ? module->GetPosition(device) : 0;
}

AudioClip* Microphone::GetClip(std::string_view device) {
    MicrophoneModule* module = MicrophoneModule::Current();
    return module != nullptr ? module->GetClip(device) : nullptr;
}

// --- MicrophoneModule ---------------------------------------------------------------

MicrophoneModule::MicrophoneModule(std::filesystem::path baseFolder) : baseFolder_(std::move(baseFolder)) {}

MicrophoneModule::~MicrophoneModule() = default;

MicrophoneModule* MicrophoneModule::Current() {
    // Asking HasCurrent first lets game code call the Microphone functions while no engine exists.
    if (!Engine::HasCurrent()) return nullptr;
    return Engine::Current().GetModule<MicrophoneModule>();
}

std::vector<std::string> MicrophoneModule::DeviceNames() const {
    std::vector<std::string> names;
    names.reserve(devices_.size());
    for (const Device& device : devices_)
        names.push_back(device.name);
    return names;
}

// Returns the decoded mono sound of a file, cached by path. An entry counts only while the file's
// size and modification time are unchanged, so an edited file is decoded again. A feed or
// recording that holds the old sound keeps it alive through its shared pointer.
std::shared_ptr<MicrophoneModule::Sound> MicrophoneModule::SoundOf(const std::filesystem::path& path,
                                                                   std::string& error) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    const std::filesystem::file_time_type modified =
        ec ? std::filesystem::file_time_type{} : std::filesystem::last_write_time(path, ec);
    // The time is read only if the size was, and through the same error code, so this is true only
    // when both are known.
    const bool known = !ec;
    if (auto it = sounds_.find(path); it != sounds_.end()) {
        if (known && it->second->fileSize == size && it->second->modified == modified) return it->second;
        sounds_.erase(it);
    }
    DecodedAudio audio;
    if (!DecodeAudioFile(path, audio, error)) return nullptr;
    // A microphone is mono: the channels are averaged.
    const std::int64_t frames = audio.Frames();
    auto mono = std::make_shared<std::vector<float>>(static_cast<std::size_t>(frames));
    const auto channels = static_cast<std::size_t>(audio.channels);
    // Samples are interleaved: frame i of a stereo file sits at 2i and 2i + 1, and 0.2 and 0.6
    // there become 0.4.
    for (std::size_t i = 0; i < mono->size(); ++i) {
        float sum = 0;
        for (std::size_t c = 0; c < channels; ++c)
            sum += audio.samples[i * channels + c];
        (*mono)[i] = channels == 1 ? sum : sum / static_cast<float>(channels);
    }
    auto sound = std::make_shared<Sound>();
    sound->samples = std::move(mono);
    sound->frequency = audio.frequency;
    sound->fileSize = size;
    sound->modified = modified;
    // Without a known size and time a later call could not tell whether the file had changed, so
    // such a sound is not cached.
    if (known) sounds_.emplace(path, sound);
    return sound;
}

bool MicrophoneModule::LoadFeed(const std::string& file, bool loop, Feed& feed, std::string& error) {
    feed = Feed{};
    feed.loop = loop;
    // The device hears its sound from this moment, recording or not; Start uses this time to find
    // where in the sound a recording begins.
    feed.startTime = Time::RealTimeExact();
    if (file.empty()) return true;
    std::filesystem::path path(file);
    if (path.is_relative() && !baseFolder_.empty()) path = baseFolder_ / path;
    std::string why;
    // Normalising the path lets "a/../clap.wav" and "clap.wav" share one cache entry.
    feed.sound = SoundOf(path.lexically_normal(), why);
    if (!feed.sound) {
        error = "cannot hear '" + file + "': " + why;
        return false;
    }
    return true;
}

// Returns the feed's samples at the wanted rate, or null, which Advance records as silence.
// Conversions are kept with the Sound, so devices hearing the same file share them. A failed
// conversion is not remembered: the next call tries, and warns, again.
std::shared_ptr<const std::vector<float>> MicrophoneModule::FeedAt(Feed& feed, int frequency) {
    Sound* sound = feed.sound.get();
    if (sound == nullptr) return nullptr;
    if (frequency == sound->frequency) return sound->samples;
    if (auto it = sound->converted.find(frequency); it != sound->converted.end()) return it->second;
    std::vector<float> converted;
    std::string error;
    if (!ResampleMono(*sound->samples, sound->frequency, frequency, converted, error)) {
        Log::Warning("The microphone input cannot be converted to " + std::to_string(frequency) +
                     " Hz, so it records silence: " + error);
        return nullptr;
    }
    auto shared = std::make_shared<const std::vector<float>>(std::move(converted));
    sound->converted.emplace(frequency, shared);
    return shared;
}

bool MicrophoneModule::AddDevice(const std::string& name, const std::string& file, bool loop,
                                 std::string& error) {
    if (name.empty()) {
        error = "a microphone needs a name";
        return false;
    }
    if (Find(name) != nullptr) {
        error = "there are two microphones called '" + name + "'; give each its own name";
        return false;
    }
    Device device;
    device.name = name;
    // The device joins the list only after its sound has loaded, so a failure leaves the list as
    // it was.
    if (!LoadFeed(file, loop, device.feed, error)) return false;
    devices_.push_back(std::move(device));
    return true;
}

bool MicrophoneModule::SetFeed(const std::string& name, const std::string& file, bool loop,
                               std::string& error) {
    // An empty name is refused here, although Find would take it as the first device: a scenario
    // step has to say which microphone it means.
    Device* device = name.empty() ? nullptr : Find(name, false);
    if (device == nullptr) {
        error = "there is no microphone called '" + name + "'; the scenario's device lists " +
                (devices_.empty()
                     ? std::string("none")
                     : "'" + DeviceNames().front() + "'" + (devices_.size() > 1 ? " and others" : ""));
        return false;
    }
    Feed feed;
    // Loading into a local feed keeps the device's present sound when the new file fails.
    if (!LoadFeed(file, loop, feed, error)) return false;
    device->feed = std::move(feed);
    Recording& recording = device->recording;
    if (recording.active) {
        // The new sound begins with the next sample the recording writes.
        recording.feed = FeedAt(device->feed, recording.frequency);
        // Only the place in the feed goes back to 0; `written` stays, so the clip goes on filling
        // where it was.
        recording.feedCursor = 0;
    }
    return true;
}

// The device gets a silent feed, and its non-null capture source makes OnInput use AdvanceCapture
// instead. The name rules are those of AddDevice.
bool MicrophoneModule::AddCaptureDevice(const std::string& name, std::unique_ptr<CaptureSource> source,
                                        std::string& error) {
    if (!AddDevice(name, "", false, error)) return false;
    devices_.back().capture = std::move(source);
    return true;
}

// Returns the number of devices when nothing matches, so callers compare against it before
// indexing. The empty list is handled first, because an empty name means index 0.
std::size_t MicrophoneModule::IndexOf(std::string_view name) const {
    if (devices_.empty()) return devices_.size();
    if (name.empty()) return 0;
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        if (devices_[i].name == name) return i;
    }
    return devices_.size();
}

MicrophoneModule::Device* MicrophoneModule::Find(std::string_view name, bool warn) {
    const std::size_t index = IndexOf(name);
    if (index < devices_.size()) return &devices_[index];
    if (!warn) return nullptr;
    if (devices_.empty()) {
        Log::Warning("No microphone is connected, so recording cannot start");
    } else {
        Log::Warning("There is no microphone called '" + std::string(name) +
                     "'; use a name Microphone::Devices() lists, or an empty name for the first one");
    }
    return nullptr;
}

const MicrophoneModule::Device* MicrophoneModule::Find(std::string_view name) const {
    const std::size_t index = IndexOf(name);
    return index < devices_.size() ? &devices_[index] : nullptr;
}

// Checks the arguments before touching the device, so a bad length or frequency leaves a running
// recording as it is. A successful start replaces the device's earlier recording. The device owns
// the clip; the caller gets a plain pointer.
AudioClip* MicrophoneModule::Start(std::string_view name, bool loop, int lengthSeconds, int frequency) {
    Device* device = Find(name, true);
    if (device == nullptr) return nullptr;
    if (lengthSeconds < 1 || lengthSeconds > Microphone::kMaxLengthSeconds) {
        Log::Warning("Microphone.Start needs a length of 1 to 3600 seconds, got " +
                     std::to_string(lengthSeconds));
        return nullptr;
    }
    if (frequency < 1 || frequency > kMaxAudioFrequency) {
        Log::Warning("Microphone.Start needs a frequency of 1 to 384000 Hz, got " +
                     std::to_string(frequency));
        return nullptr;
    }
    // Widened before multiplying, so the product is formed in 64 bits: 10 seconds at 44100 Hz are
    // 441000 samples.
    const std::int64_t length = static_cast<std::int64_t>(lengthSeconds) * frequency;
    if (length > kMaxAudioSamples) {
        Log::Warning("Microphone.Start was asked for " + std::to_string(length) +
                     " samples, more than a clip holds; record fewer seconds or at a lower frequency");
        return nullptr;
    }
    std::unique_ptr<StreamResampler> converter;
    if (device->capture != nullptr) {
        // Closing drops samples left over from an earlier recording, so the new one holds only
        // sound from now on.
        device->capture->Close();
        std::string error;
        if (!device->capture->Open(error)) {
            Log::Warning("The microphone '" + device->name +
                         "' cannot be opened, so recording cannot start: " + error);
            return nullptr;
        }
        // Made after Open, because the device's own rate is valid only from then on.
        converter = std::make_unique<StreamResampler>(device->capture->Frequency(), frequency);
        if (!converter->Ok()) {
            Log::Warning("The microphone '" + device->name + "' cannot record at " +
                         std::to_string(frequency) + " Hz: " + converter->Error());
            // Nothing would read the device now, so it must not go on capturing.
            device->capture->Close();
            return nullptr;
        }
    }
    std::unique_ptr<AudioClip> clip =
        AudioClip::Create("Microphone/" + device->name, static_cast<int>(length), 1, frequency);
    if (!clip) return nullptr;
    device->converter = std::move(converter);
    Recording recording;
    recording.clip = std::move(clip);
    recording.active = true;
    recording.loop = loop;
    recording.frequency = frequency;
    recording.length = length;
    recording.startTime = Time::RealTimeExact();
    recording.feed = FeedAt(device->feed, frequency);
    // The recording joins the sound already under way: started 2.5 seconds after the feed, at
    // 48000 Hz, it begins at feed sample 120000. The cursor is never negative, since Advance uses
    // it as an index.
    recording.feedCursor =
        std::max<std::int64_t>(0, Time::SamplesIn(recording.startTime - device->feed.startTime, frequency));
    device->recording = std::move(recording);
    return device->recording.clip.get();
}

// Closes a live device only if it was recording. The clip stays in the recording, so the pointer
// Start returned outlives the end, though GetClip gives null from here on.
void MicrophoneModule::End(std::string_view name) {
    if (Device* device = Find(name, false)) {
        if (device->capture != nullptr && device->recording.active) device->capture->Close();
        device->recording.active = false;
    }
}

bool MicrophoneModule::IsRecording(std::string_view name) const {
    const Device* device = Find(name);
    return device != nullptr && device->recording.active;
}

int MicrophoneModule::GetPosition(std::string_view name) const {
    const Device* device = Find(name);
    if (device == nullptr || !device->recording.active) return 0;
    const Recording& recording = device->recording;
    // A looping clip of 48000 samples with 120000 written is at 24000. Without a loop no modulo is
    // needed: on reaching its length the recording turns inactive, and the position reads 0.
    return static_cast<int>(recording.loop ? recording.written % recording.length : recording.written);
}

AudioClip* MicrophoneModule::GetClip(std::string_view name) const {
    const Device* device = Find(name);
    return device != nullptr && device->recording.active ? device->recording.clip.get() : nullptr;
}

void MicrophoneModule::OnInput() {
    // Read once, so all file-fed devices advance to the same moment.
    const double now = Time::RealTimeExact();
    for (Device& device : devices_) {
        if (!device.recording.active) continue;
        if (device.capture != nullptr) {
            AdvanceCapture(device);
        } else {
            Advance(device, now);
        }
    }
}

void MicrophoneModule::Advance(Device& device, double now) {
    Recording& recording = device.recording;
    // Counted from the start of the recording, not from the last frame, so rounding does not add
    // up. At 48000 Hz, half a second in with 23200 written, 24000 - 23200 = 800 samples are due.
    std::int64_t count = Time::SamplesIn(now - recording.startTime, recording.frequency) - recording.written;
    if (count <= 0) return;
    if (!recording.loop) {
        count = std::min(count, recording.length - recording.written);
    } else if (count > recording.length) {
        // A frame longer than the buffer: only its last buffer-length of sound stays.
        const std::int64_t skip = count - recording.length;
        // Both counters skip alike, which keeps the sound in step with the clock: with a buffer of
        // 48000 and 50000 due, 2000 are passed over and the last 48000 written.
        recording.written += skip;
        recording.feedCursor += skip;
        count = recording.length;
    }
    if (scratch_.size() < static_cast<std::size_t>(count)) scratch_.resize(static_cast<std::size_t>(count));
    const std::vector<float>* feed = recording.feed.get();
    const auto feedSize = feed != nullptr ? static_cast<std::int64_t>(feed->size()) : 0;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t k = recording.feedCursor + i;
        float value = 0.0f;
        if (feedSize > 0) {
            // Past its end a looping feed wraps (sample 2500 of a 1000-sample feed is sample 500);
            // any other leaves the value at silence.
            if (k < feedSize) {
                value = (*feed)[static_cast<std::size_t>(k)];
            } else if (device.feed.loop) {
                value = (*feed)[static_cast<std::size_t>(k % feedSize)];
            }
        }
        scratch_[static_cast<std::size_t>(i)] = value;
    }
    // The write may run over the clip's end when looping, where SetData goes on at the start.
    recording.clip->SetData(scratch_.data(), static_cast<int>(count),
                            static_cast<int>(recording.written % recording.length));
    recording.written += count;
    recording.feedCursor += count;
    if (!recording.loop && recording.written >= recording.length) recording.active = false;
}

// Here the device sets the pace, not the clock: the recording moves on by the samples that arrive,
// converted to its own rate.
void MicrophoneModule::AdvanceCapture(Device& device) {
    Recording& recording = device.recording;
    // The buffer is shared by all capture devices, so the previous device's samples must go first.
    captured_.clear();
    float block[1024];
    // Reads until the device has nothing left, even if the clip cannot hold it all, so that no
    // backlog is carried into the next frame.
    for (;;) {
        const std::size_t got = device.capture->Read(block, std::size(block));
        if (got == 0) break;
        if (!device.converter->Process(block, got, captured_)) {
            Log::Warning("The microphone '" + device.name +
                         "' stops recording: " + device.converter->Error());
            // End also closes the device. What was converted in this frame is dropped, as the clip
            // is written only after the loop.
            End(device.name);
            return;
        }
    }
    const float* samples = captured_.data();
    auto count = static_cast<std::int64_t>(captured_.size());
    if (!recording.loop) count = std::min(count, recording.length - recording.written);
    // More than a buffer's worth since the last frame: only its last buffer-length stays.
    if (count > recording.length) {
        // Reached only when looping, since otherwise the count was cut to the room left. With
        // 50000 samples for a buffer of 48000, the pointer and `written` both move on by 2000.
        samples += count - recording.length;
        recording.written += count - recording.length;
        count = recording.length;
    }
    if (count <= 0) return;
    // SetData wraps at the clip's end, as a looping recording does.
    recording.clip->SetData(samples, static_cast<int>(count),
                            static_cast<int>(recording.written % recording.length));
    recording.written += count;
    // A full recording goes through End, not just an inactive flag, because the live device has to
    // be closed as well.
    if (!recording.loop && recording.written >= recording.length) End(device.name);
}

}  // namespace engine
