/*
 * Exercises the static Device interface, which game code calls, against the DeviceModule, through
 * which a backend reports facts and receives requests. Most tests set something on one side and
 * read it on the other, with a LogCapture counting the warnings for refused input. The last tests
 * cover an engine with no device module and the passing on of application pause to components.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/device/Device.h"
#include "engine/device/DeviceModule.h"
#include "engine/log/Log.h"

namespace engine {
namespace {

class DeviceTest : public ::testing::Test {
protected:
    Engine engine;
    // The initializer uses engine, so engine must stay declared above it.
    DeviceModule& device = engine.AddModule<DeviceModule>();
};

TEST_F(DeviceTest, OnlyWebAndStoreLinksAreOpened) {
    struct Case {
        std::string url;
        const char* warning;  // null when the link is opened
    };
    const std::vector<Case> cases = {
        {"https://example.com/story?id=3", nullptr},
        {"http://example.com", nullptr},
        {"market://details?id=com.example.story", nullptr},
        {"HTTPS://EXAMPLE.COM", nullptr},
        {"file:///etc/passwd", "scheme 'file'"},
        {"javascript:alert(1)", "scheme 'javascript'"},
        {"intent://scan/#Intent;scheme=zxing;end", "scheme 'intent'"},
        {"www.example.com", "without a scheme"},
        {"", "without a scheme"},
        {"-https://example.com", "without a scheme"},
        {"https://example.com/a b", "https link with spaces or control characters"},
        {"https://example.com/\n", "https link with spaces or control characters"},
        {std::string("https://example.com/\0x", 22), "https link with spaces or control characters"},
        {"https:", "empty https link"},
    };
    std::vector<std::string> observed, handedOn;
    device.SetUrlObserver([&](const std::string& url) { observed.push_back(url); });
    device.SetUrlOpener([&](const std::string& url) { handedOn.push_back(url); });
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        // A fresh capture for each link keeps one link's warnings out of the next one's count.
        LogCapture capture;
        const bool opened = Device::OpenURL(c.url);
        EXPECT_EQ(opened, c.warning == nullptr) << c.url;
        if (c.warning == nullptr) {
            // The link is expected exactly as passed in, so an upper-case one must not be
            // rewritten on its way through.
            expected.push_back(c.url);
            EXPECT_EQ(capture.CountLevel(LogLevel::Warning), 0) << c.url;
        } else {
            EXPECT_EQ(capture.Count(LogLevel::Warning, c.warning), 1) << c.url;
        }
    }
    // The module's own record, the observer and the opener must agree in content and order, which
    // also shows that refused links reach none of them.
    EXPECT_EQ(device.OpenedUrls(), expected);
    EXPECT_EQ(observed, expected);
    EXPECT_EQ(handedOn, expected);
}

TEST_F(DeviceTest, BrightnessIsLimitedToTheScreenRange) {
    struct Case {
        float set, expected;
    };
    // Values outside 0 to 1 are pulled to the nearer end: -0.5 becomes 0 and 3 becomes 1.
    for (const Case c : {Case{0.4f, 0.4f}, Case{-0.5f, 0.0f}, Case{3.0f, 1.0f}, Case{1.0f, 1.0f}}) {
        Device::SetBrightness(c.set);
        EXPECT_FLOAT_EQ(Device::Brightness(), c.expected) << c.set;
    }
    LogCapture capture;
    Device::SetBrightness(0.25f);
    // NaN has no nearer end to be pulled to, so it is refused with a warning and the 0.25 set just
    // before stays.
    Device::SetBrightness(std::nanf(""));
    EXPECT_FLOAT_EQ(Device::Brightness(), 0.25f);
    EXPECT_EQ(capture.Count(LogLevel::Warning, "brightness must be a number"), 1);
}

TEST_F(DeviceTest, SleepTimeoutTakesSecondsOrTheTwoConstants) {
    EXPECT_EQ(Device::SleepTimeout(), Device::kSystemSetting);
    // Zero is accepted as a number of seconds, and the two constants go through the same setter.
    for (const int seconds : {30, 0, Device::kNeverSleep, Device::kSystemSetting}) {
        Device::SetSleepTimeout(seconds);
        EXPECT_EQ(Device::SleepTimeout(), seconds);
    }
    LogCapture capture;
    // The loop ended on kSystemSetting, so this sets a different value first; the rejected -5 must
    // then leave kNeverSleep in place, not fall back to the default.
    Device::SetSleepTimeout(Device::kNeverSleep);
    Device::SetSleepTimeout(-5);
    EXPECT_EQ(Device::SleepTimeout(), Device::kNeverSleep);
    EXPECT_EQ(capture.Count(LogLevel::Warning, "Sleep timeout -5 is not valid"), 1);
}

TEST_F(DeviceTest, BackendReportsReachTheGame) {
    device.SetSystemLanguageName("Italian");
    device.SetPlatform(Platform::Android);
    device.SetSupportsGyroscope(true);
    device.SetScreenSize(1440, 2960);
    EXPECT_EQ(Device::SystemLanguageName(), "Italian");
    EXPECT_EQ(Device::GetPlatform(), Platform::Android);
    EXPECT_FALSE(Device::IsEditor());
    EXPECT_TRUE(Device::SupportsGyroscope());
    EXPECT_EQ(Device::ScreenWidth(), 1440);
    EXPECT_EQ(Device::ScreenHeight(), 2960);
    // IsEditor follows the platform: it was false for Android above and turns true with this
    // change alone.
    device.SetPlatform(Platform::Editor);
    EXPECT_TRUE(Device::IsEditor());
}

TEST(DeviceWithoutModuleTest, ReportsAnEnglishDesktopAndOpensNothing) {
    Engine engine;
    EXPECT_EQ(Device::GetPlatform(), Platform::Desktop);
    EXPECT_EQ(Device::SystemLanguageName(), "English");
    EXPECT_FALSE(Device::SupportsGyroscope());
    EXPECT_FALSE(Device::IsEditor());
    LogCapture capture;
    EXPECT_FALSE(Device::OpenURL("https://example.com"));
    // The scheme is checked before the module is looked for. This link gets the scheme warning,
    // and the missing-module warning stays at one for the two calls.
    EXPECT_FALSE(Device::OpenURL("file:///etc/passwd"));
    EXPECT_EQ(capture.Count(LogLevel::Warning, "no device module is installed"), 1);
    EXPECT_EQ(capture.Count(LogLevel::Warning, "scheme 'file'"), 1);
}

class PauseListener : public Component {
public:
    std::vector<bool> received;
    void OnApplicationPause(bool paused) override { received.push_back(paused); }
};

TEST(ApplicationPauseTest, ComponentsHearPauseAndResumeOnce) {
    Engine engine;
    auto& listener = SceneObject::Create("listener").AddComponent<PauseListener>();
    engine.Step(1.0 / 60.0);
    engine.SetPaused(true);
    // Pausing while already paused is not a change, so the listener hears nothing: three calls
    // give two entries, true then false.
    engine.SetPaused(true);
    engine.SetPaused(false);
    EXPECT_EQ(listener.received, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace engine
