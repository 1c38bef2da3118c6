#pragma once
// The JSON Schema (draft 2020-12) of content and scenario files and the component reference,
// both generated from the type registry, so editors and docs never drift from what loads.

#include <string>
#include <string_view>
#include <vector>

#include "engine/reflection/Json.h"

namespace engine {

// The kinds of files the schema describes: "scene", "template", "data-asset",
// "animation-clip", "animator-controller", "scenario".
const std::vector<std::string>& SchemaKinds();

// The schema of one kind of file, or of any of them for an empty `kind`; null for an unknown
// kind. Needs a running engine (defaults are read from fresh instances).
Json ContentSchema(std::string_view kind);

// The component reference in Markdown: every registered type with its namespace, fields in
// order with type and default, the operations a hook may call, and its doc line.
std::string ComponentReference();

}  // namespace engine
