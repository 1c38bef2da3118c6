#pragma once
// The desktop player: plays a content folder in a window in real time, with sound, the
// microphone, the head turned by mouse, keys or a controller's gyroscope, and the phone
// viewer's stereo view (`brambleton play`).
//
// One engine Step per displayed frame (vsync; when the driver does not wait for the
// display, the player waits itself so no more than the display's rate is drawn), with the
// real time since the last frame as its delta (at most 0.25 s, so a stall does not make
// the story jump). Minimising the window or taking the focus away pauses the game
// (Engine::SetPaused), bringing it back resumes; the window's close button ends the run.

#include <filesystem>
#include <iosfwd>
#include <string>

#include "engine/backends/headless/AppStart.h"  // StartScene
#include "engine/device/Device.h"
#include "engine/render/gpu/ViewerParams.h"

namespace engine {

struct PlayOptions {
    std::filesystem::path content = "content";
    std::string scene;  // empty: the content's start scene (see StartScene)
    bool vr = false;    // the phone viewer's stereo view and close control
    ViewerParams viewer;  // the lenses of that viewer (--viewer FILE)
    int width = 1280;
    int height = 720;
    bool fullscreen = false;
    std::filesystem::path dataDirectory;  // empty: the user's data folder
    std::string language;                 // picked before the first scene; empty: the menu's start-up choice
    double quitAfter = 0;                 // > 0: the window is closed after this many seconds
    std::filesystem::path script;         // scripted input (see PlayScript.h), when set
    std::string tracePath;                // write the trace (JSON lines) here, when set
    // What the story is told it runs on: the phone the player stands in for, so its back key
    // (Escape) works.
    Platform platform = Platform::Android;
};

// Plays until the window closes. 0 after a clean close; 2 when the player cannot start (no
// display, no OpenGL 3.3, a missing content folder or scene, a bad script), the reason in `err`.
int RunPlayer(const PlayOptions& options, std::ostream& out, std::ostream& err);


}  // namespace engine
