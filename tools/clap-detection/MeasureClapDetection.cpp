// Measures the two clap detectors on real recordings and prints the tables of
// docs/CLAP_DETECTION.md as Markdown.
//
// Each detector runs, with its default authored values, in a headless engine stepped at
// 60 frames per second whose microphone hears one material: hand claps at five levels
// (hydrogen-drumkits' "Gimme A Hand"), other drum hits (an acoustic and an electronic
// kit), the story's narration spoken by espeak-ng in English and Italian, and silence.
// The loudness trigger (MicrophoneTrigger) records at 22 kHz; the spectrum detector
// (MicrophoneInputManager) analyses the AudioSource that plays its microphone buffer.
//
// A detection belongs to a clap when it falls within kMatchWindow seconds after the
// clap's onset; several detections of one clap count once as "detected", and every
// detection counts in "raw". Detections outside every clap window are false triggers,
// those less than kMatchWindow after the start of the previous one merged into one.
//
// Besides the detections it reports what the detectors saw: the recorded peaks of the
// hits, the band values of the spectrum detector's playback at each hit's loudest frame,
// and the same for a clean twin (the same recording played from a finished clip, so
// without the per-frame click of a playback that runs right behind the microphone's
// write position). A last run puts both detectors on one microphone with the values the
// clap scene (Wood04_Clap) authors, its listener's muted audio source included.
//
// Usage: measure_clap_detection [--content DIR] [--details] [--scaling amplitude|power|length]
//        measure_clap_detection --row NAME FILE [CLAP_TIMES_FILE]
//   --row runs the spectrum detector alone, its defaults but for its microphone's rate (the
//   file's), over one file of tools/clap-detection/measure-clap-listener's broad set and prints
//   one row of the table that script makes, in the clap listener's columns: CLAP_TIMES_FILE
//   holds the onset of every clap, in seconds, one a line (without it everything heard is false).
//   --scaling folds the bands it reports (not the detector's own analyses) from another standard
//   scaling of the same spectrum: the engine's bin amplitude 2|X|/sum(window) (the default),
//   its square (a power spectrum in which a full-scale sine reads 1), or |X|/N.
// Needs hydrogen-drumkits and espeak-ng (scripts/setup installs both); reads the drum
// samples from /usr/share at run time. Everything else is deterministic.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "clap/MicrophoneInputManager.h"
#include "clap/MicrophoneTrigger.h"
#include "engine/Engine.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioFile.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSpectrum.h"
#include "engine/audio/Microphone.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/reflection/ReadContext.h"
#include "engine/scenes/ContentBuilder.h"
#include "engine/reflection/TypeInfo.h"
#include "engine/time/Time.h"

extern char** environ;

namespace {

// The scaling the reported bands are folded from (see the usage above).
enum class Scaling { Amplitude, Power, Length };
Scaling scaling = Scaling::Amplitude;

// The engine's bins are 2|X|/sum(window) (bin 0 without the 2); a periodic Blackman window
// sums to 0.42 N.
void Rescale(std::vector<float>& spectrum) {
    for (std::size_t k = 0; k < spectrum.size(); ++k) {
        float& v = spectrum[k];
        if (scaling == Scaling::Power) v *= v;
        if (scaling == Scaling::Length) v *= k == 0 ? 0.42f : 0.21f;
    }
}


namespace fs = std::filesystem;
using Corvane::Brambleton::MicrophoneInputManager;

#ifndef BRAMBLETON_CONTENT_DIR
#define BRAMBLETON_CONTENT_DIR "content"
#endif

const fs::path kDrumKits = "/usr/share/hydrogen/data/drumkits";
constexpr double kFrame = 1.0 / 60.0;
constexpr int kHits = 10;              // each drum sample is played this many times
constexpr double kGap = 1.5;           // seconds of silence after each hit
constexpr double kLeadIn = 1.0;        // seconds of silence before the first hit or line
constexpr double kLinePause = 0.5;     // seconds of silence between two narration lines
constexpr double kTail = 1.0;          // seconds the engine runs past the end of the material
constexpr double kSilence = 30.0;      // length of the silent material
constexpr double kMatchWindow = 0.75;  // a detection this long after an onset belongs to it

// --- Materials --------------------------------------------------------------------------------

struct Segment {
    double start = 0;   // seconds from the start of the material
    double length = 0;  // seconds
};

struct Material {
    std::string name;
    bool claps = false;          // whether its segments are claps
    std::string segmentWord;     // "hits", "lines" or empty
    std::vector<float> samples;  // mono
    int rate = 0;
    std::vector<Segment> segments;  // the hits or lines, in order

