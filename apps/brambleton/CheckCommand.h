#pragma once

#include <CLI/CLI.hpp>

namespace brambleton {

// Adds "check": a content folder checked for authoring mistakes without playing it.
void AddCheckCommand(CLI::App& app);

}  // namespace brambleton
