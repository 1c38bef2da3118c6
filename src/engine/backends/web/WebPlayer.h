#pragma once
// The web player: plays the bundled content in the page's canvas in real time, with the
// browser's sound, microphone, device orientation, storage, language and back key, and the
// phone viewer's stereo view (the page's "viewer" switch).
//
// One engine Step per animation frame (requestAnimationFrame through emscripten's main loop)
// with the real time since the last frame as its delta (at most 0.25 s, the first frame 0).
// A hidden page pauses the game (Engine::SetPaused); showing it again resumes.
//
// A run of a scenario (`?scenario=` on the page) goes through WebScenario instead: the same
// headless runner as `brambleton run`, its trace lines written to the console.

#include <filesystem>
#include <string>

#include "engine/render/gpu/ViewerParams.h"

namespace engine::web {

struct WebPlayOptions {
    std::filesystem::path content = "/content";
    std::string scene;  // empty: the content's start scene
    bool vr = false;    // start in the viewer's stereo view
    ViewerParams viewer;
    std::string language;  // picked before the first scene; empty: the menu's own start-up choice
    bool trace = false;    // trace lines to the console
    std::filesystem::path dataDirectory = "/data";  // kept in the browser's storage
    std::string storageKey = "brambleton/settings.json";
};

// Sets the player up and hands it to the browser's frame loop; returns at once. 2 when it
// cannot start (no WebGL 2, no content, a missing scene), the reason printed.
int StartWebPlayer(const WebPlayOptions& options);

}  // namespace engine::web
