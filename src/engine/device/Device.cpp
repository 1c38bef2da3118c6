/*
 * Forwards the static device calls to the DeviceModule of the current engine and keeps no state of
 * its own. Each call looks the module up again, so it follows whichever engine is current at that
 * moment. Without a module, getters return fixed fallbacks and setters drop the value silently,
 * while opening a link logs a warning.
 */
#include "engine/device/Device.h"

#include "engine/Engine.h"
#include "engine/device/DeviceModule.h"
#include "engine/log/Log.h"

namespace engine {
namespace {

// Null both when no engine is current and when the current one has no DeviceModule; callers treat
// the two cases alike.
DeviceModule* Module() {
    return Engine::HasCurrent() ? Engine::Current().GetModule<DeviceModule>() : nullptr;
}

}  // namespace

int Device::SleepTimeout() {
    const DeviceModule* m = Module();
    return m != nullptr ? m->SleepTimeout() : kSystemSetting;
}
void Device::SetSleepTimeout(int seconds) {
    if (DeviceModule* m = Module()) m->SetSleepTimeout(seconds);
}
float Device::Brightness() {
    const DeviceModule* m = Module();
    return m != nullptr ? m->Brightness() : 1.0f;
}
void Device::SetBrightness(float brightness) {
    if (DeviceModule* m = Module()) m->SetBrightness(brightness);
}
int Device::ScreenWidth() {
    const DeviceModule* m = Module();
    return m != nullptr ? m->ScreenWidth() : DeviceModule::kDefaultScreenWidth;
}
int Device::ScreenHeight() {
    const DeviceModule* m = Module();
    return m != nullptr ? m->ScreenHeight() : DeviceModule::kDefaultScreenHeight;
}
float Device::Dpi() {
    const DeviceModule* m = Module();
    return m != nullptr ? m->Dpi() : DeviceModule::kDefaultDpi;
}

std::string Device::SystemLanguageName() {
    const DeviceModule* m = Module();
    return m != nullptr ? m->SystemLanguageName() : std::string("English");
}
Platform Device::GetPlatform() {
    const DeviceModule* m = Module();
    return m != nullptr ? m->GetPlatform() : Platform::Desktop;
}
bool Device::IsEditor() {
    const DeviceModule* m = Module();
    return m != nullptr && m->IsEditor();
}
bool Device::SupportsGyroscope() {
    const DeviceModule* m = Module();
    return m != nullptr && m->SupportsGyroscope();
}

bool Device::OpenURL(std::string_view url) {
    if (DeviceModule* m = Module()) return m->OpenUrl(url);
    const std::string refusal = UrlRefusal(url);
    Log::Warning(refusal.empty()
                     ? "Cannot open a link: no device module is installed; add engine::DeviceModule"
                     : refusal);
    return false;
}

std::string_view PlatformName(Platform platform) {
    switch (platform) {
        case Platform::Android:
            return "Android";
        case Platform::Desktop:
            return "Desktop";
        case Platform::Editor:
            return "Editor";
    }
    // Reached only by a value outside the enum; without a default case, compilers can warn about
    // an unhandled enumerator.
    return "Desktop";
}

}  // namespace engine
