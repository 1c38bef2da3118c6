/*
 * Builds the path text for messages on demand from the segments that open scopes have pushed.
 */
#include "engine/reflection/ReadContext.h"

namespace engine {

void AppendPath(std::string& out, const std::vector<PathSegment>& segments) {
    for (const PathSegment& segment : segments) {
        out += '/';
        if (segment.isIndex) {
            out += std::to_string(segment.index);
        } else {
            out += segment.key;
        }
    }
}

// The base comes first, so a component's own path continues its place in the scene file.
std::string ReadContext::PathText() const {
    std::string text;
    if (base_ != nullptr) AppendPath(text, *base_);
    AppendPath(text, path_);
    return text.empty() ? "/" : text;
}

bool ReadContext::Fail(std::string_view cause) {
    // Later failures usually follow from the first, so they leave its text alone.
    if (error_.empty()) error_ = file_ + ": " + PathText() + ": " + std::string(cause);
    return false;
}

}  // namespace engine
