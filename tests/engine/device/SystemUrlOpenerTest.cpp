#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "engine/device/SystemUrlOpener.h"
#include "engine/log/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// `touch` stands in for the desktop opener: the file it creates is named by exactly the one
// argument it got, so any shell splitting or expansion would show in the name.
TEST(SystemUrlOpenerTest, PassesTheLinkAsOneArgumentWithoutAShell) {
    const fs::path dir = fs::temp_directory_path() / ("brambleton-opener-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path target = dir / "a b;$(echo c)|'d'&e";
    ASSERT_TRUE(OpenUrlWithSystem(target.string(), "touch"));
    // The program runs on its own; wait for its work, however slow the machine.
    for (int i = 0; i < 2000 && !fs::exists(target); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(fs::exists(target));
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir))
        ++entries;
    EXPECT_EQ(entries, 1);
    fs::remove_all(dir);
}

TEST(SystemUrlOpenerTest, MissingProgramIsReported) {
    LogCapture capture;
    EXPECT_FALSE(OpenUrlWithSystem("https://example.com", "brambleton-no-such-opener"));
    EXPECT_EQ(capture.Count(LogLevel::Warning, "Could not start 'brambleton-no-such-opener'"), 1);
}

}  // namespace
}  // namespace engine
