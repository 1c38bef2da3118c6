/*
 * Checks which links the content lets the game open, first as a plain matching rule and then
 * through a running engine. The rule is tested by handing a list straight to AppSettings. The run
 * tests write a settings asset into temporary content, install the modules over it and then call
 * Device::OpenURL, reading the outcome from its result, the captured warnings and the device
 * module's list of opened links.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/assets/ResourceStore.h"
#include "engine/backends/headless/HeadlessModules.h"
#include "engine/device/AppSettings.h"
#include "engine/device/Device.h"
#include "engine/device/DeviceModule.h"
#include "engine/log/Log.h"
#include "support/TempContent.h"

namespace engine {
namespace {

TEST(AppSettingsTest, AllowedLinksAreWholeLinksOrWholePaths) {
    // An entry ending in a slash also admits what lies below it, as with "credits"; one without
    // must match whole, so ".evil" added to the end fails. Case counts, and the empty entry admits
    // nothing, not even the empty link.
    const std::vector<std::string> allowed = {"market://details?id=com.corvane.brambleton.firstwalk",
                                              "https://corvane.example/brambleton/", ""};
    struct Case {
        const char* url;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"market://details?id=com.corvane.brambleton.firstwalk", true},
        {"market://details?id=com.corvane.brambleton.firstwalk.evil", false},
        {"market://details?id=com.corvane.brambleton", false},
        {"MARKET://details?id=com.corvane.brambleton.firstwalk", false},
        {"https://corvane.example/brambleton/", true},
        {"https://corvane.example/brambleton/credits", true},
        {"https://corvane.example/brambleton", false},
        {"https://corvane.example.evil.net/brambleton/", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(AppSettings::IsAllowed(c.url, allowed), c.allowed) << c.url;
}

class AppSettingsRunTest : public ::testing::Test {
protected:
    // Returns void because ASSERT_TRUE needs that. A test that wants its own settings writes them
    // before calling this.
    void Install() {
        engine.AddModule<ResourcesModule>(content.Root());
        device = &engine.AddModule<DeviceModule>();
        std::string error;
        ASSERT_TRUE(HeadlessModules::InstallAll(engine, HeadlessSetup{}, error)) << error;
    }

    // Declared before the engine so that the directory outlives it: members are destroyed in
    // reverse order.
    testsupport::TempContent content;
    Engine engine;
    // Null until Install has run; it points at the module the engine holds.
    DeviceModule* device = nullptr;
};

TEST_F(AppSettingsRunTest, RunsOpenOnlyTheLinksTheContentAllows) {
    content.Write("Settings/App.asset.json",
                  R"({ "type": "AppSettings", "allowedLinks": [ "market://details?id=com.corvane.brambleton.firstwalk" ] })");
    Install();
    LogCapture capture;
    EXPECT_TRUE(Device::OpenURL("market://details?id=com.corvane.brambleton.firstwalk"));
    // This is a well-formed https link, so it is refused for not being listed and not for its
    // scheme.
    EXPECT_FALSE(Device::OpenURL("https://example.com/"));
    EXPECT_EQ(capture.Count(LogLevel::Warning, "add it to allowedLinks in Settings/App"), 1);
    EXPECT_EQ(device->OpenedUrls(), std::vector<std::string>{"market://details?id=com.corvane.brambleton.firstwalk"});
}

TEST_F(AppSettingsRunTest, ContentWithoutAppSettingsOpensNoLink) {
    Install();
    LogCapture capture;
    EXPECT_FALSE(Device::OpenURL("https://example.com/"));
    EXPECT_EQ(capture.Count(LogLevel::Warning, "not one of the links the content allows"), 1);
    EXPECT_TRUE(device->OpenedUrls().empty());
}

}  // namespace
}  // namespace engine
