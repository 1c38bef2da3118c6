#include "engine/reflection/ReadContext.h"

namespace engine {

std::string ReadContext::PathText() const {
    if (path_.empty()) return "/";
    std::string text;
    for (const std::string& segment : path_) {
        text += '/';
        text += segment;
    }
    return text;
}

bool ReadContext::Fail(std::string_view cause) {
    if (error_.empty()) error_ = file_ + ": " + PathText() + ": " + std::string(cause);
    return false;
}

}  // namespace engine
