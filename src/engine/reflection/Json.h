#pragma once
// Content and scenario files are JSON; key order is kept so written files diff well.

#include <nlohmann/json.hpp>

namespace engine {
using Json = nlohmann::ordered_json;
}  // namespace engine
