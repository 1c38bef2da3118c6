/*
 * Writes small content folders to disk and checks what the desktop player reads from them.
 * LoadPlayScript either fills a list of steps sorted by time or returns false with a message that
 * says where the mistake is. StartScene picks a scene name from the content's settings or, failing
 * that, from its scene files. It sees files added between calls, so one test can build up its
 * cases step by step.
 */
#include <gtest/gtest.h>

#include "engine/backends/desktop/DesktopPlayer.h"
#include "engine/backends/desktop/PlayScript.h"
#include "engine/backends/headless/AppStart.h"
#include "support/TempContent.h"

namespace {

TEST(PlayScriptTest, StepsAreReadInTimeOrder) {
    testsupport::TempContent content;
    // The step at 2 stands first here but must come out last. The type and click steps share time
    // 1 and are expected in the order written.
    content.Write("script.json", R"({ "steps": [ { "at": 2, "close": true }, { "at": 0.5, "key": "Escape" },
        { "at": 1, "type": "abc" }, { "at": 1, "click": [10, 20] }, { "at": 1.5, "turn": [30, -5] },
        { "at": 1.8, "closeViewer": true }, { "at": 1.9, "focus": false } ] })");
    std::vector<engine::PlayStep> steps;
    std::string error;
    ASSERT_TRUE(engine::LoadPlayScript(content.Root() / "script.json", steps, error)) << error;
    // An assertion rather than an expectation, since the lines below index up to steps[6].
    ASSERT_EQ(steps.size(), 7u);
    EXPECT_EQ(steps[0].kind, engine::PlayStep::Kind::Key);
    EXPECT_EQ(steps[0].key, engine::KeyCode::Escape);
    EXPECT_EQ(steps[1].text, "abc");
    EXPECT_EQ(steps[2].x, 10.0f);
    EXPECT_EQ(steps[3].kind, engine::PlayStep::Kind::Turn);
    EXPECT_EQ(steps[4].kind, engine::PlayStep::Kind::CloseViewer);
    EXPECT_EQ(steps[5].kind, engine::PlayStep::Kind::Focus);
    // The value is checked as well as the kind, because a focus step can carry either true or
    // false.
    EXPECT_FALSE(steps[5].focused);
    EXPECT_EQ(steps[6].kind, engine::PlayStep::Kind::Close);
}

TEST(PlayScriptTest, MistakesNameTheStepAndTheFix) {
    // Each script is paired with a fragment its error must contain, so the rest of the wording may
    // change freely. The number in /steps/0 is the step's index in the file, counted from zero.
    const std::pair<const char*, const char*> cases[] = {
        {"{ \"steps\": [ { \"at\": 1, \"key\": \"Nope\" } ] }", "/steps/0: \"key\" takes a key name"},
        {"{ \"steps\": [ { \"key\": \"Escape\" } ] }", "/steps/0: a step is { \"at\""},
        {"{ \"steps\": [ { \"at\": -1, \"close\": true } ] }", "/steps/0: a step is"},
        {"{ \"steps\": [ { \"at\": 1, \"close\": true, \"key\": \"A\" } ] }", "exactly one action"},
        {"{ \"steps\": [ { \"at\": 1, \"click\": [1] } ] }", "takes two numbers"},
        {"{ \"steps\": [ { \"at\": 1, \"jump\": true } ] }", "unknown action \"jump\""},
        {"{ \"steps\": [ { \"at\": 1, \"focus\": 1 } ] }", "\"focus\" takes true"},
        {"{ \"timeline\": [] }", "a script is { \"steps\""},
        {"{ \"steps\": [ ", "JSON syntax error"},
    };
    for (const auto& [text, message] : cases) {
        testsupport::TempContent content;
        content.Write("script.json", text);
        std::vector<engine::PlayStep> steps;
        // Declared inside the loop, so a message left by an earlier case cannot satisfy this one.
        std::string error;
        EXPECT_FALSE(engine::LoadPlayScript(content.Root() / "script.json", steps, error)) << text;
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
    std::vector<engine::PlayStep> steps;
    std::string error;
    // A file that cannot be opened gets its own message, distinct from a syntax error in one that
    // can.
    EXPECT_FALSE(engine::LoadPlayScript("/no/such/script.json", steps, error));
    EXPECT_NE(error.find("cannot be opened"), std::string::npos) << error;
}

TEST(PlayScriptTest, TheStartSceneIsTheFirstSceneByName) {
    testsupport::TempContent content;
    EXPECT_EQ(engine::StartScene(content.Root()), "");
    // Wood02 is written first, so the result must come from the name and not from the order of
    // creation.
    content.Write("Scenes/Wood02.scene.json", "{}");
    content.Write("Scenes/Wood01.scene.json", "{}");
    content.Write("Scenes/notes.txt", "");
    EXPECT_EQ(engine::StartScene(content.Root()), "Wood01");
    // Aaa_Overlay sorts before Wood01, so it would win by name if it were not registered as an
    // overlay.
    engine::AppStart::RegisterOverlayScene("Aaa_Overlay");
    content.Write("Scenes/Aaa_Overlay.scene.json", "{}");
    EXPECT_EQ(engine::StartScene(content.Root()), "Wood01") << "a scene shown only over others never starts";
    // No Menu scene file exists here: the setting is returned as it stands, without a match in
    // Scenes.
    content.Write("Settings/App.asset.json", R"({ "type": "AppSettings", "startScene": "Menu" })");
    EXPECT_EQ(engine::StartScene(content.Root()), "Menu") << "the content's own choice wins";
    // Settings that lack startScene fall back to the first scene by name.
    content.Write("Settings/App.asset.json", R"({ "type": "AppSettings" })");
    EXPECT_EQ(engine::StartScene(content.Root()), "Wood01");
}

}  // namespace
