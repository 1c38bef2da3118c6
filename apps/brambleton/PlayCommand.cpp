/*
 * Registers the play command, which opens a content folder in the desktop player. Some options are
 * parsed straight into a shared engine::PlayOptions, while others land in separate strings that
 * the callback checks, converts or copies into it. The callback then hands the finished options to
 * engine::RunPlayer, which plays until it returns a status. Mistakes found in the callback are
 * printed to standard error and end with status 2 before the player is started.
 */
#include "PlayCommand.h"

#include <cstdio>
#include <iostream>
#include <memory>

#include "engine/backends/desktop/DesktopPlayer.h"

namespace brambleton {
namespace {

// A raw string, so the JSON quotes need no escapes. The first closing bracket directly followed by
// a double quote ends it, so the text itself must not contain that pair.
constexpr const char* kPlayHelp = R"(
Looking around: drag with the left mouse button, or right-click once to turn the
head with the mouse alone (right-click again to stop); the arrow keys turn it too,
and a game controller with a gyroscope turns it as a phone would. The left button
is also a finger on the screen; a touch screen's fingers are touches.
Keys reach the story as they are: Escape is Android's back key (the player reports
the platform as Android, the phone it stands in for, unless --platform says otherwise).
--vr shows the phone viewer's view, one picture per eye; F10 or the X at the top
is the viewer's close control.
Sound plays through the default output device, the microphone records from the
capture devices SDL lists (SDL_AUDIODRIVER=disk with SDL_DISKAUDIOFILE and
SDL_DISKAUDIOFILEIN plays into and records from raw float files instead).
Scripted input (--script FILE) is JSON:
  { "steps": [ { "at": 1.0, "key": "Escape" }, { "at": 1.5, "type": "text" },
               { "at": 2.0, "click": [x, y] }, { "at": 2.5, "turn": [yaw, pitch] },
               { "at": 3.0, "closeViewer": true }, { "at": 3.5, "focus": false },
               { "at": 5.0, "close": true } ] }
Exit status: 0 after the window closed, 2 when the player could not start.)";

}  // namespace

void AddPlayCommand(CLI::App& app) {
    // CLI11 keeps references to these objects and the callback runs later, from within the parse,
    // so they are held by shared pointers that the lambda copies. Locals on the stack would be
    // gone by then.
    auto options = std::make_shared<engine::PlayOptions>();
    // Defaults have to be in place before the options are added, because capture_default_str
    // copies the value of that moment into the help text.
    auto size = std::make_shared<std::string>("1280x720");
    auto content = std::make_shared<std::string>("content");
    auto dataDir = std::make_shared<std::string>();
    auto script = std::make_shared<std::string>();
    auto viewer = std::make_shared<std::string>();
    auto platform = std::make_shared<std::string>("Android");
    CLI::App* play =
        app.add_subcommand("play", "Play a content folder in a window, with sound and the microphone");
    play->add_option("--content", *content, "Content folder (the resource store's root)")
        ->capture_default_str();
    play->add_option("--scene", options->scene,
                     "Start from this scene (default: startScene of the content's Settings/App, else the first under Scenes/ by name)");
    play->add_flag("--vr", options->vr, "The phone viewer's stereo view, with its close control");
    play->add_option("--viewer", *viewer,
                     "Viewer parameters (JSON: eyeSeparation, fieldOfView, k1, k2, lensScale) for --vr");
    play->add_option("--size", *size, "Window size in pixels, WxH")->capture_default_str();
    play->add_flag("--fullscreen", options->fullscreen, "Fill the screen");
    play->add_option("--data-dir", *dataDir,
                     "Folder of the stored settings (default: the user's data folder)");
    play->add_option(
        "--language", options->language,
        "Play in this language of the story's table (\"Italian\"), as if picked in the menu: it is "
        "stored as \"languagePicked\"; without it the stored pick, else the system language, else "
        "Italian, as the menu chooses at start-up");
    // The upper bound is one day, 86400 s.
    play->add_option("--quit-after", options->quitAfter, "Close the window after this many seconds")
        ->check(CLI::Range(0.0, 86400.0));
    play->add_option("--script", *script, "Scripted input: a JSON file of timed steps (see below)");
    play->add_option("--trace", options->tracePath, "Write the trace (JSON lines) to this file");
    play->add_option(
            "--platform", *platform,
            "The platform the story is told it runs on: Android (the back key works), Desktop or Editor")
        ->check(CLI::IsMember({"Android", "Desktop", "Editor"}))
        ->capture_default_str();
    play->footer(kPlayHelp);
    play->callback([options, size, content, dataDir, script, viewer, platform] {
        int width = 0;
        int height = 0;
        char rest = 0;
        // The trailing %c catches anything after the height: "1280x720" converts 2 items and
        // passes, "1280x720p" converts 3 and "1280" just 1, and both are refused. The count is
        // tested first, so the range tests see only numbers that were really read. A negative size
        // falls to the lower bound of 64.
        if (std::sscanf(size->c_str(), "%dx%d%c", &width, &height, &rest) != 2 || width < 64 || height < 64 ||
            width > 16384 || height > 16384) {
            std::cerr
                << "brambleton play: --size is WIDTHxHEIGHT in pixels, 64 to 16384 each, such as 1280x720\n";
            throw CLI::RuntimeError(2);
        }
        options->width = width;
        options->height = height;
        options->content = *content;
        options->dataDirectory = *dataDir;
        options->script = *script;
        // IsMember has already refused other names while parsing, so the last branch can only be
        // Android. A platform added to that list needs a branch here too, or it would silently
        // play as Android.
        options->platform = *platform == "Desktop"  ? engine::Platform::Desktop
                            : *platform == "Editor" ? engine::Platform::Editor
                                                    : engine::Platform::Android;
        std::string error;
        // The file is read whenever --viewer is given, even without --vr, so an unreadable one
        // stops the command in both cases. Without --viewer the parameters keep the defaults of
        // PlayOptions.
        if (!viewer->empty() && !engine::ViewerParams::FromFile(*viewer, options->viewer, error)) {
            std::cerr << "brambleton play: " << error << "\n";
            throw CLI::RuntimeError(2);
        }
        const int code = engine::RunPlayer(*options, std::cout, std::cerr);
        // A status can only leave a CLI11 callback as an exception; RunCommandLine catches it and
        // returns the code. Returning normally means 0.
        if (code != 0) throw CLI::RuntimeError(code);
    });
}

}  // namespace brambleton