    double Seconds() const { return static_cast<double>(samples.size()) / rate; }
};

// Ends the measurement: main reports the message and exits with 1, after the temporary
// folder is gone.
[[noreturn]] void Fail(const std::string& message) {
    throw std::runtime_error(message);
}

// A sound file's samples, its channels averaged to mono (as the microphone hears it).
std::vector<float> ReadMono(const fs::path& file, int& rate) {
    engine::DecodedAudio audio;
    std::string error;
    if (!engine::DecodeAudioFile(file, audio, error)) Fail(file.string() + ": " + error);
    rate = audio.frequency;
    const auto frames = static_cast<std::size_t>(audio.Frames());
    const auto channels = static_cast<std::size_t>(audio.channels);
    std::vector<float> mono(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (std::size_t c = 0; c < channels; ++c)
            sum += audio.samples[i * channels + c];
        mono[i] = sum / static_cast<float>(channels);
    }
    return mono;
}

void AppendSilence(std::vector<float>& samples, double seconds, int rate) {
    samples.insert(samples.end(), static_cast<std::size_t>(std::lround(seconds * rate)), 0.0f);
}

// kHits plays of one sample, each followed by kGap seconds of silence.
Material Hits(std::string name, const fs::path& file, bool claps) {
    Material material;
    material.name = std::move(name);
    material.claps = claps;
    material.segmentWord = "hits";
    const std::vector<float> hit = ReadMono(file, material.rate);
    AppendSilence(material.samples, kLeadIn, material.rate);
    for (int i = 0; i < kHits; ++i) {
        material.segments.push_back({static_cast<double>(material.samples.size()) / material.rate,
                                     static_cast<double>(hit.size()) / material.rate});
        material.samples.insert(material.samples.end(), hit.begin(), hit.end());
        AppendSilence(material.samples, kGap, material.rate);
    }
    return material;
}

// The cells of a comma-separated table: quoted cells may hold commas, line breaks and
// doubled quotes.
std::vector<std::vector<std::string>> ReadTable(const fs::path& file) {
    std::string text;
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (in == nullptr) Fail("cannot read " + file.string());
    std::array<char, 4096> chunk{};
    for (std::size_t n; (n = std::fread(chunk.data(), 1, chunk.size(), in)) > 0;)
        text.append(chunk.data(), n);
    std::fclose(in);
    std::vector<std::vector<std::string>> rows(1);
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                cell += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            rows.back().push_back(std::move(cell));
            cell.clear();
        } else if (c == '\n') {
            rows.back().push_back(std::move(cell));
            cell.clear();
            rows.emplace_back();
        } else if (c != '\r') {
            cell += c;
        }
    }
    if (!cell.empty() || !rows.back().empty()) rows.back().push_back(std::move(cell));
    if (rows.back().empty()) rows.pop_back();
    return rows;
}

std::optional<fs::path> FindProgram(std::string_view name) {
    const char* variable = std::getenv("PATH");
    std::string_view entries = variable != nullptr ? variable : "";
    for (;;) {
        const std::size_t end = entries.find(':');
        const std::string_view folder = entries.substr(0, end);
        const fs::path candidate = fs::path(folder.empty() ? std::string_view(".") : folder) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        if (end == std::string_view::npos) return std::nullopt;
        entries.remove_prefix(end + 1);
    }
}

