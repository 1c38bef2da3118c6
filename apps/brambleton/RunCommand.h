#pragma once

#include <CLI/CLI.hpp>

namespace brambleton {

// Adds "run": a content folder played headlessly from a scenario file.
void AddRunCommand(CLI::App& app);

}  // namespace brambleton
