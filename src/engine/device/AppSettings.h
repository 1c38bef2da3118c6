#pragma once
// What the content says about the app as a whole, in the data asset "Settings/App": the scene
// the app starts in and the links it may open. Runs and the player read it when they start.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/reflection/TypeRegistry.h"

namespace engine {

class AppSettings final : public DataAsset {
    REFLECTED_TYPE(AppSettings);

public:
    // Where the content keeps its app settings.
    static constexpr const char* kPath = "Settings/App";

    // The scene the player starts in; empty leaves it to the player (the first scene by name).
    const std::string& StartScene() const { return startScene_; }
    // The links the app may open: an entry ending in "/" allows every link that starts with it,
    // any other entry exactly that link.
    const std::vector<std::string>& AllowedLinks() const { return allowedLinks_; }
    void SetAllowedLinks(std::vector<std::string> links) { allowedLinks_ = std::move(links); }

    // Whether `url` is one of `allowed` as AllowedLinks describes them.
    static bool IsAllowed(std::string_view url, const std::vector<std::string>& allowed);

private:
    std::string startScene_;
    std::vector<std::string> allowedLinks_;
};

}  // namespace engine
