// The menu that ships: every language of the table has its art, its button in the language
// overlay and its voice-over (a language column added without a run of tools/make-menu-art is
// caught here); and the menu as the GPU renderer draws it, per language, on a 16:9 and a 4:3
// screen, against committed golden pictures.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/ResourceStore.h"
#include "engine/audio/AudioClip.h"
#include "engine/backends/headless/ScenarioRun.h"
#include "engine/backends/offscreen/OffscreenRecorder.h"
#include "engine/log/Log.h"
#include "engine/reflection/Json.h"
#include "engine/render/Sprite.h"
#include "localization/LocalizationSystem.h"
#include "support/EngineFixture.h"
#include "support/Golden.h"
#include "support/TempContent.h"

using Corvane::Utilities::Localization::LocalizationSystem;

namespace menupictures {

// Shared by the scene reader, the fixture and the scenario run, so all of them look at the same
// content.
const std::filesystem::path kContent = std::filesystem::path(BRAMBLETON_SOURCE_DIR) / "content";

// Reads the scene as plain JSON, without building it, so the buttons are counted as authored.
engine::Json MenuScene() {
    return engine::Json::parse(std::ifstream(kContent / "Scenes" / "Menu.scene.json"));
}

// The object with this id anywhere below `object`; null when there is none.
const engine::Json* FindId(const engine::Json& object, const std::string& id) {
    // An object without an id yields the empty string here and is simply passed over.
    if (object.value("id", "") == id) return &object;
    if (!object.contains("children")) return nullptr;
    // Searches depth first and returns a pointer into the tree it was given, so that tree must
    // outlive the result.
    for (const engine::Json& child : object["children"]) {
        if (const engine::Json* found = FindId(child, id)) return found;
    }
    return nullptr;
}

// Gives the engine the shipped content before the test body runs; the picture tests below do not
// use it, as each of their runs gets the content through its options.
class MenuContentTest : public testsupport::EngineTest {
protected:
    MenuContentTest() { engine.AddModule<engine::ResourcesModule>(kContent); }
};

// The table's language list drives all checks, so a new column at once demands five pictures, a
// voice-over and a button.
TEST_F(MenuContentTest, EveryLanguageOfTheTableHasItsArtItsOverlayButtonAndItsVoiceOver) {
    LocalizationSystem* table = LocalizationSystem::Instance();
    ASSERT_NE(table, nullptr);
    const std::vector<std::string> languages = table->KnownLanguages();
    ASSERT_GE(languages.size(), 2u);
    const engine::Json scene = MenuScene();
    const engine::Json* card = nullptr;
    for (const engine::Json& object : scene["objects"]) {
        // Keeps the first match and skips the remaining root objects. The pointer refers into
        // `scene`, which stays alive and unchanged for the whole test.
        if (card == nullptr) card = FindId(object, "languageCard");
    }
    ASSERT_NE(card, nullptr);
    for (const std::string& language : languages) {
        SCOPED_TRACE(language);
        for (const char* picture : {"Title1", "Title2", "PlayButton", "PopupPlayButton", "LanguageButton"}) {
            const auto* sprite = engine::Resources::Load<engine::Sprite>("Art/Menu/" + language + "/" + picture);
            ASSERT_NE(sprite, nullptr) << picture;
            // A sprite can load and still cover nothing, so its width is checked too.
            EXPECT_GT(sprite->TextureRect().width, 0) << picture;
        }
        EXPECT_NE(engine::Resources::Load<engine::AudioClip>("Audio/Menu_" + language), nullptr);
        int buttons = 0;
        // Counts instead of stopping at the first hit, so a button entered twice fails as well as
        // a missing one. Only direct children of the card are looked at.
        for (const engine::Json& child : (*card)["children"]) {
            if (child.value("name", "") == language) ++buttons;
        }
        EXPECT_EQ(buttons, 1) << "one overlay button per language";
    }
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning) + log.CountLevel(engine::LogLevel::Error), 0);
}

