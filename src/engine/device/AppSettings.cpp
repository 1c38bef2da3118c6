#include "engine/device/AppSettings.h"

#include "engine/Engine.h"
#include "engine/assets/ResourceStore.h"
#include "engine/backends/headless/HeadlessModules.h"
#include "engine/device/DeviceModule.h"
#include "engine/reflection/Registration.h"

namespace engine {

bool AppSettings::IsAllowed(std::string_view url, const std::vector<std::string>& allowed) {
    for (const std::string& entry : allowed) {
        if (entry.empty()) continue;
        if (url == entry) return true;
        // Only a whole path may be allowed by its start: "https://a.org" must not let in
        // "https://a.org.example.net".
        if (entry.back() == '/' && url.starts_with(entry)) return true;
    }
    return false;
}

REGISTER_DATA_ASSET(AppSettings, "AppSettings") {
    type.Doc("The app as a whole: the scene it starts in and the links it may open.")
        .Field("startScene", &AppSettings::startScene_)
        .Refers("scene")
        .Field("allowedLinks", &AppSettings::allowedLinks_);
}

namespace {

// Runs and the player open only the links the content allows; content without app settings
// allows none.
const bool registered = [] {
    HeadlessModules::Register(0, "links", [](Engine& engine, const HeadlessSetup&, std::string&) {
        if (DeviceModule* device = engine.GetModule<DeviceModule>()) {
            const AppSettings* settings = Resources::Load<AppSettings>(AppSettings::kPath);
            device->SetAllowedLinks(settings != nullptr ? settings->AllowedLinks() : std::vector<std::string>{},
                                    std::string(AppSettings::kPath));
        }
        return true;
    });
    return true;
}();

}  // namespace
}  // namespace engine
