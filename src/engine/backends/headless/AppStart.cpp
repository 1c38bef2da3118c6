/*
 * Keeps two process-wide lists, start-up steps and overlay scene names, and picks the scene a
 * content folder starts from. Registering only appends to a list, without locking or a check for
 * duplicates. StartScene reads the overlay names, so they have to be registered before it is
 * called.
 */
#include "engine/backends/headless/AppStart.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/FileBytes.h"
#include "engine/device/AppSettings.h"
#include "engine/reflection/Json.h"

namespace engine {
namespace {

// The list is built on first use, so a static object in another source file can register a step
// whatever order the files are initialised in.
std::vector<AppStart::Step>& Steps() {
    static std::vector<AppStart::Step> steps;
    return steps;
}

std::vector<std::string>& OverlayScenes() {
    static std::vector<std::string> names;
    return names;
}

}  // namespace

void AppStart::Register(Step step) {
    Steps().push_back(std::move(step));
}

void AppStart::Run() {
    // A step must not register another one: growing the vector would invalidate this loop.
    for (const Step& step : Steps())
        step();
}

void AppStart::RegisterOverlayScene(std::string name) {
    OverlayScenes().push_back(std::move(name));
}

bool AppStart::IsOverlayScene(std::string_view name) {
    const std::vector<std::string>& names = OverlayScenes();
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string StartScene(const std::filesystem::path& content) {
    // The content's own choice first; a file that cannot be read is the content check's to
    // report, and the player then falls back as content without one does.
    std::string text;
    std::string error;
    Json settings;
    const std::filesystem::path settingsFile = content / (std::string(AppSettings::kPath) + ".asset.json");
    if (ReadFileBytes(settingsFile, 1024u * 1024u, text, error) && ParseJson(text, settings, error) && settings.is_object()) {
        const auto it = settings.find("startScene");
        // An empty name or a value that is not a string counts as no choice, and the folder is
        // searched instead.
        if (it != settings.end() && it->is_string() && !it->get<std::string>().empty()) return it->get<std::string>();
    }
    std::error_code ec;
    std::vector<std::string> names;
    // With `ec` a missing Scenes folder gives an empty range rather than an exception.
    for (const auto& entry : std::filesystem::directory_iterator(content / "Scenes", ec)) {
        const std::string file = entry.path().filename().string();
        constexpr std::string_view kSuffix = ".scene.json";
        // A file called just ".scene.json" has no name left and is skipped; "Forest.scene.json"
        // gives "Forest".
        if (file.size() <= kSuffix.size() || !file.ends_with(kSuffix)) continue;
        std::string name = file.substr(0, file.size() - kSuffix.size());
        if (!AppStart::IsOverlayScene(name)) names.push_back(std::move(name));
    }
    // Directory order is unspecified; sorting makes the choice repeatable.
    std::sort(names.begin(), names.end());
    return names.empty() ? std::string() : names.front();
}

}  // namespace engine
