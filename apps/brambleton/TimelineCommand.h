#pragma once

#include <CLI/CLI.hpp>

namespace brambleton {

// Adds "timeline": a scenario run drawn on a time axis (SVG), for authors to see a story's pacing.
void AddTimelineCommand(CLI::App& app);

}  // namespace brambleton
