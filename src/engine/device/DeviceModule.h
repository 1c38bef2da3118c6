#pragma once
// The device state behind engine::Device. The backend fills in what the system reports
// (screen, language, platform, sensors) and how links leave the game; game code reads
// it and changes the settings through Device.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Engine.h"
#include "engine/device/Device.h"

namespace engine {

// Hands a checked link to the system.
using UrlOpener = std::function<void(const std::string& url)>;

// Why the link may not be opened, as a warning text; empty when it may (http, https and
// market links without spaces or control characters).
std::string UrlRefusal(std::string_view url);

class DeviceModule final : public EngineModule {
public:
    // Defaults, also what Device reports with no module installed.
    static constexpr int kDefaultScreenWidth = 1920;
    static constexpr int kDefaultScreenHeight = 1080;
    static constexpr float kDefaultDpi = 96.0f;

    int SleepTimeout() const { return sleepTimeout_; }
    // Refuses (with a warning) values other than seconds >= 0 and the Device constants.
    void SetSleepTimeout(int seconds);
    float Brightness() const { return brightness_; }
    // Limits to 0..1; a value that is not a number is refused with a warning.
    void SetBrightness(float brightness);

    int ScreenWidth() const { return screenWidth_; }
    int ScreenHeight() const { return screenHeight_; }
    // Backend: the screen or window size in pixels; negative sizes are refused with a warning.
    void SetScreenSize(int width, int height);
    float Dpi() const { return dpi_; }
    // Backend: the screen density.
    void SetDpi(float dpi) { dpi_ = dpi; }

    const std::string& SystemLanguageName() const { return language_; }
    // Backend: the system language in English ("Italian").
    void SetSystemLanguageName(std::string language) { language_ = std::move(language); }
    Platform GetPlatform() const { return platform_; }
    // Backend: the platform.
    void SetPlatform(Platform platform) { platform_ = platform; }
    // Inside the editor: set by the backend, and always so on the Editor platform.
    bool IsEditor() const { return editor_ || platform_ == Platform::Editor; }
    void SetEditor(bool editor) { editor_ = editor; }
    bool SupportsGyroscope() const { return gyroscope_; }
    // Backend: whether the device has a gyroscope.
    void SetSupportsGyroscope(bool supported) { gyroscope_ = supported; }

    // Checks the link (see UrlRefusal, and the allowed links once set); a refused link is logged
    // and goes nowhere. An accepted one is recorded, shown to the observer and handed to the
    // opener. Returns whether accepted.
    bool OpenUrl(std::string_view url);
    // Backend: from now on only these links are opened (see AppSettings::IsAllowed); `source`
    // names where they are listed, for the refusal's text. Until called, the scheme rule alone.
    void SetAllowedLinks(std::vector<std::string> links, std::string source);
    // Backend: how accepted links leave the game; without one (headless runs) they are only recorded.
    void SetUrlOpener(UrlOpener opener) { opener_ = std::move(opener); }
    // Called with every accepted link, before the opener; the run trace uses it.
    void SetUrlObserver(std::function<void(const std::string& url)> observer) {
        observer_ = std::move(observer);
    }
    // Every accepted link, oldest first.
    const std::vector<std::string>& OpenedUrls() const { return openedUrls_; }

private:
    int sleepTimeout_ = Device::kSystemSetting;
    float brightness_ = 1.0f;
    int screenWidth_ = kDefaultScreenWidth;
    int screenHeight_ = kDefaultScreenHeight;
    float dpi_ = kDefaultDpi;
    std::string language_ = "English";
    Platform platform_ = Platform::Desktop;
    bool editor_ = false;
    bool gyroscope_ = false;
    UrlOpener opener_;
    std::function<void(const std::string&)> observer_;
    std::vector<std::string> openedUrls_;
    std::optional<std::vector<std::string>> allowedLinks_;
    std::string allowedLinksSource_;
};

}  // namespace engine
