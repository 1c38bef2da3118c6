/*
 * Registers the "timeline" subcommand, which plays a scenario with a trace written to a temporary
 * file, then turns that trace into an SVG picture. An observer copies the narration's words out of
 * the language table as the run ends, and the drawing looks them up by clip name afterwards. Bad
 * input and an unwritable output are caught before the run starts. The trace is deleted before the
 * run's result decides whether a picture is drawn.
 */
#include "TimelineCommand.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/backends/headless/ScenarioRun.h"
#include "engine/log/Log.h"
#include "engine/trace/Timeline.h"
#include "localization/LocalizationSystem.h"

namespace brambleton {
namespace {

struct TimelineArguments {
    std::string scenario;
    // The initial values here are also the defaults that --help shows, since capture_default_str
    // reads them from the fields.
    std::string content = "content";
    std::string out;
    std::string dataDir;
    std::string language;
    double pixelsPerSecond = 40;
    bool allowErrors = false;
    bool quiet = false;
};

// The narration's words, taken from the language table the run itself loaded, while its engine
// is still there: "S1_INTRO" + "English" -> the words. Content without a table has none, and its
// clips show by name.
class NarrationTexts final : public engine::RunObserver {
public:
    void OnEnded(bool /*passed*/) override {
        using Corvane::Utilities::Localization::LocalizationSystem;
        if (!LocalizationSystem::IsInstanceCreated()) return;
        LocalizationSystem* table = LocalizationSystem::Instance();
        const std::vector<std::string>& languages = table->KnownLanguages();
        for (const auto entry : table->Dictionary()) {
            // Column n of an entry belongs to language n; the loop stops at the shorter list, so a
            // surplus text or language is skipped.
            for (std::size_t column = 0; column < entry.texts.size() && column < languages.size(); ++column) {
                // The separator is a control character, which keeps the key and the language from
                // running together.
                texts_[std::string(entry.key) + "\x1F" + languages[column]] = std::string(entry.texts[column]);
            }
        }
    }

    // "Audio/S1_INTRO_English" -> its words; the menu's welcome ("Audio/Menu_English") is the
    // table's MENU_VOICE, as the voice-over generator names it.
    std::string operator()(std::string_view clip) const {
        std::string name(clip.substr(clip.rfind('/') == std::string_view::npos ? 0 : clip.rfind('/') + 1));
        // Keys contain underscores themselves, so the split is at the last one: "S1_INTRO_English"
        // gives "S1_INTRO" and "English". A name without any has no words.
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
        // Append mode tests that the file can be written without emptying it, so an earlier
        // picture survives a run that cannot be drawn. A missing file is created empty.
        if (!std::ofstream(args->out, std::ios::app)) {
            std::cerr << "brambleton timeline: cannot write '" << args->out << "'\n";
            throw CLI::RuntimeError(2);
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "brambleton-timeline-XXXXXX").string();
        // mkstemp creates the file and replaces the X's in place, so pattern holds the real name
        // afterwards. The descriptor is not needed, as the run gets the path.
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
        // Progress is shown only when stderr is a terminal, so redirected output stays free of it.
        options.progress = !args->quiet && isatty(STDERR_FILENO) != 0;
        options.allowErrors = args->allowErrors;
        if (!args->language.empty()) options.language = args->language;
        engine::Log::SetTerminalLevel(args->quiet ? engine::LogLevel::Error : engine::LogLevel::Info);
        NarrationTexts texts;
        // The observer is passed by address and read again while drawing, so it is declared
        // outside the runner's block.
        options.observer = &texts;
        int code = 0;
        bool played = false;
        {
            // The runner is destroyed at the end of this block, before the trace is read; only the
            // exit code and the played flag are kept.
            engine::ScenarioRun runner(std::move(scenario), std::move(options));
            code = runner.Run(std::cout, std::cerr);
            played = runner.Played();
        }
        std::vector<engine::Json> events;
        {
            std::ifstream lines(trace);
            std::string line;
            while (std::getline(lines, line)) {
                // With exceptions turned off, a line that is not valid JSON comes back as
                // discarded and is skipped, so a cut-off last line does not lose the rest.
                engine::Json event = engine::Json::parse(line, nullptr, false);
                if (!event.is_discarded()) events.push_back(std::move(event));
            }
        }
        // The error_code overload does not throw, so a trace that cannot be removed does not stop
        // the drawing.
        std::error_code ignored;
        std::filesystem::remove(trace, ignored);
        // Nothing is drawn after code 2 or when the scenario did not play; a code of 0 without
        // playing becomes 2. Code 1 from a played run passes through, gets its picture and is
        // thrown at the end.
        if (code == 2 || !played) throw CLI::RuntimeError(code == 0 ? 2 : code);
        engine::TimelineOptions drawing;
        drawing.title = std::filesystem::path(args->scenario).filename().string();
        drawing.pixelsPerSecond = args->pixelsPerSecond;
        drawing.narrationText = [&texts](std::string_view clip) { return texts(clip); };
        std::ofstream svg(args->out, std::ios::trunc);
        svg << engine::DrawTimeline(events, drawing);
        // Flushing first makes a failed write show here, before success is reported.
        if (!svg.flush()) {
            std::cerr << "brambleton timeline: cannot write '" << args->out << "'\n";
            throw CLI::RuntimeError(2);
        }
        std::cout << "wrote the timeline of " << events.size() << " trace events to " << args->out << "\n";
        if (code != 0) throw CLI::RuntimeError(code);
    });
}

}  // namespace brambleton
