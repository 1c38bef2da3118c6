/*
 * Runs a one-second scenario with a frame timer attached as its observer, then checks what the
 * timer gathered: one entry for each frame, the scene loads with the longest frame near each, and
 * the table it writes to disk. Measured times differ from run to run, so the checks compare them
 * with each other or with zero and fix exact values for frame numbers, scenes and simulated time.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/backends/headless/FrameTimes.h"
#include "engine/backends/headless/ScenarioRun.h"
#include "engine/log/Log.h"
#include "support/TempContent.h"

namespace {

// A run of two scenes: "Start" loads "Next" after 0.5 s.
class FrameTimesTest : public ::testing::Test {
protected:
    FrameTimesTest() {
        content.Write("Scenes/Start.scene.json", R"({ "objects": [
          { "name": "Loader", "components": [
            { "type": "Corvane.Utilities.SceneManagement.SceneLoader", "sceneName": "Next", "delay": 0.5 } ] } ] })");
        content.Write("Scenes/Next.scene.json", R"({ "objects": [ { "name": "Main Camera" } ] })");
    }

    // Returns the exit code of the run. The options hold a plain pointer to frames, so the
    // caller's object has to outlive the run.
    int Run(engine::FrameTimes& frames) {
        engine::Scenario scenario;
        std::string error;
        const auto document = engine::Json::parse(R"({ "startScene": "Start", "duration": 1 })");
        EXPECT_TRUE(engine::ParseScenario(document, "test.json", scenario, error)) << error;
        engine::RunOptions options;
        options.content = content.Root();
        options.observer = &frames;
        engine::ScenarioRun run(std::move(scenario), options);
        std::ostringstream out, err;
        return run.Run(out, err);
    }

    engine::LogCapture quiet;
    testsupport::TempContent content;
};

TEST_F(FrameTimesTest, EveryFrameIsTimedAndEachLoadMarkedWithItsLongestFrame) {
    engine::FrameTimes frames;
    ASSERT_EQ(Run(frames), 0);
    // One second at the default 60 frames a second.
    ASSERT_EQ(frames.Frames().size(), 60u);
    for (std::size_t i = 0; i < frames.Frames().size(); ++i) {
        const auto& f = frames.Frames()[i];
        EXPECT_EQ(f.frame, static_cast<std::int64_t>(i) + 1);
        EXPECT_GE(f.milliseconds, 0.0);
    }
    const auto changes = frames.SceneChanges();
    // The start scene counts as a load too, so there are two changes although just one happens
    // mid-run.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].scene, "Start");
    EXPECT_EQ(changes[0].loadFrame, 1);
    EXPECT_EQ(changes[1].scene, "Next");
    // Frame numbers start at 1 and the list at 0, hence the subtraction.
    EXPECT_EQ(frames.Frames()[static_cast<std::size_t>(changes[1].loadFrame - 1)].loaded, "Next");
    for (const auto& change : changes) {
        const auto& longest = frames.Frames()[static_cast<std::size_t>(change.longestFrame - 1)];
        EXPECT_EQ(longest.milliseconds, change.longestMilliseconds);
        // The longest frame is looked for on both sides of the load, so the distance is taken
        // without its sign.
        EXPECT_LE(std::abs(longest.time - change.loadTime), engine::FrameTimes::kChangeWindowSeconds);
    }

    std::string error;
    const std::filesystem::path file = content.Root() / "frames.csv";
    ASSERT_TRUE(frames.Write(file, error)) << error;
    std::ifstream in(file);
    std::string header, first;
    std::getline(in, header);
    std::getline(in, first);
    EXPECT_EQ(header, "frame,time_s,ms,cpu_ms,loaded");
    // A prefix test: frame 1 ends at 1/60 s, written as 0.016667, and the measured columns after
    // it are left open.
    EXPECT_EQ(first.rfind("1,0.016667,", 0), 0u) << first;
    EXPECT_EQ(first.substr(first.rfind(',') + 1), "Start");
    // The folder does not exist, and writing reports that as an error instead of creating it.
    EXPECT_FALSE(frames.Write(content.Root() / "no-such-folder" / "frames.csv", error));
    EXPECT_NE(error.find("cannot write the frame times"), std::string::npos);
}

}  // namespace
