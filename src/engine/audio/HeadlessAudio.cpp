// Audio in headless runs: the mixer renders into memory (and into the --audio-out
// file), and the microphones are the ones the scenario lists:
//
//   "device": { "microphones": [ { "name": "Mic", "file": "Sounds/clap.wav", "loop": false } ] }
//
// "file" (WAV, OGG or FLAC; relative paths are inside the content folder) is what the
// device hears from the start of the run; empty or left out, it hears silence. The
// timeline action { "at": t, "microphone": { "device": "Mic", "file": "..." } } makes
// it hear another file (or silence) from that step on.

#include "engine/assets/ResourceStore.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/Microphone.h"
#include "engine/backends/headless/HeadlessModules.h"
#include "engine/backends/headless/Scenario.h"
#include "engine/backends/headless/ScenarioRun.h"

namespace engine {
namespace {

// Reads one { "name", "file", "loop" } object; false with `error` naming the key at fault.
bool ReadMicrophone(const Json& entry, const std::string& where, std::string& name, std::string& file,
                    bool& loop, std::string& error) {
    // Writes the outputs as the keys are met, so after a failure they may be half filled. A key
    // that is left out keeps the value the caller passed in.
    if (!entry.is_object()) {
        error = where + ": a microphone is { \"name\": \"Mic\", \"file\": \"sound.wav\" }";
        return false;
    }
    for (const auto& [key, value] : entry.items()) {
        if (key == "name") {
            if (!value.is_string() || value.get<std::string>().empty()) {
                error = where + "/name: a microphone needs a name";
                return false;
            }
            name = value.get<std::string>();
        } else if (key == "file") {
            if (!value.is_string()) {
                error = where + "/file: expected the path of a WAV, OGG or FLAC file, or \"\" for silence";
                return false;
            }
            file = value.get<std::string>();
        } else if (key == "loop") {
            if (!value.is_boolean()) {
                error = where + "/loop: expected true or false";
                return false;
            }
            loop = value.get<bool>();
        } else {
            // An unknown key is an error, so a misspelt "loop" stops the run instead of being
            // ignored.
            error = where + ": unknown key \"" + key +
                    "\" of a microphone (it has \"name\", \"file\" and \"loop\")";
            return false;
        }
    }
    // An empty "name" was refused in the loop, so this catches an object without the key.
    if (name.empty()) {
        error = where + ": a microphone needs a \"name\"";
        return false;
    }
    return true;
}

// Adds the microphones, then the mixer. The first failure ends the installation with `error` set;
// modules added before it stay with the engine.
bool InstallAudio(Engine& engine, const HeadlessSetup& setup, std::string& error) {
    std::filesystem::path content;
    // Without a resources module the content path stays empty, and MicrophoneModule then uses
    // relative file paths as they are.
    if (auto* resources = engine.GetModule<ResourcesModule>()) content = resources->Store().Root();
    auto& microphones = engine.AddModule<MicrophoneModule>(content);
    if (setup.device.contains("microphones")) {
        const Json& list = setup.device["microphones"];
        if (!list.is_array()) {
            error = "microphones: expected a list of { \"name\": ..., \"file\": ... }";
            return false;
        }
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string where = "microphones/" + std::to_string(i);
            // Declared inside the loop, so an entry without "file" or "loop" gets silence and no
            // looping, not the values of the entry before it.
            std::string name, file, why;
            bool loop = false;
            if (!ReadMicrophone(list[i], where, name, file, loop, error)) return false;
            // AddDevice decodes the file right away, so an unreadable sound fails here, at
            // installation. The reason comes back in `why` and gets its place in front, such as
            // "microphones/1: ".
            if (!microphones.AddDevice(name, file, loop, why)) {
                error = where + ": " + why;
                return false;
            }
        }
    }
    AudioMixer::Options options;
    options.outputFile = setup.audioOut;
    auto& mixer = engine.AddModule<AudioMixer>(options);
    // The mixer is asked after construction whether its output works, so an unusable audio file is
    // reported before the run begins.
    if (!mixer.OutputOk()) {
        error = mixer.OutputError();
        return false;
    }
    return true;
}

// Checks only the shape of the step. PerformMicrophoneStep relies on it: "device" and "file" are
// present and are strings, and "loop" is a boolean if given. Whether the device exists and the
// file can be decoded shows when the step is performed.
bool CheckMicrophoneStep(const Json& value, ReadContext& context) {
    if (!value.is_object()) return context.Fail("expected { \"device\": \"Mic\", \"file\": \"sound.wav\" }");
    bool hasDevice = false;
    bool hasFile = false;
    for (const auto& [key, item] : value.items()) {
        ReadContext::Scope scope(context, key);
        if (key == "device") {
            if (!item.is_string() || item.get<std::string>().empty())
                return context.Fail("expected a microphone's name");
            hasDevice = true;
        } else if (key == "file") {
            if (!item.is_string()) {
                return context.Fail("expected the path of a WAV, OGG or FLAC file, or \"\" for silence");
            }
            hasFile = true;
        } else if (key == "loop") {
            if (!item.is_boolean()) return context.Fail("expected true or false");
        } else {
            return context.Fail("unknown key \"" + key +
                                "\" (a microphone step has \"device\", \"file\" and \"loop\")");
        }
    }
    if (!hasDevice) return context.Fail("a microphone step names its \"device\"");
    // "file" must be given even for silence, so that leaving it out by mistake does not quietly
    // mute the device.
    if (!hasFile) return context.Fail("a microphone step gives a \"file\" (\"\" for silence)");
    return true;
}

void PerformMicrophoneStep(ScenarioRun& run, const ScenarioStep& step) {
    MicrophoneModule* microphones = run.GetEngine().GetModule<MicrophoneModule>();
    if (microphones == nullptr) {
        run.Fail(step, "this run has no microphones");
        return;
    }
    std::string error;
    // "loop" may be left out and then counts as false, whatever the device's previous sound did.
    // When SetFeed fails, the device goes on hearing what it heard before.
    if (!microphones->SetFeed(step.value["device"].get<std::string>(), step.value["file"].get<std::string>(),
                              step.value.value("loop", false), error)) {
        run.Fail(step, error);
    }
}

struct Registration {
    Registration() {
        HeadlessModules::Register(300, "audio", InstallAudio);
        ScenarioActions::Register({"microphone", CheckMicrophoneStep, PerformMicrophoneStep});
    }
};
// Constructing this object during static initialisation registers the installer and the timeline
// action; no other code here calls them directly.
const Registration registration;

}  // namespace
}  // namespace engine
