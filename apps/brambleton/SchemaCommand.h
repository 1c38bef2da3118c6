#pragma once

#include <CLI/CLI.hpp>

namespace brambleton {

// Adds "schema": the JSON Schema of content and scenario files, and the component reference.
void AddSchemaCommand(CLI::App& app);

}  // namespace brambleton
