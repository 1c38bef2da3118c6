#pragma once
// The text of a ".csv" or ".txt" file, as bytes (UTF-8 as written).

#include <string>

#include "engine/core/Asset.h"

namespace engine {

class TextAsset final : public Asset {
public:
    explicit TextAsset(std::string text) : text_(std::move(text)) {}
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

}  // namespace engine
