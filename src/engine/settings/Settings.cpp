/*
 * Passes static calls for reading and changing settings on to a store that is looked up afresh on
 * each call. The module owns the store of a running engine and hooks its writing to the end of a
 * frame and to a pause.
 */
#include "engine/settings/Settings.h"

#include <utility>

namespace engine {

SettingsModule::SettingsModule(std::filesystem::path folder) : store_(std::move(folder)) {}

void SettingsModule::OnFrameEnd() {
    store_.WritePendingChanges();
}

// A paused application may be stopped without another frame; what was set must be on disk by then.
void SettingsModule::OnApplicationPause(bool paused) {
    // Save also retries a write that failed earlier, which WritePendingChanges would leave until
    // the next change.
    if (paused) store_.Save();
}

SettingsStore& Settings::Store() {
    if (Engine::HasCurrent()) {
        if (auto* module = Engine::Current().GetModule<SettingsModule>()) return module->Store();
    }
    // Built on first use and then shared; values set here are not carried over to a module added
    // later.
    static SettingsStore memoryOnly;
    return memoryOnly;
}

int Settings::GetInt(std::string_view key, int defaultValue) {
    return Store().GetInt(key, defaultValue);
}
float Settings::GetFloat(std::string_view key, float defaultValue) {
    return Store().GetFloat(key, defaultValue);
}
std::string Settings::GetString(std::string_view key, std::string_view defaultValue) {
    return Store().GetString(key, defaultValue);
}
void Settings::SetInt(std::string_view key, int value) {
    Store().SetInt(key, value);
}
void Settings::SetFloat(std::string_view key, float value) {
    Store().SetFloat(key, value);
}
void Settings::SetString(std::string_view key, std::string_view value) {
    Store().SetString(key, value);
}
bool Settings::HasKey(std::string_view key) {
    return Store().HasKey(key);
}
void Settings::DeleteKey(std::string_view key) {
    Store().DeleteKey(key);
}
void Settings::DeleteAll() {
    Store().DeleteAll();
}
void Settings::Save() {
    Store().Save();
}

}  // namespace engine
