#pragma once
// What game code asks of the device: screen, language, platform, sensors and links.
// Answers come from the engine's DeviceModule; with no module installed the device is
// a desktop in English with no gyroscope, and settings are not kept.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

enum class Platform : std::uint8_t { Android, Desktop, Editor };

class Device {
public:
    // Sleep timeout meaning the screen never dims while the story runs.
    static constexpr int kNeverSleep = -1;
    // Sleep timeout meaning the system's own setting applies.
    static constexpr int kSystemSetting = -2;

    // Seconds of no input before the screen sleeps, or kNeverSleep / kSystemSetting.
    static int SleepTimeout();
    // Sets the sleep timeout; values other than seconds >= 0 and the two constants are refused.
    static void SetSleepTimeout(int seconds);
    // Screen brightness, 0..1.
    static float Brightness();
    // Sets the screen brightness, limited to 0..1.
    static void SetBrightness(float brightness);
    // Screen size in pixels.
    static int ScreenWidth();
    static int ScreenHeight();
    // Screen density in dots per inch.
    static float Dpi();

    // The system language in English, e.g. "English", "Italian".
    static std::string SystemLanguageName();
    // The platform the game runs on.
    static Platform GetPlatform();
    // Whether the game runs inside the editor.
    static bool IsEditor();
    // Whether the device has a gyroscope.
    static bool SupportsGyroscope();

    // Opens an http, https or market link outside the game; other links are refused with a
    // warning. Returns whether the link was handed on.
    static bool OpenURL(std::string_view url);
};

// Platform name as written in the enum.
std::string_view PlatformName(Platform platform);

}  // namespace engine
