/*
 * Runs a whole command line: it tests the first word against the registered subcommands, lets
 * CLI11 parse the rest, and turns the outcome into an exit status. The chosen subcommand's
 * callback runs inside app.parse, so its result comes back here as an exception. Subcommands must
 * be added to the app before RunCommandLine is called, because both the unknown-command test and
 * the printed list read them from it.
 */
#include "CommandLine.h"

#include <iostream>
#include <string>
#include <vector>

#include "engine/reflection/Suggest.h"

#ifndef BRAMBLETON_VERSION
// Stands in when the build defines no version, so that --version still has something to print.
#define BRAMBLETON_VERSION "unknown"
#endif

namespace brambleton {
namespace {

std::string SubcommandList(CLI::App& app) {
    std::string list;
    // The filter that accepts everything is needed: without one, CLI11 returns just the
    // subcommands already parsed, which is none at this point.
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        list += "  " + command->get_name();
        // Pads names to a column of 8 and leaves at least one space after longer ones: "run" gets
        // 5 spaces, "render" gets 2.
        list.append(command->get_name().size() < 8 ? 8 - command->get_name().size() : 1, ' ');
        list += command->get_description() + "\n";
    }
    return list;
}

}  // namespace

int RunCommandLine(CLI::App& app, int argc, char** argv) {
    app.set_version_flag("--version", std::string("brambleton ") + BRAMBLETON_VERSION);
    app.require_subcommand(1);
    const std::string program = "brambleton";
    // CLI11 reads an unknown first word as a stray argument; say what the commands are instead.
    if (argc > 1 && argv[1][0] != '-') {
        const std::string word = argv[1];
        std::vector<std::string> names;
        for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
            names.push_back(command->get_name());
        }
        bool known = false;
        for (const std::string& name : names) known = known || name == word;
        if (!known) {
            // The views point into names, which outlives the call. An empty result means no
            // suggestion is printed.
            const std::string closest =
                engine::ClosestName(word, std::vector<std::string_view>(names.begin(), names.end()));
            std::cerr << program << ": unknown command \"" << word << "\""
                      << (closest.empty() ? "" : "; did you mean \"" + closest + "\"?") << "\nCommands:\n"
                      << SubcommandList(app) << "Run \"" << program << " COMMAND --help\" for one command's options.\n";
            return kUsageError;
        }
    }
    try {
        // The help, version and RuntimeError exceptions all derive from CLI::ParseError, so their
        // handlers must stay above that one, or a subcommand's own status would be reported as a
        // usage mistake.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::RuntimeError& e) {
        // A subcommand's own result: 1 for failed expectations or mistakes found, 2 cannot start.
        return e.get_exit_code();
    } catch (const CLI::ParseError& e) {
        // With no arguments at all, require_subcommand makes the parse fail, and the list of
        // commands is more useful than CLI11's message.
        if (argc <= 1) {
            std::cerr << program << ": a command is required\nCommands:\n" << SubcommandList(app)
                      << "Run \"" << program << " COMMAND --help\" for one command's options.\n";
            return kUsageError;
        }
        std::cerr << program << ": " << e.what() << "\nRun with --help for the options.\n";
        return kUsageError;
    }
    return 0;
}

}  // namespace brambleton
