/*
 * Checks the SVG text that DrawTimeline makes from a list of trace events, and whether the trace
 * wants hook calls at all. The drawing tests build their events with Event, pass them to Draw with
 * fixed options and search the returned string for labels, positions and widths. Draw uses 60
 * pixels per second and Event counts 60 frames per second, so distances in frames and in pixels
 * are the same numbers. The last test draws nothing and asks a running engine's trace module
 * instead.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/trace/Timeline.h"
#include "engine/trace/Trace.h"

namespace {

using engine::Json;

// Takes the fields by value and adds the common keys to that copy, so a caller can use one Json
// for many events. A field named frame, time or event would be overwritten.
Json Event(std::int64_t frame, const char* kind, Json fields = Json::object()) {
    fields["frame"] = frame;
    // Frame 90 becomes 1.5 seconds.
    fields["time"] = static_cast<double>(frame) / 60.0;
    fields["event"] = kind;
    return fields;
}

std::string Draw(const std::vector<Json>& events) {
    engine::TimelineOptions options;
    options.title = "story.json";
    options.pixelsPerSecond = 60;  // a pixel per frame
    // Stands in for the lookup of a clip's spoken words. The first text holds the characters that
    // SVG must escape, and the second is long enough to run past its bar. Other clips, such as the
    // chime, get an empty string.
    options.narrationText = [](std::string_view clip) -> std::string {
        if (clip == "Audio/S1_INTRO_English") return "Good <morning> & \"hello\"";
        if (clip == "Audio/S1_BIRD_English") return "Can you find the little red bird? Listen, she is singing.";
        return {};
    };
    return engine::DrawTimeline(events, options);
}

// Counts matches that do not overlap, since the search goes on behind the last match. The part
// must not be empty, or the search would find the same spot forever.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

// The y of every rectangle drawn with this style, in order.
std::vector<std::string> RowsOf(const std::string& svg, const std::string& style) {
    std::vector<std::string> ys;
    // The pattern depends on the order in which the attributes are written: class, x, then y. The
    // style goes into the expression as it is, so it must hold no regex characters.
    const std::regex rect("<rect class=\"" + style + "\" x=\"[0-9.]+\" y=\"([0-9.]+)\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rect); it != std::sregex_iterator(); ++it) {
        ys.push_back((*it)[1]);
    }
    return ys;
}

TEST(TimelineTest, EveryLaneShowsWhatTheRunDidWithTheNarrationsWordsEscaped) {
    // The gaze starts at frame 120, which is 120 pixels into the timeline. The expected x of 216.0
    // therefore puts time zero 96 pixels from the left edge.
    const std::string svg = Draw({
        Event(0, "scene-loaded", {{"scene", "Wood01_Morning"}, {"mode", "single"}}),
        Event(60, "clip-played", {{"clip", "Audio/S1_INTRO_English"}, {"object", "Storyteller"}, {"length", 2.5}}),
        Event(90, "clip-played", {{"clip", "Audio/Sfx/Chime"}, {"object", "Tree"}, {"length", 0.5}}),
        Event(120, "gaze-started", {{"object", "RedBird"}}),
        Event(180, "gaze-ended", {{"object", "RedBird"}}),
        Event(200, "clap-counted", {{"object", "Claps"}, {"count", 1}}),
        Event(210, "setting-changed", {{"key", "languagePicked"}, {"value", "English"}}),
        Event(220, "log", {{"level", "warning"}, {"message", "No material to fade"}}),
        Event(230, "log", {{"level", "info"}, {"message", "quiet line"}}),
        Event(600, "scene-loaded", {{"scene", "Wood02_Honey"}, {"mode", "single"}}),
    });
    // With a start position of 0, rfind can match at the very beginning alone, which makes this a
    // test for the prefix.
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    for (const char* part : {"Wood01_Morning", "Wood02_Honey", "Good &lt;morning&gt; &amp; &quot;hello&quot;", "Chime",
                             ">RedBird<", "clap 1", "languagePicked = English", "No material to fade"}) {
        EXPECT_NE(svg.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(svg.find("quiet line"), std::string::npos) << "info lines are no problems";
    // The gaze lasted one second: 60 pixels at a pixel a frame.
    EXPECT_NE(svg.find("class=\"gaze\" x=\"216.0\" y=\""), std::string::npos);
    EXPECT_TRUE(std::regex_search(svg, std::regex("class=\"gaze\"[^>]* width=\"60.0\"")));
    // The narration bar is as long as its clip.
    EXPECT_TRUE(std::regex_search(svg, std::regex("class=\"voice\"[^>]* width=\"150.0\"")));
}

TEST(TimelineTest, AHookCalledOnConsecutiveFramesIsOneSpanAndAGapStartsAnother) {
    std::vector<Json> events;
    const Json call{{"call", "#next/Corvane.Brambleton.Storyteller.FadeToNextScene"}, {"object", "Storyteller"}};
    // The 61 calls on frames 60 to 120 must merge into one span of 120 - 60 = 60 pixels. The call
    // on frame 300 stands apart and brings the number of labels to two.
    for (std::int64_t frame = 60; frame <= 120; ++frame) events.push_back(Event(frame, "hook-call", call));
    events.push_back(Event(300, "hook-call", call));
    const std::string svg = Draw(events);
    EXPECT_EQ(Count(svg, ">Storyteller.FadeToNextScene<"), 2u);
    EXPECT_TRUE(std::regex_search(svg, std::regex("class=\"hook\"[^>]* width=\"60.0\"")));
}

TEST(TimelineTest, ItemsWhoseLabelsWouldOverlapGoToRowsBelowEachOther) {
    // The first bar covers 60 pixels from frame 60 and ends at 120, before the second starts at
    // 150. The bars alone would fit in one row, so it is the long label that forces a second one.
    const std::string svg = Draw({
        Event(60, "clip-played", {{"clip", "Audio/S1_BIRD_English"}, {"object", "Storyteller"}, {"length", 1.0}}),
        Event(150, "clip-played", {{"clip", "Audio/S1_INTRO_English"}, {"object", "Storyteller"}, {"length", 1.0}}),
        Event(2000, "clip-played", {{"clip", "Audio/S1_INTRO_English"}, {"object", "Storyteller"}, {"length", 1.0}}),
    });
    const std::vector<std::string> rows = RowsOf(svg, "voice");
    // Stops the test here if a bar is missing, because the lines below index all three rows.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(rows[0], rows[1]) << "the second clip starts under the first one's words";
    EXPECT_EQ(rows[0], rows[2]) << "far apart, they share a row";
}

TEST(TimelineTest, AnEmptyTraceStillDrawsTheLanes) {
    const std::string svg = Draw({});
    for (const char* lane : {">Scenes<", ">Narration<", ">Hooks<", ">Gaze<", ">Claps<", ">Problems<"}) {
        EXPECT_NE(svg.find(lane), std::string::npos) << lane;
    }
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

TEST(TimelineTest, HookCallsAreTracedOnlyWhenTheTraceWantsThem) {
    engine::Engine engine;
    auto& trace = engine.AddModule<engine::TraceModule>();
    EXPECT_FALSE(engine::Trace::Wants("hook-call")) << "no file, listener or watch: nobody reads them";
    // A watch on another event must not make hook calls wanted: the answer depends on the event's
    // name.
    trace.Watch("scene-loaded", [](const Json&) { return true; });
    EXPECT_FALSE(engine::Trace::Wants("hook-call"));
    trace.Watch("hook-call", [](const Json&) { return true; });
    EXPECT_TRUE(engine::Trace::Wants("hook-call"));
}

}  // namespace
