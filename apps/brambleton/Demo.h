#pragma once

#include <CLI/CLI.hpp>

namespace brambleton {

// Builds a small scene in code and runs it headlessly for `seconds`, printing
// what happens: objects waking, routines waiting, hooks firing, objects destroyed.
int RunDemo(double seconds);

// Adds "demo": the small scene of RunDemo.
void AddDemoCommand(CLI::App& app);

}  // namespace brambleton
