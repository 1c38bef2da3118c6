/*
 * Follows trace events along their three ways out of the trace module: lines in a file, counts
 * kept by watches, and calls to a listener. One test records events by hand and through the log,
 * then compares what arrived on each way. The file is read back after the engine is gone.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/log/Log.h"
#include "engine/trace/Trace.h"
#include "support/TempContent.h"

namespace {

// Binary mode keeps the line ends as they were written. A file that cannot be opened gives an
// empty string, which the line count in the test then catches.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(TraceTest, EventsStreamToTheFileAndWatchesCountOnlyWhatTheyMatchFromTheirStart) {
    testsupport::TempContent folder;
    const std::string path = (folder.Root() / "trace.jsonl").string();
    engine::LogCapture quiet;
    {
        // The inner block ends the engine's life, and the module's with it, before the file is
        // read.
        engine::Engine engine;
        auto& trace = engine.AddModule<engine::TraceModule>(path);
        ASSERT_TRUE(trace.IsOpen());
        trace.Record("scene-loaded", engine::Json{{"scene", "Forest"}});  // before the watch: not counted
        // The default passed to value lets the condition run on events that lack the field. Watch
        // returns the number that Count takes later.
        const std::size_t forest = trace.Watch("scene-loaded", [](const engine::Json& f) { return f.value("scene", "") == "Forest"; });
        const std::size_t warnings = trace.Watch("log", [](const engine::Json& f) { return f.value("level", "") == "warning"; });
        std::vector<std::string> heard;
        trace.Listen([&heard](const engine::TraceEvent& e) { heard.push_back(std::string(e.event)); });
        // Moves the trace on to frame 1, so later lines carry a time of 1/60 second.
        engine.Step(1.0 / 60.0);
        trace.Record("scene-loaded", engine::Json{{"scene", "Forest"}});
        trace.Record("scene-loaded", engine::Json{{"scene", "Lake"}});
        trace.Record("settings-written", engine::Json::object());
        engine::Log::Warning("the lantern is out");
        engine::Log::Info("the lantern is lit");
        // Two Forest events were recorded, but one came before the watch, and Lake fails the
        // condition.
        EXPECT_EQ(trace.Count(forest), 1);
        EXPECT_EQ(trace.Count(warnings), 1);
        EXPECT_THAT(heard, testing::ElementsAre("scene-loaded", "scene-loaded", "settings-written", "log", "log"));
    }
    std::istringstream lines(ReadText(path));
    std::vector<std::string> written;
    for (std::string line; std::getline(lines, line);) written.push_back(line);
    // The first event, three more records and two log lines make six. The listener heard five, as
    // it was added after the first.
    ASSERT_EQ(written.size(), 6u);
    EXPECT_EQ(written[0], R"({"frame":0,"time":0.0,"event":"scene-loaded","scene":"Forest"})");
    EXPECT_EQ(written[3], R"({"frame":1,"time":0.016666666666666666,"event":"settings-written"})");
    EXPECT_EQ(written[4], R"({"frame":1,"time":0.016666666666666666,"event":"log","level":"warning","message":"the lantern is out"})");
}

}  // namespace
