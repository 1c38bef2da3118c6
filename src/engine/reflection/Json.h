#pragma once
// Content and scenario files are JSON; key order is kept so written files diff well.
//
// Every reader of JSON text goes through ParseJson, which refuses nesting deeper than
// kMaxJsonDepth while it reads. Walks, copies and comparisons of a parsed value recurse
// (an ordered object even copies its values when it grows), so a value that passed the
// parser is shallow enough for all of them.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine {
using Json = nlohmann::ordered_json;

// The deepest nesting of lists and objects any file may have; real content stays below 20.
inline constexpr std::size_t kMaxJsonDepth = 256;

// Parses JSON text into `out`; false with `error` ("/json/path: cause", the path of the value
// that is too deep, or "/" for syntax errors) for malformed text or nesting beyond kMaxJsonDepth.
bool ParseJson(std::string_view text, Json& out, std::string& error);

// The start of UTF-8 `text`, at most `limit` bytes, cut before a character rather than inside it.
std::string_view CutUtf8(std::string_view text, std::size_t limit);

// JSON text of a value for messages, at most about `limit` bytes: longer text is cut and ends in
// "...", so a message never carries a whole large value.
std::string JsonPreview(const Json& value, std::size_t limit = 80);
}  // namespace engine
