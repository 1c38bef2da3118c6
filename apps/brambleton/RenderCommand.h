#pragma once

#include <CLI/CLI.hpp>

namespace brambleton {

// Adds "render" (PNG frames and a contact sheet of a scenario run) and "film" (the run as a
// video with its sound), both drawn by the GPU renderer without a screen.
void AddRenderCommands(CLI::App& app);

}  // namespace brambleton
