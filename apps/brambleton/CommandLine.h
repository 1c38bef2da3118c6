#pragma once

#include <CLI/CLI.hpp>

namespace brambleton {

// Exit status of a command line the program cannot act on (an unknown command or option, a
// missing or bad value): what the README documents, whatever CLI11's own codes are.
inline constexpr int kUsageError = 2;

// Parses the command line and runs the chosen subcommand. Adds --version; turns usage
// mistakes into exit status 2 with the message and a pointer to --help, and an unknown
// subcommand into the list of subcommands. Returns the exit status.
int RunCommandLine(CLI::App& app, int argc, char** argv);

}  // namespace brambleton
