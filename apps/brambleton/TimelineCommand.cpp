#include "TimelineCommand.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/backends/headless/ScenarioRun.h"
#include "engine/log/Log.h"
#include "engine/trace/Timeline.h"
#include "localization/ByteReader.h"

namespace brambleton {
namespace {

struct TimelineArguments {
    std::string scenario;
    std::string content = "content";
    std::string out;
    std::string dataDir;
    std::string language;
    double pixelsPerSecond = 40;
    bool allowErrors = false;
    bool quiet = false;
};

// The string field `name` anywhere in a JSON document, or empty.
std::string FindField(const engine::Json& json, const std::string& name) {
    if (json.is_object()) {
        for (const auto& [key, value] : json.items()) {
            if (key == name && value.is_string()) return value.get<std::string>();
            if (std::string found = FindField(value, name); !found.empty()) return found;
        }
    } else if (json.is_array()) {
        for (const auto& value : json) {
            if (std::string found = FindField(value, name); !found.empty()) return found;
        }
    }
    return {};
}

// The language table's texts by clip entry and language: "S1_INTRO" + "English" -> the words.
// The table is the one the LocalizationSystem template names, as the voice-over generator reads
// it; a content folder without one has no narration texts, and the clips show by name.
class NarrationTexts {
public:
    explicit NarrationTexts(const std::filesystem::path& content) {
        std::string table = "Localization/Language";
        std::ifstream prefab(content / "Prefabs" / "LocalizationSystem.prefab.json");
        const engine::Json json = engine::Json::parse(prefab, nullptr, false);
        if (!json.is_discarded()) {
            if (std::string named = FindField(json, "dictionaryFileName"); !named.empty()) table = named;
        }
        std::ifstream file(content / (table + ".csv"), std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        const std::string data = bytes.str();
        Corvane::Utilities::ByteReader reader(data);
        std::vector<std::string> header;
        while (std::vector<std::string>* row = reader.ReadCSV()) {
            if (header.empty()) {
                header = *row;
                continue;
            }
            if (row->empty()) continue;
            for (std::size_t column = 1; column < row->size() && column < header.size(); ++column) {
                texts_[(*row)[0] + "\x1F" + header[column]] = (*row)[column];
            }
        }
    }

    // "Audio/S1_INTRO_English" -> its words; the menu's welcome ("Audio/Menu_English") is the
    // table's MENU_VOICE, as the voice-over generator names it.
    std::string operator()(std::string_view clip) const {
        std::string name(clip.substr(clip.rfind('/') == std::string_view::npos ? 0 : clip.rfind('/') + 1));
        const std::size_t split = name.rfind('_');
        if (split == std::string::npos) return {};
        std::string entry = name.substr(0, split);
        if (entry == "Menu") entry = "MENU_VOICE";
        const auto it = texts_.find(entry + "\x1F" + name.substr(split + 1));
        return it == texts_.end() ? std::string() : it->second;
    }

private:
    std::map<std::string, std::string> texts_;
};

}  // namespace

void AddTimelineCommand(CLI::App& app) {
    auto args = std::make_shared<TimelineArguments>();
    CLI::App* command = app.add_subcommand(
        "timeline", "Run a scenario as 'run' does and draw its pacing on a time axis (SVG)");
    command->add_option("scenario", args->scenario, "Scenario file (JSON; see brambleton run --help)")->required();
    command->add_option("-o,--output", args->out, "The picture to write (.svg)")->required();
    command->add_option("--content", args->content, "Content folder (the resource store's root)")->capture_default_str();
    command->add_option("--data-dir", args->dataDir, "Folder of the stored settings (default: a fresh temporary folder)");
    command->add_option("--language", args->language, "Play in this language of the story's table, as run --language does");
    command->add_option("--pixels-per-second", args->pixelsPerSecond, "Horizontal scale of the picture")
        ->check(CLI::Range(1.0, 1000.0))
        ->capture_default_str();
    command->add_flag("--allow-errors", args->allowErrors,
                      "Error lines and unreadable content do not fail the run, as run --allow-errors");
    command->add_flag("--quiet", args->quiet, "Show only errors");
    command->footer(
        "Lanes: the scenes, the narration with its words, other sounds, event-hook calls (a call\n"
        "repeated on consecutive frames is one span), gaze (what was looked at and how long), claps,\n"
        "stored settings and opened links, and the log's warnings and errors. Hover over an item\n"
        "for its details. A run whose expectations fail is drawn all the same (exit code 1).");
    command->callback([args] {
        engine::Scenario scenario;
        std::string error;
        if (!engine::LoadScenario(args->scenario, scenario, error)) {
            std::cerr << "brambleton timeline: " << error << "\n";
            throw CLI::RuntimeError(2);
        }
        if (!std::ofstream(args->out, std::ios::app)) {
            std::cerr << "brambleton timeline: cannot write '" << args->out << "'\n";
            throw CLI::RuntimeError(2);
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "brambleton-timeline-XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        if (fd < 0) {
            std::cerr << "brambleton timeline: cannot make a temporary file\n";
            throw CLI::RuntimeError(2);
        }
        close(fd);
        const std::filesystem::path trace = pattern;
        engine::RunOptions options;
        options.content = args->content;
        options.tracePath = trace.string();
        options.dataDirectory = args->dataDir;
        options.progress = !args->quiet && isatty(STDERR_FILENO) != 0;
        options.allowErrors = args->allowErrors;
        if (!args->language.empty()) options.language = args->language;
        engine::Log::SetTerminalLevel(args->quiet ? engine::LogLevel::Error : engine::LogLevel::Info);
        int code = 0;
        bool played = false;
        {
            engine::ScenarioRun runner(std::move(scenario), std::move(options));
            code = runner.Run(std::cout, std::cerr);
            played = runner.Played();
        }
        std::vector<engine::Json> events;
        {
            std::ifstream lines(trace);
            std::string line;
            while (std::getline(lines, line)) {
                engine::Json event = engine::Json::parse(line, nullptr, false);
                if (!event.is_discarded()) events.push_back(std::move(event));
            }
        }
        std::error_code ignored;
        std::filesystem::remove(trace, ignored);
        if (code == 2 || !played) throw CLI::RuntimeError(code == 0 ? 2 : code);
        engine::TimelineOptions drawing;
        drawing.title = std::filesystem::path(args->scenario).filename().string();
        drawing.pixelsPerSecond = args->pixelsPerSecond;
        const NarrationTexts texts(args->content);
        drawing.narrationText = [&texts](std::string_view clip) { return texts(clip); };
        std::ofstream svg(args->out, std::ios::trunc);
        svg << engine::DrawTimeline(events, drawing);
        if (!svg.flush()) {
            std::cerr << "brambleton timeline: cannot write '" << args->out << "'\n";
            throw CLI::RuntimeError(2);
        }
        std::cout << "wrote the timeline of " << events.size() << " trace events to " << args->out << "\n";
        if (code != 0) throw CLI::RuntimeError(code);
    });
}

}  // namespace brambleton
