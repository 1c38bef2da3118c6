#pragma once
// Hostile JSON shapes for the readers' nesting limit.

#include <cstddef>
#include <string>

namespace testsupport {

// {"a":{"a":...1,"b":1},"b":1}: each object grows after its deep value, which an ordered
// object answers by copying that value (recursively, without the readers' limit).
inline std::string DeepObjectsWithALaterKey(std::size_t depth) {
    std::string text;
    for (std::size_t i = 0; i < depth; ++i) text += R"({"a":)";
    text += "1";
    for (std::size_t i = 0; i < depth; ++i) text += R"(,"b":1})";
    return text;
}

}  // namespace testsupport
