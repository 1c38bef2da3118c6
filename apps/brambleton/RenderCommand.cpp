/*
 * Runs a scenario with an OffscreenRecorder watching it, either to write still pictures (render)
 * or to make a film with sound (film). Both commands share their common options through
 * AddCommonOptions and turn them into engine options with Prepare, then add their own output
 * settings. The order is the same in both: fill the record options, build the recorder, attach it
 * as the run's observer, run, then call Finish. Film additionally works in a temporary folder,
 * where picture and sound are made separately before they are joined into the output file.
 */
#include "RenderCommand.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <regex>

#include "engine/backends/headless/ScenarioRun.h"
#include "engine/backends/offscreen/OffscreenRecorder.h"
#include "engine/log/Log.h"

namespace brambleton {
namespace {

// One set of values serves both commands, though each command has its own instance. The fields at
// and every are set by render alone and fps by film alone, and out is a folder for render but a
// file for film.
struct RenderArguments {
    std::string scenario;
    std::string content = "content";
    std::string dataDir;
    std::string trace;
    std::string scene;
    std::string size;
    std::string viewer;
    std::string out;
    std::vector<double> at;
    // Zero means that --every was not given, as the option accepts nothing below 0.001.
    double every = 0;
    int fps = 30;
    std::string language;
    bool vr = false;
    bool quiet = false;
    bool allowErrors = false;
};

// The options keep references to the fields of args, so the caller must keep it alive until the
// command line has been parsed and the callback has run.
void AddCommonOptions(CLI::App& command, RenderArguments& args) {
    command.add_option("scenario", args.scenario, "Scenario file (JSON; see brambleton run --help)")->required();
    command.add_option("--content", args.content, "Content folder (the resource store's root)")->capture_default_str();
    command.add_option("--data-dir", args.dataDir, "Folder of the stored settings (default: a fresh temporary folder)");
    command.add_option("--trace", args.trace, "Write the run's trace (JSON lines) to this file, as run --trace");
    command.add_option("--scene", args.scene, "Start from this scene instead of the scenario's");
    command.add_option("--size", args.size, "Picture size WxH (default: the scenario's screen, else 1280x720)");
    command.add_flag("--vr", args.vr, "Draw the phone viewer's stereo view (one distorted view per eye)");
    command.add_option("--viewer", args.viewer,
                       "Viewer parameters (JSON: eyeSeparation, fieldOfView, k1, k2, lensScale) for --vr");
    command.add_option("--language", args.language,
                       "Play in this language of the story's table, as run --language does");
    command.add_flag("--allow-errors", args.allowErrors,
                     "Error lines and unreadable content do not fail the run, as run --allow-errors");
    command.add_flag("--quiet", args.quiet, "Show only errors");
}

// Reads the options both commands share into the run and picture options; false after
// printing why.
bool Prepare(const char* name, const RenderArguments& args, engine::Scenario& scenario, engine::RunOptions& run,
             engine::RecordOptions& record) {
    // Steps run from the scenario file to the picture size, the viewer file and the plain copies.
    // A false return can leave scenario, run and record partly filled, so the callers give up at
    // once with status 2.
    std::string error;
    if (!engine::LoadScenario(args.scenario, scenario, error)) {
        std::cerr << "brambleton " << name << ": " << error << "\n";
        return false;
    }
    if (!args.size.empty()) {
        // The whole text must match, and 2 to 5 digits keep each number between 0 and 99999, so
        // std::stoi below cannot overflow. "1280x720" gives 1280 and 720, while "1280x720p" and
        // "5x5" are refused.
        static const std::regex pattern(R"((\d{2,5})x(\d{2,5}))");
        std::smatch m;
        if (!std::regex_match(args.size, m, pattern)) {
            std::cerr << "brambleton " << name << ": --size must look like 1280x720, not '" << args.size << "'\n";
            return false;
        }
        record.width = std::stoi(m[1]);
        // An explicit --size wins over the scenario's screen, which is looked at only when the
        // option is empty. The tests that follow go from the key to the array, its length and its
        // element types, because each access relies on the one before it. A screen that fails one
        // of them is passed over without a message, and record keeps its default size.
        record.height = std::stoi(m[2]);
    } else if (scenario.device.contains("screen") && scenario.device["screen"].is_array() &&
               scenario.device["screen"].size() == 2 && scenario.device["screen"][0].is_number_integer() &&
               scenario.device["screen"][1].is_number_integer()) {
        record.width = scenario.device["screen"][0].get<int>();
        record.height = scenario.device["screen"][1].get<int>();
    }
    record.stereo = args.vr;
    // Read whenever --viewer is given, with or without --vr, so a bad file fails either way.
    if (!args.viewer.empty() && !engine::ViewerParams::FromFile(args.viewer, record.viewer, error)) {
        std::cerr << "brambleton " << name << ": " << error << "\n";
        return false;
    }
    run.content = args.content;
    run.dataDirectory = args.dataDir;
    run.tracePath = args.trace;
    // Assigned only when given, since an empty name would replace the start scene that the
    // scenario sets. The language below follows the same rule.
    if (!args.scene.empty()) run.startScene = args.scene;
    // Progress is shown only when standard error is a terminal, which keeps it out of logs and
    // pipes.
    run.progress = !args.quiet && isatty(STDERR_FILENO) != 0;
    run.allowErrors = args.allowErrors;
    if (!args.language.empty()) run.language = args.language;
    engine::Log::SetTerminalLevel(args.quiet ? engine::LogLevel::Error : engine::LogLevel::Info);
    return true;
}

std::string TemporaryFolder() {
    // mkdtemp replaces the six X characters in place with a unique ending and creates the folder,
    // so the buffer must be writable and afterwards holds the real path. An empty string reports
    // failure. The caller has to remove the folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "brambleton-film-XXXXXX").string();
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

}  // namespace

void AddRenderCommands(CLI::App& app) {
    // Shared with the callback, which outlives this function; the film command below does the same
    // with a separate object.
    auto render = std::make_shared<RenderArguments>();
    CLI::App* renderCommand =
        app.add_subcommand("render", "Run a scenario as 'run' does and write PNG pictures of it, drawn offscreen");
    AddCommonOptions(*renderCommand, *render);
    renderCommand->add_option("--out", render->out, "Folder for the pictures and the contact sheet")->required();
    // Takes one or more times after a single --at. The pointer is kept because --every names this
    // option as excluded, so the two cannot be combined.
    auto* at = renderCommand->add_option("--at", render->at, "Times (seconds) to take pictures at")->expected(1, -1);
    renderCommand->add_option("--every", render->every, "Take a picture every S seconds (default 1)")
        ->check(CLI::Range(0.001, 3600.0))
        ->excludes(at);
    renderCommand->callback([render] {
        engine::Scenario scenario;
        engine::RunOptions run;
        engine::RecordOptions record;
        if (!Prepare("render", *render, scenario, run, record)) throw CLI::RuntimeError(2);
        record.pictureFolder = render->out;
        record.at = render->at;
        record.every = render->every;
        record.contactSheet = (std::filesystem::path(render->out) / "contact-sheet.png").string();
        // Built after record is complete and before the runner, which holds a pointer to it
        // through run.observer. Being declared first, it is also destroyed after the runner.
        engine::OffscreenRecorder recorder(record);
        run.observer = &recorder;
        engine::ScenarioRun runner(std::move(scenario), std::move(run));
        const int code = runner.Run(std::cout, std::cerr);
        std::string error;
        // Finish is called whatever the run returned, and its result is looked at only after the
        // run's own status has been dealt with.
        const bool drawn = recorder.Finish(error);
        // A run that stopped before its first frame said why; there is nothing to draw.
        if (code == 2 || !runner.Played()) throw CLI::RuntimeError(code);
        // A run with status 1 also gets here, so its pictures are written and counted although an
        // expectation failed; the last line of the callback then passes the 1 on.
        if (!drawn) {
            std::cerr << "brambleton render: " << error << "\n";
            throw CLI::RuntimeError(2);
        }
        const std::size_t count = recorder.Pictures().size();
        std::cout << "wrote " << count << (count == 1 ? " picture" : " pictures") << " and contact-sheet.png to "
                  << render->out << "\n";
        if (code != 0) throw CLI::RuntimeError(code);
    });

    auto film = std::make_shared<RenderArguments>();
    CLI::App* filmCommand = app.add_subcommand("film", "Run a scenario as 'run' does and film it with its sound (MP4)");
    AddCommonOptions(*filmCommand, *film);
    filmCommand->add_option("-o,--output", film->out, "The video file to write (.mp4)")->required();
    filmCommand->add_option("--fps", film->fps, "Frames per second of the film")->check(CLI::Range(1, 120))->capture_default_str();
    filmCommand->callback([film] {
        engine::Scenario scenario;
        engine::RunOptions run;
        engine::RecordOptions record;
        if (!Prepare("film", *film, scenario, run, record)) throw CLI::RuntimeError(2);
        // Made after Prepare has succeeded, so a bad option leaves no folder behind.
        const std::string work = TemporaryFolder();
        if (work.empty()) {
            std::cerr << "brambleton film: cannot make a temporary folder\n";
            throw CLI::RuntimeError(2);
        }
        // Nothing calls this automatically: each way out of the callback from here on, including a
        // throw, has to call it first. The error code overload keeps a failed removal from
        // throwing and hiding the real result.
        const auto cleanUp = [&work] {
            std::error_code ec;
            std::filesystem::remove_all(work, ec);
        };
        const std::string video = (std::filesystem::path(work) / "video.mp4").string();
        const std::string sound = (std::filesystem::path(work) / "sound.wav").string();
        std::filesystem::path sheet = film->out;
        // The sheet goes beside the film and takes its name: out/bear.mp4 gives
        // out/bear-contact-sheet.png.
        sheet.replace_filename(sheet.stem().string() + "-contact-sheet.png");
        record.filmVideo = video;
        record.fps = film->fps;
        record.contactSheet = sheet.string();
        // The sound is written by the run itself and the picture by the recorder; Mux brings the
        // two files together afterwards.
        run.audioOut = sound;
        engine::OffscreenRecorder recorder(record);
        run.observer = &recorder;
        // Taken before the runner is built, so the reported wall time covers loading, drawing,
        // encoding and joining.
        const auto started = std::chrono::steady_clock::now();
        engine::ScenarioRun runner(std::move(scenario), std::move(run));
        const int code = runner.Run(std::cout, std::cerr);
        std::string error;
        bool ok = recorder.Finish(error);
        if (code == 2 || !runner.Played()) {
            cleanUp();
            throw CLI::RuntimeError(code);
        }
        // Mux runs only after a successful Finish, so error still holds the first cause when
        // Finish fails.
        if (ok) ok = engine::FilmEncoder::Mux(video, sound, film->out, error);
        cleanUp();
        if (!ok) {
            std::cerr << "brambleton film: " << error << "\n";
            throw CLI::RuntimeError(2);
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Story time comes from the frames filmed: 300 frames at 30 per second are 10 s. If that
        // took 5 s, the printed ratio is 2.00, meaning faster than real time.
        const double story = static_cast<double>(recorder.FilmFrames()) / static_cast<double>(film->fps);
        std::printf("filmed %.1f s of story in %.1f s (story time / wall time %.2f) to %s\ncontact sheet: %s\n", story,
                    wall, wall > 0 ? story / wall : 0.0, film->out.c_str(), sheet.string().c_str());
        // Comes last so that a film of a run with failed expectations is still kept and announced
        // before the nonzero status is returned.
        if (code != 0) throw CLI::RuntimeError(code);
    });
}

}  // namespace brambleton