// Runs a program with its arguments (no shell) and waits for it; true when it exited 0.
bool Run(const fs::path& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The story's narration lines (keys S1_ .. S6_) of one language column, spoken by espeak-ng
// with the voice and speed the voice-over clips are made with, one after another.
Material Narration(const std::string& language, const std::string& voice, const fs::path& table,
                   const fs::path& espeak, const fs::path& work) {
    const std::vector<std::vector<std::string>> rows = ReadTable(table);
    if (rows.empty()) Fail(table.string() + " is empty");
    const auto column =
        static_cast<std::size_t>(std::find(rows[0].begin(), rows[0].end(), language) - rows[0].begin());
    if (column >= rows[0].size()) Fail(table.string() + " has no " + language + " column");

    Material material;
    material.name = "speech, " + language + " (espeak-ng " + voice + ")";
    material.segmentWord = "lines";
    material.rate = 0;
    for (const std::vector<std::string>& row : rows) {
        if (row.empty()) continue;
        const std::string& key = row[0];
        const bool narration =
            key.size() > 3 && key[0] == 'S' && key[1] >= '1' && key[1] <= '6' && key[2] == '_';
        if (!narration || column >= row.size() || row[column].empty()) continue;
        const fs::path file = work / "line.wav";
        if (!Run(espeak, {"-v", voice, "-s", "140", "-w", file.string(), "--", row[column]})) {
            Fail("espeak-ng could not speak '" + row[column] + "'");
        }
        int rate = 0;
        const std::vector<float> line = ReadMono(file, rate);
        if (material.rate == 0) {
            material.rate = rate;
            AppendSilence(material.samples, kLeadIn, rate);
        } else if (rate != material.rate) {
            Fail("espeak-ng changed its sample rate between lines");
        }
        material.segments.push_back(
            {static_cast<double>(material.samples.size()) / rate, static_cast<double>(line.size()) / rate});
        material.samples.insert(material.samples.end(), line.begin(), line.end());
        AppendSilence(material.samples, kLinePause, rate);
    }
    if (material.segments.empty()) Fail(table.string() + " has no narration lines in " + language);
    return material;
}

Material Silence() {
    Material material;
    material.name = "silence";
    material.rate = 22000;
    AppendSilence(material.samples, kSilence, material.rate);
    return material;
}

void WriteWav(const Material& material, const fs::path& file) {
    engine::WavWriter writer;
    std::string error;
    if (!writer.Open(file, 1, material.rate, error)) Fail(error);
    if (!writer.Write(material.samples.data(), static_cast<std::int64_t>(material.samples.size()))) {
        Fail("cannot write " + file.string());
    }
    writer.Close();
}

// --- Runs ------------------------------------------------------------------------------------

int FramesFor(const Material& material) {
    return static_cast<int>(std::ceil((material.Seconds() + kTail) / kFrame));
}

// Stops the run when the engine logged a warning or an error: the figures would not be the
// detectors' own.
void CheckLog(const engine::LogCapture& log, const std::string& what) {
    for (const engine::LogEntry& entry : log.Entries()) {
        if (entry.level == engine::LogLevel::Info) continue;
        Fail(what + ": the engine logged \"" + entry.message + "\"");
    }
}

engine::MicrophoneModule& AddMicrophone(engine::Engine& engine, const fs::path& file) {
    auto& microphones = engine.AddModule<engine::MicrophoneModule>();
    std::string error;
    if (!microphones.AddDevice("Mic", file.string(), false, error)) Fail(error);
    return microphones;
}

// What the microphone records from the material at `rate`: one recording from time 0 that
// does not loop, long enough for the whole material.
std::vector<float> Record(const Material& material, const fs::path& file, int rate) {
    engine::LogCapture log;
    std::vector<float> recorded;
    {
        engine::Engine engine;
        AddMicrophone(engine, file);
        const int seconds = static_cast<int>(std::ceil(material.Seconds() + kTail)) + 1;
        engine::AudioClip* clip = engine::Microphone::Start("Mic", false, seconds, rate);
        if (clip == nullptr) Fail("the microphone did not start");
        engine.RunFrames(FramesFor(material), kFrame);
        recorded.resize(static_cast<std::size_t>(engine::Microphone::GetPosition("Mic")));
        clip->GetData(recorded.data(), static_cast<int>(recorded.size()), 0);
    }
    CheckLog(log, "recording " + material.name);
    return recorded;
}

// Real time of every frame in which the loudness trigger fired.
std::vector<double> RunTrigger(const Material& material, const fs::path& file, int& rate, float& threshold) {
    engine::LogCapture log;
    std::vector<double> times;
    {
        engine::Engine engine;
        AddMicrophone(engine, file);
        auto& trigger = engine::SceneObject::Create("Clap Trigger").AddComponent<MicrophoneTrigger>();
        rate = trigger.SampleFrequency();
        threshold = trigger.Threshold();
        trigger.Trigger += [&times] { times.push_back(engine::Time::RealTimeExact()); };
        trigger.Rec();
        engine.RunFrames(FramesFor(material), kFrame);
    }
    CheckLog(log, "the trigger on " + material.name);
    return times;
}

// A component's authored field, read through the type registry.
engine::Json FieldValue(const engine::Component& component, const char* field) {
    const engine::FieldInfo* info = component.Type()->FindField(field);
    if (info == nullptr) Fail(std::string("no field ") + field);
    return info->write(static_cast<const engine::Object*>(&component));
}

// Sets a field the way a scene file does; "#..." references name the component's own object.
void SetField(engine::Component& component, const char* field, const engine::Json& value) {
    const engine::FieldInfo* info = component.Type()->FindField(field);
    if (info == nullptr) Fail(std::string("no field ") + field);
    engine::ReadContext context;
    engine::SceneObject* self = &component.GetSceneObject();
    context.findObject = [self](std::string_view) { return self; };
    if (!info->read(static_cast<engine::Object*>(&component), value, context)) Fail(context.Error());
}

using Bands = std::vector<float>;

struct Analysis {
    int frame = 0;  // the frame it ran in
    bool clap = false;
};

struct SpectrumRun {
    std::vector<double> clapTimes;
    std::vector<Analysis> analyses;
    // Band values of the playback and of its clean twin after each frame (index 0: before the
    // first frame); the analysis in frame f sees those after frame f - 1.
    std::vector<Bands> playback;
    std::vector<Bands> twin;
    // Frames after which the playback's window holds the silent frame of a cycle restart.
    std::vector<bool> restart;
    float highestThreshold = 0;
    float silentThreshold = 0;
};

float Strongest(const Bands& bands) {
    return bands.empty() ? 0 : *std::max_element(bands.begin(), bands.end());
}

// --- Matching detections to claps --------------------------------------------------------------

struct Score {
    int claps = 0;
    int detected = 0;
    int falseTriggers = 0;
    int raw = 0;
    std::vector<int> perSegment;  // detections within each segment's match window
};

bool InWindow(double time, const Segment& segment) {
    return time >= segment.start && time < segment.start + kMatchWindow;
}

// Whether a frame at `time` hears the segment: within its match window or while it sounds.
bool Covers(double time, const Segment& segment) {
    return time >= segment.start && time < segment.start + std::max(segment.length, kMatchWindow);
}

Score Match(const Material& material, const std::vector<double>& times) {
    Score score;
    score.raw = static_cast<int>(times.size());
    score.perSegment.assign(material.segments.size(), 0);
    std::vector<double> unmatched;
    for (const double t : times) {
        bool matched = false;
        for (std::size_t i = 0; i < material.segments.size(); ++i) {
            if (InWindow(t, material.segments[i])) {
                ++score.perSegment[i];
                matched = matched || material.claps;
            }
        }
        if (!matched) unmatched.push_back(t);
    }
    if (material.claps) {
        score.claps = static_cast<int>(material.segments.size());
        score.detected = static_cast<int>(
            std::count_if(score.perSegment.begin(), score.perSegment.end(), [](int n) { return n > 0; }));
    }
    double episode = -1e9;
    for (const double t : unmatched) {
        if (t - episode >= kMatchWindow) {
            ++score.falseTriggers;
            episode = t;
        }
    }
    return score;
}

// --- The spectrum detector ----------------------------------------------------------------------

SpectrumRun RunSpectrum(const Material& material, const fs::path& file, const std::vector<float>& recorded,
                        int recordedRate) {
    engine::LogCapture log;
    SpectrumRun run;
    std::unique_ptr<engine::AudioClip> twinClip;
    int mismatches = 0;
    {
        engine::Engine engine;
        engine.AddModule<engine::AudioMixer>();
        AddMicrophone(engine, file);
        engine::SceneObject& listener = engine::SceneObject::Create("Clap Listener");
        auto& source = listener.AddComponent<engine::AudioSource>();
        auto& manager = listener.AddComponent<MicrophoneInputManager>();
        SetField(manager, "micAudioSource", "#Clap Listener");
        const int bins = FieldValue(manager, "spectrumSamples").get<int>();
        const int bandCount = FieldValue(manager, "bandsCount").get<int>();
        run.highestThreshold = FieldValue(manager, "highestThreshold").get<float>();
        run.silentThreshold = FieldValue(manager, "silentBandsThreshold").get<float>();

        // The clean twin plays the recording from a finished clip, from time 0: at every moment
        // it sounds what the playback sounds, without the clicks and restarts.
        twinClip =
            engine::AudioClip::Create("Clean twin", static_cast<int>(recorded.size()), 1, recordedRate);
        if (!twinClip) Fail("cannot make the twin's clip");
        twinClip->SetData(recorded.data(), static_cast<int>(recorded.size()), 0);
        auto& twin = engine::SceneObject::Create("Clean Twin").AddComponent<engine::AudioSource>();
        twin.SetClip(twinClip.get());
        twin.Play();

        std::vector<float> spectrum(static_cast<std::size_t>(bins));
        auto probe = [&](const engine::AudioSource& from) {
            from.GetSpectrumData(spectrum.data(), bins, 0, engine::SpectrumWindow::Blackman);
            Rescale(spectrum);
            Bands bands;
            MicrophoneInputManager::FoldBands(spectrum.data(), bandCount, bands);
            return bands;
        };
        auto probeBoth = [&] {
            run.playback.push_back(probe(source));
            run.twin.push_back(probe(twin));
            run.restart.push_back(!source.IsPlaying() && source.Clip() != nullptr);
        };
        probeBoth();

        std::vector<std::pair<int, Bands>> heard;  // the bands each clap was decided on
        engine.Step(kFrame);                       // the manager picks the device on its first frame
        manager.StartListening([&] {
            run.clapTimes.push_back(engine::Time::RealTimeExact());
            heard.emplace_back(static_cast<int>(engine::Time::FrameCount()), manager.Bands());
        });
        probeBoth();
        int analyses = manager.TotalClapCount();
        int claps = manager.ClapCount();
        const int frames = FramesFor(material);
        for (int frame = 2; frame <= frames; ++frame) {
            engine.Step(kFrame);
            for (; analyses < manager.TotalClapCount(); ++analyses) {
                const bool clap = claps < manager.ClapCount();
                if (clap) ++claps;
                run.analyses.push_back({frame, clap});
            }
            probeBoth();
        }
        // The probe after the frame before must be what the analysis decided on (in the
        // detector's own scaling; another one is only reported).
        for (const auto& [frame, bands] : heard) {
            if (scaling != Scaling::Amplitude) break;
            if (bands != run.playback[static_cast<std::size_t>(frame - 1)]) ++mismatches;
        }
    }
    CheckLog(log, "the spectrum detector on " + material.name);
    if (mismatches > 0)
        Fail("the probe did not see what the detector analysed, " + std::to_string(mismatches) + " times");
    return run;
}

// Both detectors on one microphone, with the values the clap scene authors: the trigger
// records first, then the spectrum detector listens through the scene's muted source.
struct SceneRun {
    std::vector<double> triggers;
    std::vector<double> claps;
    float strongestBand = 0;  // the playback's strongest band over the whole run
};

SceneRun RunScene(const Material& material, const fs::path& file, const fs::path& scene) {
    engine::LogCapture log;
    SceneRun run;
    {
        engine::Engine engine;
        engine.AddModule<engine::AudioMixer>();
        AddMicrophone(engine, file);
        auto& trigger = engine::SceneObject::Create("Microphone Trigger").AddComponent<MicrophoneTrigger>();
        engine::SceneObject& listener = engine::SceneObject::Create("Clap Listener");
        auto& source = listener.AddComponent<engine::AudioSource>();
        auto& manager = listener.AddComponent<MicrophoneInputManager>();
        // The scene's own values, read from its file: its microphone trigger, and the clap
        // listener's audio source and manager.
        engine::Json sceneJson;
        std::string error;
        if (!engine::ReadJsonDocument(scene, sceneJson, error)) Fail(error);
        auto componentFor = [&](const engine::Json& object, const std::string& type) -> engine::Component* {
            if (type == "MicrophoneTrigger") return &trigger;
            if (object.value("id", "") != "listener") return nullptr;
            if (type == "AudioSource") return &source;
            if (type == "Corvane.Brambleton.MicrophoneInputManager") return &manager;
            return nullptr;
        };
        int applied = 0;
        for (const engine::Json& object : sceneJson.value("objects", engine::Json::array())) {
            for (const engine::Json& component : object.value("components", engine::Json::array())) {
                engine::Component* target = componentFor(object, component.value("type", ""));
                if (target == nullptr) continue;
                ++applied;
                for (const auto& [key, value] : component.items()) {
                    if (key == "type") continue;
                    SetField(*target, key.c_str(),
                             key == "micAudioSource" ? engine::Json("#listener") : value);
                }
            }
        }
        if (applied != 3) Fail(scene.string() + " no longer holds one trigger and one clap listener");
        trigger.Trigger += [&run] { run.triggers.push_back(engine::Time::RealTimeExact()); };
        engine.Step(kFrame);
        trigger.Rec();
        manager.StartListening([&run] { run.claps.push_back(engine::Time::RealTimeExact()); });
        // What any analysis could see: the playback's bands after every frame.
        const int bins = FieldValue(manager, "spectrumSamples").get<int>();
        const int bandCount = FieldValue(manager, "bandsCount").get<int>();
        std::vector<float> spectrum(static_cast<std::size_t>(bins));
        Bands bands;
        for (int frame = 2; frame <= FramesFor(material); ++frame) {
            engine.Step(kFrame);
            source.GetSpectrumData(spectrum.data(), bins, 0, engine::SpectrumWindow::Blackman);
            Rescale(spectrum);
            bands.clear();
            MicrophoneInputManager::FoldBands(spectrum.data(), bandCount, bands);
            run.strongestBand = std::max(run.strongestBand, Strongest(bands));
        }
    }
    CheckLog(log, "the clap scene's detectors on " + material.name);
    return run;
}

// --- Reports ---------------------------------------------------------------------------------

std::string Fixed(double value, int decimals = 2) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
    return text.data();
}