// One picture to compare. The size is both the simulated device's screen and the size of the
// recorded picture; `name` ends up in the test's name and `golden` selects the committed picture.
struct Shot {
    const char* name;
    const char* language;
    int width, height;
    const char* golden;
};

// Named for the GPU test group, which runs without the leak check (see tests/CMakeLists.txt).
class GpuRendererMenuPictures : public ::testing::TestWithParam<Shot> {};

// The menu a later opening shows once its entrance has played: the stored language's titles
// in place, the play controls faded in.
TEST_P(GpuRendererMenuPictures, TheMenuAfterItsEntranceMatchesTheGolden) {
    const Shot shot = GetParam();
    std::ostringstream json;
    // The raw string is closed and reopened around the shot's values, giving for example "screen":
    // [384, 216]. The system language is English in every shot, so the Italian goldens can match
    // only if the stored language wins. The run lasts 3.2 seconds, which leaves room after the
    // picture taken at 3.0.
    json << R"({ "startScene": "Menu", "duration": 3.2,
                 "device": { "systemLanguage": "English", "platform": "Android", "gyroscope": true,
                             "screen": [)"
         << shot.width << ", " << shot.height << R"(] },
                 "settings": { "isFirstOpening": 1, "languagePicked": ")"
         << shot.language << R"(" },
                 "timeline": [] })";
    engine::Json document;
    engine::Scenario scenario;
    std::string error;
    ASSERT_TRUE(engine::ParseJson(json.str(), document, error)) << error;
    ASSERT_TRUE(engine::ParseScenario(document, "menu.json", scenario, error)) << error;

    // Receives the recorded picture, and is declared before the recorder and the run so that it
    // outlasts both.
    testsupport::TempContent pictures;
    engine::RecordOptions record;
    record.width = shot.width;
    record.height = shot.height;
    record.pictureFolder = pictures.Root();
    // One time means one picture, which the count after the run relies on.
    record.at = {3.0};
    engine::OffscreenRecorder recorder(record);
    engine::RunOptions options;
    options.content = kContent;
    // The run gets only the recorder's address; declaring the recorder first makes it outlive the
    // run.
    options.observer = &recorder;
    engine::LogCapture quiet;
    // The scenario is moved into the run and must not be used after this.
    engine::ScenarioRun run(std::move(scenario), options);
    std::ostringstream out, err;
    EXPECT_EQ(run.Run(out, err), 0) << out.str() << err.str();
    // Finish comes before the pictures are read, and its failure text is shown in place of a
    // later, less clear mismatch.
    ASSERT_TRUE(recorder.Finish(error)) << error;
    ASSERT_EQ(recorder.Pictures().size(), 1u);

    testsupport::Pixels picture;
    int width = 0, height = 0;
    ASSERT_TRUE(testsupport::ReadGolden(recorder.Pictures()[0], picture, width, height));
    // Checked before the comparison, so a wrong size is reported as such and not as differing
    // pixels.
    ASSERT_EQ(width, shot.width);
    ASSERT_EQ(height, shot.height);
    testsupport::ExpectGolden(std::filesystem::path(BRAMBLETON_SOURCE_DIR) / "tests" / "content" / "golden",
                              shot.golden, picture, width, height);
}

// Both formats are 216 high: 384 / 216 is 16:9 and 288 / 216 is 4:3. The last argument names each
// test after its shot; gtest wants these names unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(GpuRendererMenu, GpuRendererMenuPictures,
                         ::testing::Values(Shot{"English16x9", "English", 384, 216, "menu-english-16x9"},
                                           Shot{"Italian16x9", "Italian", 384, 216, "menu-italian-16x9"},
                                           Shot{"Italian4x3", "Italian", 288, 216, "menu-italian-4x3"}),
                         [](const ::testing::TestParamInfo<Shot>& shot) { return std::string(shot.param.name); });

}  // namespace menupictures
