#pragma once
// A scenario run in the page (`?scenario=` on the page): the headless runner of `brambleton
// run`, stepped a slice of frames per animation frame so the page stays alive, its trace lines
// written to the console as the native runner writes them to its file. With a picture time it
// draws the frame at that time into the canvas, mono or stereo as `brambleton render` does,
// and stops there, so the page's picture can be compared with the native renderer's.

#include <filesystem>
#include <optional>
#include <string>

#include "engine/render/gpu/ViewerParams.h"

namespace engine::web {

struct WebScenarioOptions {
    std::filesystem::path scenario;  // inside the page's content, or any path of its file system
    std::filesystem::path content = "/content";
    std::optional<double> pictureAt;  // draw and stop at the first frame at or after this time
    bool stereo = false;
    ViewerParams viewer;
    std::optional<std::string> language;
    double sliceMs = 25;  // frames are run for at most this long per animation frame
};

// Reads the scenario and starts it; returns at once. The outcome is printed as `brambleton run`
// prints it ("passed: ..." or "FAILED ..."), then "scenario-status <code>" (0, 1 or 2).
int StartWebScenario(const WebScenarioOptions& options);

}  // namespace engine::web