float Median(std::vector<float> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median of each band over `rows`, bands `first` to `last`.
std::string BandsText(const std::vector<Bands>& rows, std::size_t first, std::size_t last) {
    std::string text;
    for (std::size_t b = first; b <= last; ++b) {
        std::vector<float> column;
        for (const Bands& row : rows)
            column.push_back(row[b]);
        if (b != first) text += ' ';
        text += Fixed(Median(column));
    }
    return text;
}

std::string BandsText(const Bands& bands) {
    return BandsText(std::vector<Bands>{bands}, 0, bands.size() - 1);
}

std::string RangeText(const std::vector<float>& values) {
    if (values.empty()) return "—";
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return Fixed(Median(values)) + " (" + Fixed(*low) + "–" + Fixed(*high) + ")";
}

std::string Cell(bool applies, int value) {
    return applies ? std::to_string(value) : "—";
}

// The frame after which the probes read a segment's strongest band.
std::size_t LoudestFrame(const std::vector<Bands>& probes, const Segment& segment) {
    std::size_t best = 0;
    float loudest = -1;
    for (std::size_t f = 0; f < probes.size(); ++f) {
        if (!Covers(static_cast<double>(f + 1) * kFrame, segment)) continue;
        if (Strongest(probes[f]) > loudest) {
            loudest = Strongest(probes[f]);
            best = f;
        }
    }
    return best;
}

bool NearRestart(const SpectrumRun& run, std::size_t probe) {
    for (std::size_t back = 0; back < 3 && back <= probe; ++back) {
        if (run.restart[probe - back]) return true;
    }
    return false;
}

struct Report {
    std::string triggerDetections;
    std::string spectrumDetections;
    std::string scene;
    std::string loudness;
    std::string spectrum;
    std::string click;
    std::string details;
};

void ReportMaterial(const Material& material, const std::vector<float>& recorded, int rate, float threshold,
                    const std::vector<double>& triggers, const SpectrumRun& run, const SceneRun& scene,
                    bool details, Report& report) {
    const float highest = run.highestThreshold;
    const float silent = run.silentThreshold;
    const bool hasSegments = !material.segments.empty();
    const std::string segments =
        hasSegments ? std::to_string(material.segments.size()) + " " + material.segmentWord : "—";

    const Score trigger = Match(material, triggers);
    const Score spectrum = Match(material, run.clapTimes);
    auto detectionRow = [&](const char* detector, const Score& score) {
        return std::string("| ") + detector + " | " + material.name + " | " + std::to_string(score.claps) +
               " | " + Cell(material.claps, score.detected) + " | " +
               Cell(material.claps, score.claps - score.detected) + " | " +
               std::to_string(score.falseTriggers) + " | " + std::to_string(score.raw) + " |\n";
    };
    report.triggerDetections += detectionRow("loudness trigger", trigger);
    report.spectrumDetections += detectionRow("spectrum detector", spectrum);

    const Score sceneTrigger = Match(material, scene.triggers);
    const Score sceneSpectrum = Match(material, scene.claps);
    auto sceneCells = [&](const Score& score) {
        return Cell(material.claps, score.detected) + " | " + std::to_string(score.falseTriggers) + " | " +
               std::to_string(score.raw);
    };
    report.scene += "| " + material.name + " | " + sceneCells(sceneTrigger) + " | " +
                    sceneCells(sceneSpectrum) + " | " + Fixed(scene.strongestBand) + " |\n";

    // The loudness trigger: each segment's highest recorded sample.
    std::vector<float> peaks;
    std::vector<float> troughs;
    int loud = 0;
    for (const Segment& segment : material.segments) {
        const auto from = static_cast<std::size_t>(segment.start * rate);
        const auto to =
            std::min(recorded.size(), static_cast<std::size_t>((segment.start + segment.length) * rate) + 1);
        if (from >= to) Fail(material.name + " was not recorded to its end");
        const auto [low, high] = std::minmax_element(recorded.begin() + static_cast<std::ptrdiff_t>(from),
                                                     recorded.begin() + static_cast<std::ptrdiff_t>(to));
        peaks.push_back(*high);
        troughs.push_back(*low);
        if (*high >= threshold) ++loud;
    }
    const auto [wholeLow, wholeHigh] = std::minmax_element(recorded.begin(), recorded.end());
    report.loudness += "| " + material.name + " | " + segments + " | " +
                       (hasSegments ? RangeText(peaks) : Fixed(*wholeHigh)) + " | " +
                       (hasSegments ? Fixed(Median(troughs)) : Fixed(*wholeLow)) + " | " +
                       (hasSegments ? std::to_string(loud) : "—") + " |\n";

    // The spectrum detector: the bands at each segment's loudest frame, and the frames whose
    // bands the rule accepts (those an analysis would have to land on).
    std::vector<Bands> atPeak;
    std::vector<Bands> twinAtPeak;
    int acceptedPlayback = 0;
    int acceptedTwin = 0;
    std::vector<float> acceptingFrames;
    std::vector<float> acceptingTimes;
    std::vector<std::string> segmentAccepts;
    for (const Segment& segment : material.segments) {
        atPeak.push_back(run.playback[LoudestFrame(run.playback, segment)]);
        twinAtPeak.push_back(run.twin[LoudestFrame(run.twin, segment)]);
        int frames = 0;
        bool twinClap = false;
        std::string accepts;
        for (std::size_t f = 0; f < run.playback.size(); ++f) {
            const double t = static_cast<double>(f + 1) * kFrame;  // the frame an analysis of it runs in
            if (!Covers(t, segment)) continue;
            twinClap = twinClap || MicrophoneInputManager::IsClap(run.twin[f], highest, silent);
            if (!MicrophoneInputManager::IsClap(run.playback[f], highest, silent)) continue;
            ++frames;
            acceptingTimes.push_back(static_cast<float>(t - segment.start));
            accepts += " [" + Fixed(t - segment.start) + " s: " + BandsText(run.playback[f]) + "]";
        }
        acceptingFrames.push_back(static_cast<float>(frames));
        acceptedPlayback += frames > 0 ? 1 : 0;
        acceptedTwin += twinClap ? 1 : 0;
        segmentAccepts.push_back(accepts);
    }
    int during = 0;
    for (const Analysis& analysis : run.analyses) {
        during +=
            std::any_of(material.segments.begin(), material.segments.end(),
                        [&](const Segment& segment) { return Covers(analysis.frame * kFrame, segment); })
                ? 1
                : 0;
    }
    float loudestEver = 0;
    for (const Bands& bands : run.playback)
        loudestEver = std::max(loudestEver, Strongest(bands));
    std::string when = "—";
    if (!acceptingTimes.empty() && material.claps) {
        const auto [low, high] = std::minmax_element(acceptingTimes.begin(), acceptingTimes.end());
        when = Fixed(*low) + "–" + Fixed(*high) + " s";
    }
    report.spectrum +=
        "| " + material.name + " | " + std::to_string(run.analyses.size()) + " | " +
        (hasSegments ? std::to_string(during) : "—") + " | " +
        (hasSegments ? std::to_string(acceptedPlayback) + " / " + std::to_string(acceptedTwin) + " of " +
                           std::to_string(material.segments.size())
                     : "—") +
        " | " + (hasSegments ? Fixed(Median(acceptingFrames), 1) : "—") + " | " + when + " | " +
        (hasSegments ? BandsText(atPeak, 0, atPeak.front().size() - 1)
                     : "strongest band never above " + Fixed(loudestEver)) +
        " |\n";

    // The click: low bands of the playback against its twin, and the verdicts it changes, apart
    // from the windows that hold a cycle restart's silent frame.
    int compared = 0;
    int changedFrames = 0;
    float lift = 0;
    for (std::size_t f = 0; f < run.playback.size(); ++f) {
        if (NearRestart(run, f) || Strongest(run.twin[f]) <= 0) continue;
        ++compared;
        for (std::size_t b = 0; b < 5; ++b)
            lift = std::max(lift, run.playback[f][b] - run.twin[f][b]);
        if (MicrophoneInputManager::IsClap(run.playback[f], highest, silent) !=
            MicrophoneInputManager::IsClap(run.twin[f], highest, silent)) {
            ++changedFrames;
        }
    }
    int changedByClick = 0;
    int changedByRestart = 0;
    for (const Analysis& analysis : run.analyses) {
        const auto probe = static_cast<std::size_t>(analysis.frame - 1);
        if (MicrophoneInputManager::IsClap(run.twin[probe], highest, silent) == analysis.clap) continue;
        ++(NearRestart(run, probe) ? changedByRestart : changedByClick);
    }
    if (hasSegments) {
        report.click += "| " + material.name + " | " + BandsText(atPeak, 0, 4) + " | " +
                        BandsText(twinAtPeak, 0, 4) + " | " + Fixed(lift) + " | " +
                        std::to_string(changedFrames) + " of " + std::to_string(compared) + " | " +
                        std::to_string(changedByClick) + " / " + std::to_string(changedByRestart) + " of " +
                        std::to_string(run.analyses.size()) + " |\n";
    }

    if (!details) return;
    report.details += "\n### " + material.name + "\n\n";
    const std::string word =
        material.segmentWord.empty() ? "" : material.segmentWord.substr(0, material.segmentWord.size() - 1);
    for (std::size_t i = 0; i < material.segments.size(); ++i) {
        const Segment& segment = material.segments[i];
        report.details += "- " + word + " " + std::to_string(i + 1) + " at " + Fixed(segment.start) +
                          " s: peak " + Fixed(peaks[i]) + ", trigger frames " +
                          std::to_string(std::count_if(triggers.begin(), triggers.end(),
                                                       [&](double t) { return Covers(t, segment); })) +
                          "; loudest bands " + BandsText(atPeak[i]) + "; analyses:";
        for (const Analysis& analysis : run.analyses) {
            const double t = analysis.frame * kFrame;
            if (!Covers(t, segment)) continue;
            report.details += " [" + Fixed(t - segment.start) +
                              " s: " + BandsText(run.playback[static_cast<std::size_t>(analysis.frame - 1)]) +
                              (analysis.clap ? " CLAP" : "") + "]";
        }
        report.details += "; frames the rule accepts:" + segmentAccepts[i] + "\n";
    }
    if (!material.claps) {
        for (const double t : triggers)
            report.details += "- trigger at " + Fixed(t) + " s\n";
        for (const double t : run.clapTimes)
            report.details += "- spectrum clap at " + Fixed(t) + " s\n";
    }
}

// One row of the broad set's table for the spectrum detector (see --row above). A detection
// belongs to the latest clap whose onset it follows by less than kMatchWindow (the detector
// decides once or twice a second, on what its source plays); a clap with two or more is
// counted twice; everything else is false. The delay runs from the onset to the frame whose
// analysis counted it.
void MeasureRow(const std::string& name, const fs::path& file, const std::optional<fs::path>& timesFile) {
    int rate = 0;
    const std::vector<float> samples = ReadMono(file, rate);
    std::vector<double> claps;
    if (timesFile) {
        std::FILE* in = std::fopen(timesFile->c_str(), "r");
        if (in == nullptr) Fail("cannot read " + timesFile->string());
        for (double t = 0; std::fscanf(in, "%lf", &t) == 1;)
            claps.push_back(t);
        std::fclose(in);
    }
    const double seconds = static_cast<double>(samples.size()) / rate;
    std::vector<double> heard;
    engine::LogCapture log;
    {
        engine::Engine engine;
        engine.AddModule<engine::AudioMixer>();
        AddMicrophone(engine, file);
        engine::SceneObject& listener = engine::SceneObject::Create("Clap Listener");
        listener.AddComponent<engine::AudioSource>();
        auto& manager = listener.AddComponent<MicrophoneInputManager>();
        SetField(manager, "micAudioSource", "#Clap Listener");
        SetField(manager, "recordFrequency", rate);
        engine.Step(kFrame);  // the manager picks the device on its first frame
        // The microphone hears the file from time 0, and the clock has moved one frame on.
        manager.StartListening([&] { heard.push_back(engine::Time::RealTimeExact()); });
        const int frames = static_cast<int>(std::ceil((seconds + kTail) / kFrame));
        for (int frame = 2; frame <= frames; ++frame)
            engine.Step(kFrame);
    }
    CheckLog(log, "the spectrum detector on " + name);

    std::vector<int> perClap(claps.size(), 0);
    int falseCount = 0;
    int delays = 0;
    double delaySum = 0;
    double delayMax = 0;
    for (double h : heard) {
        int best = -1;
        for (std::size_t c = 0; c < claps.size(); ++c) {
            if (h >= claps[c] && h < claps[c] + kMatchWindow) best = static_cast<int>(c);
        }
        if (best < 0) {
            ++falseCount;
            continue;
        }
        if (perClap[static_cast<std::size_t>(best)]++ == 0) {
            const double delay = h - claps[static_cast<std::size_t>(best)];
            delaySum += delay;
            delayMax = std::max(delayMax, delay);
            ++delays;
        }
    }
    const auto detected = std::count_if(perClap.begin(), perClap.end(), [](int n) { return n > 0; });
    const auto doubled = std::count_if(perClap.begin(), perClap.end(), [](int n) { return n > 1; });
    const double minutes = seconds / 60.0;
    if (claps.empty()) {
        std::printf("| %s | %d | — | — | — | %d | %.1f | — |\n", name.c_str(), rate, falseCount, falseCount / minutes);
    } else {
        std::printf("| %s | %d | %td of %zu (%.0f %%) | %td | %td | %d | %.1f | %.0f / %.0f ms |\n", name.c_str(), rate,
                    detected, claps.size(), 100.0 * static_cast<double>(detected) / static_cast<double>(claps.size()),
                    static_cast<std::ptrdiff_t>(claps.size()) - detected, doubled, falseCount, falseCount / minutes,
                    delays ? 1000 * delaySum / delays : 0.0, 1000 * delayMax);
    }
}

void Measure(const fs::path& content, bool details) {
    const fs::path hands = kDrumKits / "Gimme A Hand 1.0";
    const fs::path acoustic = kDrumKits / "ColomboAcousticDrumkit";
    const fs::path electric = kDrumKits / "ElectricEmpireKit";
    if (!fs::is_directory(hands) || !fs::is_directory(acoustic) || !fs::is_directory(electric)) {
        Fail("the hydrogen-drumkits samples are missing (" + kDrumKits.string() +
             "); install hydrogen-drumkits (scripts/setup does)");
    }
    const std::optional<fs::path> espeak = FindProgram("espeak-ng");
    if (!espeak) Fail("espeak-ng is not installed; install espeak-ng (scripts/setup does)");
    const fs::path table = content / "Localization" / "Language.csv";
    const fs::path scene = content / "Scenes" / "Wood04_Clap.scene.json";
    if (!fs::is_regular_file(table) || !fs::is_regular_file(scene)) {
        Fail("no language table or clap scene below " + content.string() + " (try --content DIR)");
    }

    std::string pattern = (fs::temp_directory_path() / "measure-clap-detection-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) Fail("cannot make a temporary folder");
    const struct Cleanup {
        fs::path folder;
        ~Cleanup() {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } work{pattern};

    std::vector<Material> materials;
    for (const std::string level : {"Softest", "Soft", "Med", "Hard", "Hardest"}) {
        materials.push_back(Hits("hand clap, " + level, hands / ("HandClap-" + level + ".wav"), true));
    }
    materials.push_back(Hits("kick, acoustic", acoustic / "bassdrum-4mics-br-stereo-normal3.flac", false));
    materials.push_back(
        Hits("snare, acoustic", acoustic / "snare-opaque-normal-mic-normal_shot2.flac", false));
    materials.push_back(Hits("closed hi-hat, acoustic", acoustic / "hihat-closed-4.flac", false));
    materials.push_back(Hits("kick, electronic", electric / "EE_Kick_Hard_1.flac", false));
    materials.push_back(Hits("snare, electronic", electric / "EE_Snare_1.flac", false));
    materials.push_back(Hits("closed hi-hat, electronic", electric / "EE_Hat_Cl_Bs.flac", false));
    materials.push_back(Narration("English", "en-gb", table, *espeak, work.folder));
    materials.push_back(Narration("Italian", "it", table, *espeak, work.folder));
    materials.push_back(Silence());

    Report report;
    float threshold = 0;
    float highest = 0;
    float silent = 0;
    for (const Material& material : materials) {
        std::fprintf(stderr, "measuring: %s\n", material.name.c_str());
        const fs::path file = work.folder / "material.wav";
        WriteWav(material, file);
        int rate = 0;
        const std::vector<double> triggers = RunTrigger(material, file, rate, threshold);
        const std::vector<float> recorded = Record(material, file, rate);
        const SpectrumRun run = RunSpectrum(material, file, recorded, rate);
        const SceneRun sceneRun = RunScene(material, file, scene);
        highest = run.highestThreshold;
        silent = run.silentThreshold;
        ReportMaterial(material, recorded, rate, threshold, triggers, run, sceneRun, details, report);
    }

    std::printf("## Detections (each detector alone, its defaults, the source at volume 1)\n\n");
    std::printf(
        "| detector | material | claps in material | detected | missed | false triggers | raw triggers |\n");
    std::printf("| --- | --- | --- | --- | --- | --- | --- |\n%s%s", report.triggerDetections.c_str(),
                report.spectrumDetections.c_str());
    std::printf("\n## As in the clap scene (both on one microphone, the scene's values)\n\n");
    std::printf(
        "| material | trigger: detected | trigger: false | trigger: raw | spectrum: detected | spectrum: "
        "false | "
        "spectrum: raw | strongest band the playback reads |\n");
    std::printf("| --- | --- | --- | --- | --- | --- | --- | --- |\n%s", report.scene.c_str());
    std::printf("\n## What the loudness trigger hears (threshold %s)\n\n", Fixed(threshold).c_str());
    std::printf(
        "| material | segments | highest recorded sample: median (min–max) | lowest sample (median) | "
        "segments reaching the threshold |\n");
    std::printf("| --- | --- | --- | --- | --- |\n%s", report.loudness.c_str());
    std::printf("\n## What the spectrum detector sees (thresholds %s and %s)\n\n", Fixed(highest).c_str(),
                Fixed(silent).c_str());
    std::printf(
        "| material | analyses | analyses during a segment | segments the rule accepts at some frame: "
        "playback / clean twin | frames accepted per segment (median) | accepted frames, time after the "
        "onset | bands 0–7 at each segment's loudest frame (median) |\n");
    std::printf("| --- | --- | --- | --- | --- | --- | --- |\n%s", report.spectrum.c_str());
    std::printf("\n## The playback's per-frame click\n\n");
    std::printf(
        "| material | bands 0–4 at the loudest frame, playback | the same, clean twin | largest lift of "
        "bands 0–4 over the twin | frames whose verdict the click changes | analyses the twin decides "
        "otherwise: click / cycle restart |\n");
    std::printf("| --- | --- | --- | --- | --- | --- |\n%s", report.click.c_str());
    if (details) std::printf("\n## Details\n%s", report.details.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    fs::path content = BRAMBLETON_CONTENT_DIR;
    bool details = false;
    if (argc >= 4 && std::string_view(argv[1]) == "--row") {
        try {
            MeasureRow(argv[2], argv[3], argc > 4 ? std::optional<fs::path>(argv[4]) : std::nullopt);
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "measure_clap_detection: %s\n", failure.what());
            return 1;
        }
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--content" && i + 1 < argc) {
            content = argv[++i];
        } else if (argument == "--details") {
            details = true;
        } else if (argument == "--scaling" && i + 1 < argc && std::string_view(argv[i + 1]) == "power") {
            scaling = Scaling::Power;
            ++i;
        } else if (argument == "--scaling" && i + 1 < argc && std::string_view(argv[i + 1]) == "length") {
            scaling = Scaling::Length;
            ++i;
        } else if (argument == "--scaling" && i + 1 < argc && std::string_view(argv[i + 1]) == "amplitude") {
            ++i;
        } else {
            std::fprintf(stderr, "usage: measure_clap_detection [--content DIR] [--details] [--scaling amplitude|power|length]\n"
                                 "       measure_clap_detection --row NAME FILE [CLAP_TIMES_FILE]\n");
            return 2;
        }
    }
    try {
        Measure(content, details);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "measure_clap_detection: %s\n", failure.what());
        return 1;
    }
    return 0;
}
