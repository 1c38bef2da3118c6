#pragma once

#include <CLI/CLI.hpp>

namespace brambleton {

// Adds "play": a content folder played in a window, with sound and the microphone.
void AddPlayCommand(CLI::App& app);

}  // namespace brambleton
