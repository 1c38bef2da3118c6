/*
 * Registers the "schema" subcommand, which generates either a JSON Schema or the Markdown
 * component reference and passes the text to one shared output step. That step prints it, writes
 * it to a file or compares it with one, and returns an exit code that the callback throws as a
 * CLI::RuntimeError when it is not 0.
 */
#include "SchemaCommand.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "engine/Engine.h"
#include "engine/check/Schema.h"

namespace brambleton {
namespace {

constexpr const char* kSchemaHelp = R"(
Without a kind the schema accepts any of the files; with one it describes that kind:
  scene                Scenes/<name>.scene.json
  template             *.prefab.json
  data-asset           *.asset.json
  animation-clip       *.anim.json
  animator-controller  *.controller.json
  scenario             the scenario files of "brambleton run"
An editor that knows JSON Schema then completes type names, field names and enum values
and flags wrong types. --reference writes the component reference (docs/COMPONENTS.md)
from the same registry; --check compares with a file instead of writing it and exits 1
when it differs.)";

struct SchemaArguments {
    std::string kind;
    std::string output;
    std::string reference;
    bool check = false;
};

// Writes `text` to `file` (stdout for "" or "-"), or with `check` compares them.
int Emit(const std::string& text, const std::string& file, bool check) {
    if (check) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream existing;
        existing << in.rdbuf();
        // A file that cannot be opened leaves the stream failed, so it counts as stale, like one
        // whose bytes differ.
        if (in && existing.str() == text) return 0;
        std::cerr << "brambleton schema: " << file << " is stale; regenerate it with the same command without --check\n";
        return 1;
    }
    if (file.empty() || file == "-") {
        std::cout << text;
        return 0;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so a write that fails only then, as on a full disk, still shows
    // in the test below.
    out.close();
    if (!out) {
        std::cerr << "brambleton schema: cannot write " << file << "\n";
        return 2;
    }
    return 0;
}

}  // namespace

void AddSchemaCommand(CLI::App& app) {
    // The options write into this object and the callback reads it after this function has
    // returned, so the callback's copy of the pointer keeps it alive.
    auto args = std::make_shared<SchemaArguments>();
    CLI::App* schema = app.add_subcommand("schema", "Write the JSON Schema of content files, or the component reference");
    schema->add_option("kind", args->kind, "Kind of file (default: any)")->check(CLI::IsMember(engine::SchemaKinds()));
    schema->add_option("-o,--output", args->output, "Write the schema to this file instead of the standard output");
    schema->add_option("--reference", args->reference, "Write the component reference (Markdown) to this file");
    schema->add_flag("--check", args->check, "Compare with the file instead of writing it; exit 1 when it differs");
    schema->footer(kSchemaHelp);
    schema->callback([args] {
        // Defaults are read from fresh instances, which want an engine around them.
        engine::Engine engine;
        int code = 0;
        // --reference wins: the kind and --output are then ignored.
        if (!args->reference.empty()) {
            code = Emit(engine::ComponentReference(), args->reference, args->check);
        } else {
            // An empty output means stdout when writing, but a comparison needs a real file.
            if (args->check && args->output.empty()) {
                std::cerr << "brambleton schema: --check needs the file to compare (-o FILE or --reference FILE)\n";
                throw CLI::RuntimeError(2);
            }
            // The final newline is part of the compared text, so a file without it is stale.
            code = Emit(engine::ContentSchema(args->kind).dump(2) + "\n", args->output, args->check);
        }
        if (code != 0) throw CLI::RuntimeError(code);
    });
}

}  // namespace brambleton
