/*
 * Registers the check command and, when it is chosen, runs engine::ContentCheck over a content
 * folder and reports what it found. CLI11 writes the option values into a shared CheckArguments,
 * which the callback reads once the command line is parsed. Findings go to standard output, as
 * text lines or as one JSON document, while the summary and a failure to check go to standard
 * error. A nonzero status leaves the callback as a CLI::RuntimeError, which RunCommandLine turns
 * into the program's exit status.
 */
#include "CheckCommand.h"

#include <filesystem>
#include <iostream>
#include <memory>

#include "engine/check/ContentCheck.h"

namespace brambleton {
namespace {

constexpr const char* kCheckHelp = R"(
Reads every scene, template, data asset, clip, text and image of the content folder
the way a run would, without playing, and resolves what their values name: templates,
assets, scenes named by loaders and story drivers, voice-over clips in every language
of the language table, table keys and languages. Each mistake is one line:
  FILE:LINE:COLUMN: /json/path (object): cause; fix
Exit status: 0 when the folder is clean, 1 when mistakes were found, 2 when the folder
cannot be checked.)";

struct CheckArguments {
    std::string content = "content";
    bool json = false;
};

}  // namespace

void AddCheckCommand(CLI::App& app) {
    // The options hold references into this object and the callback runs after this function has
    // returned, so the lambda shares ownership to keep it alive.
    auto args = std::make_shared<CheckArguments>();
    CLI::App* check = app.add_subcommand("check", "Check a content folder for authoring mistakes, without playing it");
    check->add_option("--content", args->content, "Content folder (the resource store's root)")->capture_default_str();
    check->add_flag("--json", args->json, "Write the mistakes as one JSON document instead of lines");
    check->footer(kCheckHelp);
    check->callback([args] {
        std::vector<engine::ContentMistake> mistakes;
        std::size_t files = 0;
        std::string error;
        if (!engine::ContentCheck::Run(args->content, mistakes, files, error)) {
            std::cerr << "brambleton check: " << error << "\n";
            throw CLI::RuntimeError(2);
        }
        // Files are named as the author reaches them from here: below the folder as it was given.
        const std::filesystem::path folder(args->content);
        if (args->json) {
            engine::Json out = engine::Json::object();
            out["content"] = args->content;
            out["files"] = files;
            // Set before the loop, so that a folder without findings still gives an empty array
            // here instead of a missing key.
            out["mistakes"] = engine::Json::array();
            for (const engine::ContentMistake& mistake : mistakes) out["mistakes"].push_back(mistake.ToJson());
            std::cout << out.dump(2) << "\n";
        } else {
            // Taken by value because the file name is rewritten for display: with --content
            // content, Scenes/Menu.scene.json becomes content/Scenes/Menu.scene.json. The JSON
            // form keeps the names as the check gave them and states the folder once, under
            // "content".
            for (engine::ContentMistake mistake : mistakes) {
                mistake.file = (folder / mistake.file).generic_string();
                std::cout << mistake.Text() << "\n";
            }
        }
        std::size_t warnings = 0;
        for (const engine::ContentMistake& mistake : mistakes) warnings += mistake.warning ? 1 : 0;
        // Warnings sit in the same list as errors, so 3 entries with 1 warning read as "2
        // mistakes, 1 warning".
        const std::size_t errors = mistakes.size() - warnings;
        if (!args->json) {
            std::cerr << "brambleton check: " << files << " files in " << args->content << ", "
                      << (errors == 0 ? std::string("no mistakes")
                                      : std::to_string(errors) + (errors == 1 ? " mistake" : " mistakes"))
                      << (warnings == 0 ? std::string() : ", " + std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings"))
                      << "\n";
        }
        // Warnings alone leave the exit status at 0.
        if (errors != 0) throw CLI::RuntimeError(1);
    });
}

}  // namespace brambleton
