// The world around the child in pictures of whole story runs, drawn as `brambleton render` draws
// them: the viewer's stereo view, the look-direction arrow while the bird is out of view, and the
// soft outline around the bird while she is looked at. Each is compared with its golden; a lost
// eye, a missing arrow or an outline that no longer glows changes the picture.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>

#include "engine/backends/headless/ScenarioRun.h"
#include "engine/backends/offscreen/OffscreenRecorder.h"
#include "engine/log/Log.h"
#include "support/Golden.h"
#include "support/TempContent.h"

namespace storypictures {

struct PictureCase {
    const char* name;
    const char* timeline;  // the scenario's timeline, in the bundled scene 1
    double at;             // when the picture is taken
    bool stereo;
    int width = 384;
    int height = 216;
    int crop = 0;  // when set, only the middle crop x crop pixels (where a look puts its target)
};

// The middle `size` x `size` pixels of a picture.
testsupport::Pixels Middle(const testsupport::Pixels& picture, int width, int height, int size) {
    testsupport::Pixels out(static_cast<std::size_t>(size * size * 4));
    const int x0 = (width - size) / 2;
    const int y0 = (height - size) / 2;
    for (int y = 0; y < size; ++y) {
        std::copy_n(picture.begin() + ((y0 + y) * width + x0) * 4, size * 4, out.begin() + y * size * 4);
    }
    return out;
}

std::ostream& operator<<(std::ostream& out, const PictureCase& c) {
    return out << c.name;
}

// Named for the GPU test group, which runs without the leak check (see tests/CMakeLists.txt).
class GpuRendererStoryPictures : public ::testing::TestWithParam<PictureCase> {};

TEST_P(GpuRendererStoryPictures, MatchesTheGolden) {
    const PictureCase& c = GetParam();
    const std::string json =
        std::string(R"({ "startScene": "Wood01_Morning", "duration": )") + std::to_string(c.at + 0.2) +
        R"(, "device": { "systemLanguage": "English", "platform": "Android", "gyroscope": true },
                                 "timeline": )" +
        c.timeline + "}";
    engine::Json document;
    engine::Scenario scenario;
    std::string error;
    ASSERT_TRUE(engine::ParseJson(json, document, error)) << error;
    ASSERT_TRUE(engine::ParseScenario(document, "pictures.json", scenario, error)) << error;

    testsupport::TempContent pictures;
    engine::RecordOptions record;
    record.width = c.width;
    record.height = c.height;
    record.stereo = c.stereo;
    record.pictureFolder = pictures.Root();
    record.at = {c.at};
    engine::OffscreenRecorder recorder(record);
    engine::RunOptions run;
    run.content = std::filesystem::path(BRAMBLETON_SOURCE_DIR) / "content";
    run.observer = &recorder;
    engine::LogCapture quiet;
    engine::ScenarioRun runner(std::move(scenario), run);
    std::ostringstream out, err;
    ASSERT_EQ(runner.Run(out, err), 0) << err.str();
    ASSERT_TRUE(recorder.Finish(error)) << error;
    ASSERT_EQ(recorder.Pictures().size(), 1u);

    testsupport::Pixels picture;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(testsupport::ReadGolden(recorder.Pictures()[0], picture, width, height));
    ASSERT_EQ(width, c.width);
    if (c.crop > 0) {
        picture = Middle(picture, width, height, c.crop);
        width = height = c.crop;
    }
    testsupport::ExpectGolden(std::filesystem::path(BRAMBLETON_SOURCE_DIR) / "tests" / "gaze" / "golden",
                              c.name, picture, width, height);
}

// The arrow shows five seconds after the child has turned away to the previous button; the
// outline has reached its full glow 0.8 s into a look at the bird, drawn large enough to see the
// glow around so small a figure.
INSTANTIATE_TEST_SUITE_P(
    WorldAroundTheChild, GpuRendererStoryPictures,
    ::testing::Values(
        PictureCase{"stereo-view",
                    R"([ { "at": 4.0, "expect": { "active": "lookArrow", "equals": false } } ])", 4.0, true},
        PictureCase{"look-arrow", R"([ { "at": 1.0, "look": "prev" },
                                       { "at": 6.0, "expect": { "active": "lookArrow", "equals": true } } ])",
                    6.0, false},
        PictureCase{"gaze-outline", R"([ { "at": 4.0, "look": "bird" },
             { "at": 5.2, "expect": { "field": "bird/Corvane.Brambleton.LookTriggeredOutline.isOutLineOn",
                                      "equals": true } } ])",
                    5.2, false, 1280, 720, 160}),
    [](const ::testing::TestParamInfo<PictureCase>& param) {
        std::string name = param.param.name;
        for (char& ch : name)
            if (ch == '-') ch = '_';
        return name;
    });

}  // namespace storypictures
