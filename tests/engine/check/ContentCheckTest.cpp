/*
 * Writes small content folders to disk, runs the content checker over them and compares what it
 * reports. The tests start from a pack of files that checks clean, held in memory as a map from
 * path to text. A test edits that map, Check writes it into a temporary folder and runs the
 * checker, and the resulting mistakes are compared by file, line, JSON path, cause and fix. Since
 * the untouched pack yields no mistakes, whatever is reported after an edit comes from that edit.
 * The last tests leave the pack aside and run on a missing folder and on the content folders of
 * the source tree.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/check/ContentCheck.h"
#include "engine/core/Component.h"
#include "engine/reflection/Registration.h"
#include "support/TempContent.h"

namespace {

// A label-like component naming a table key, so the table-key reference has a user here.
class KeyedText : public engine::Component {
    REFLECTED_TYPE(KeyedText);
    // Scene One sets this to BYE, a row of the language table; the case that changes it to GOODBYE
    // expects a mistake at this field's JSON path.
    std::string key;
};

// The "tableKey" tag is what ties the field to the language table. Without it the checker would
// have no reason to treat the string as anything but free text, and the GOODBYE case would find
// nothing.
REGISTER_COMPONENT(KeyedText, "Tests.Check.KeyedText") { type.Field("key", &KeyedText::key).Refers("tableKey"); }

// Builds a whole WAV file in memory: a 44-byte header followed by 400 samples of two bytes, 844
// bytes in all. The audio can stay silent because the tests are about whether a clip exists, not
// how it sounds.
std::string Wav() {
    // 16-bit mono PCM at 22050 Hz, a few hundred samples of silence.
    const std::uint32_t samples = 400;
    std::string bytes = "RIFF";
    // RIFF numbers are little-endian, so the low byte goes first whatever the host's byte order:
    // 22050 is 0x5622 and is written as 22 56 00 00.
    auto u32 = [&bytes](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&bytes](std::uint16_t v) {
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8);
    };
    // The RIFF size counts what follows this field: 36 remaining header bytes plus 800 bytes of
    // samples, 836 here. It must change together with the data size below if the sample count
    // changes.
    u32(36 + samples * 2);
    bytes += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    // Bytes per second is the rate times the two-byte block of one mono sample, 44100; the block
    // size and the bits per sample follow and have to agree with it.
    u32(22050 * 2);
    u16(2);
    u16(16);
    bytes += "data";
    u32(samples * 2);
    bytes.append(samples * 2, '\0');
    return bytes;
}

// A small story pack that checks clean: two scenes, a template, the language table and its
// template, narration clips in both languages, and a data asset.
struct Pack {
    // Keys are paths relative to the content root, and values are the exact bytes written. The
    // order inside the scenes matters to the tests, since JSON paths count from zero: in scene
    // One, /objects/0/components/1 is the Storyteller, components/2 the KeyedText, and /objects/1
    // the instance of the Switch template. HELLO has a clip in both languages because an audio
    // event names it; BYE is named just as a table key and has none.
    std::map<std::string, std::string> files = {
        {"Prefabs/LocalizationSystem.prefab.json", R"({
  "name": "LocalizationSystem",
  "components": [
    {
      "type": "Corvane.Utilities.Localization.LocalizationSystem",
      "dictionaryFileName": "Localization/Language",
      "defaultLanguage": "English",
      "defaultCascadingLanguage": "English"
    }
  ]
})"},
        {"Localization/Language.csv", "KEY,English,Italian\nHELLO,Hello,Ciao\nBYE,Bye,Ciao ciao\n"},
        {"Audio/HELLO_English.wav", Wav()},
        {"Audio/HELLO_Italian.wav", Wav()},
        {"Prefabs/Switch.prefab.json", R"({
  "name": "Switch",
  "components": [
    {
      "type": "Corvane.Utilities.SceneManagement.SceneLoader",
      "delay": 2,
      "loadOn": "OnFirstFrame"
    }
  ]
})"},
        {"Materials/Plain.asset.json", R"({
  "type": "Material",
  "color": [1, 1, 1, 1]
})"},
        {"Scenes/One.scene.json", R"({
  "objects": [
    {
      "id": "story",
      "name": "Storyteller",
      "components": [
        { "type": "AudioSource" },
        {
          "type": "Corvane.Brambleton.Storyteller",
          "audioSource": "#story",
          "hasNextScene": true,
          "nextSceneName": "Two",
          "audioEvents": [
            {
              "clipName": "HELLO",
              "onClipEnd": [ { "call": "#story/Corvane.Brambleton.Storyteller.EnableNavigationButtons" } ]
            }
          ]
        },
        { "type": "Tests.Check.KeyedText", "key": "BYE" }
      ]
    },
    {
      "template": "Prefabs/Switch",
      "id": "switch",
      "name": "To two",
      "overrides": [
        {
          "type": "Corvane.Utilities.SceneManagement.SceneLoader",
          "sceneName": "Two"
        }
      ]
    }
  ]
})"},
        {"Scenes/Two.scene.json", R"({
  "objects": [
    { "id": "bear", "name": "Bear", "transform": { "position": [0, 0, 4] } }
  ]
})"},
    };

    // Changes the first match only, so the text searched for has to be specific enough to hit the
    // intended place. The opening quote in "sceneName" keeps it from matching inside
    // "nextSceneName", for example. An unknown file name makes at() throw.
    void Replace(const std::string& file, const std::string& from, const std::string& to) {
        std::string& text = files.at(file);
        const auto at = text.find(from);
        // A fatal assertion in a helper returns from the helper alone. The calling test goes on
        // with an unedited pack, and its own count of mistakes then fails as well.
        ASSERT_NE(at, std::string::npos) << file << " has no " << from;
        text.replace(at, from.size(), to);
    }
};

// An empty list of mistakes means clean content only when ran is true; otherwise the check did not
// take place and error says why. Tests therefore look at ran first or expect a definite mistake.
struct Checked {
    bool ran = false;
    std::vector<engine::ContentMistake> mistakes;
    std::string error;
};

// Files are added to the folder but none are removed, so each pack needs a fresh folder. In a
// reused one, a clip that a case erased from its pack would still be on disk from the case before.
Checked Check(const Pack& pack, const testsupport::TempContent& folder) {
    for (const auto& [file, text] : pack.files) folder.Write(file, text);
    Checked checked;
    std::size_t files = 0;
    checked.ran = engine::ContentCheck::Run(folder.Root(), checked.mistakes, files, checked.error);
    return checked;
}

std::string Lines(const std::vector<engine::ContentMistake>& mistakes) {
    std::string text;
    for (const auto& m : mistakes) text += m.Text() + "\n";
    return text;
}

std::string LineOf(const std::string& text, int line) {
    std::istringstream in(text);
    std::string current;
    // The body is empty because getline in the condition does the reading; each round overwrites
    // the previous line.
    for (int i = 0; i < line && std::getline(in, current); ++i) {
    }
    return current;
}

// The baseline for the tests that edit the pack: if this one fails, their counts of mistakes are
// off too, so look here first.
TEST(ContentCheckTest, TheFixturePackChecksClean) {
    testsupport::TempContent folder;
    const Checked checked = Check(Pack{}, folder);
    ASSERT_TRUE(checked.ran) << checked.error;
    EXPECT_TRUE(checked.mistakes.empty()) << Lines(checked.mistakes);
}

// One mistake per case: where it is (file, the text on its line, JSON path) and what it says.
struct BrokenCase {
    const char* name;
    // Gets a fresh copy of the pack and may edit, add or erase files before anything is written to
    // disk.
    std::function<void(Pack&)> breakIt;
    const char* file;
    const char* onLine;  // text the reported line holds; "" for no line
    // Compared exactly, unlike cause and fix. It is empty for mistakes that have no place in a
    // JSON tree, such as table rows and syntax errors.
    const char* path;
    const char* cause;   // part of the cause
    const char* fix;     // part of the fix; "" for any
};

TEST(ContentCheckTest, EachMistakeIsFoundWithItsPlaceAndNothingElse) {
    // The expected place is where the content names the thing, which need not be the file that was
    // touched: erasing a clip is reported on the scene line with "HELLO". In the table, "Ciao,
    // ciao" splits into two cells, so the row holds three texts for two languages. The zero-byte
    // case passes a length of 10 because a plain literal would end at the zero. In the case with
    // the dropped brace, the next brace closes "transform" instead, and the parser stops at the
    // "]" while the bear's object is still open.
    const std::vector<BrokenCase> cases = {
        {"unknown type",
         [](Pack& p) { p.Replace("Scenes/One.scene.json", "\"type\": \"AudioSource\"", "\"type\": \"AudioSorce\""); },
         "Scenes/One.scene.json", "AudioSorce", "/objects/0/components/0/type", "unknown type \"AudioSorce\"",
         "did you mean \"AudioSource\"?"},
        {"unknown field in a template",
         [](Pack& p) { p.Replace("Prefabs/Switch.prefab.json", "\"delay\"", "\"dealy\""); },
         "Prefabs/Switch.prefab.json", "dealy", "/components/0/dealy", "unknown field \"dealy\"",
         "did you mean \"delay\"?"},
        {"wrong value type",
         [](Pack& p) { p.Replace("Prefabs/Switch.prefab.json", "\"delay\": 2", "\"delay\": \"two\""); },
         "Prefabs/Switch.prefab.json", "\"delay\"", "/components/0/delay", "expected a number", ""},
        {"unknown enum value",
         [](Pack& p) { p.Replace("Prefabs/Switch.prefab.json", "\"OnFirstFrame\"", "\"OnFirstFrme\""); },
         "Prefabs/Switch.prefab.json", "OnFirstFrme", "/components/0/loadOn", "is not a value of",
         "did you mean \"OnFirstFrame\"?"},
        {"dangling reference",
         [](Pack& p) { p.Replace("Scenes/One.scene.json", "\"audioSource\": \"#story\"", "\"audioSource\": \"#storey\""); },
         "Scenes/One.scene.json", "#storey", "/objects/0/components/1/audioSource", "dangling reference", ""},
        {"unknown operation in a hook",
         [](Pack& p) { p.Replace("Scenes/One.scene.json", "Storyteller.EnableNavigationButtons", "Storyteller.EnableNavigationButton"); },
         "Scenes/One.scene.json", "EnableNavigationButton", "/objects/0/components/1/audioEvents/0/onClipEnd/0/call",
         "unknown operation \"EnableNavigationButton\"", "did you mean \"EnableNavigationButtons\"?"},
        {"missing template",
         [](Pack& p) { p.Replace("Scenes/One.scene.json", "\"Prefabs/Switch\"", "\"Prefabs/Swich\""); },
         "Scenes/One.scene.json", "Prefabs/Swich", "/objects/1/template", "no template at \"Prefabs/Swich\"", ""},
        {"scene name without a file",
         [](Pack& p) { p.Replace("Scenes/One.scene.json", "\"sceneName\": \"Two\"", "\"sceneName\": \"Tow\""); },
         "Scenes/One.scene.json", "Tow", "/objects/1/overrides/0/sceneName", "there is no scene \"Tow\"",
         "did you mean \"Two\"?"},
        {"story driver's next scene without a file",
         [](Pack& p) { p.Replace("Scenes/One.scene.json", "\"nextSceneName\": \"Two\"", "\"nextSceneName\": \"Three\""); },
         "Scenes/One.scene.json", "Three", "/objects/0/components/1/nextSceneName", "there is no scene \"Three\"", ""},
        {"voice-over clip missing for one language",
         [](Pack& p) { p.files.erase("Audio/HELLO_Italian.wav"); },
         "Scenes/One.scene.json", "\"HELLO\"", "/objects/0/components/1/audioEvents/0/clipName",
         "has no clip Audio/HELLO_Italian", "tools/synthesize-voices"},
        {"table key the table lacks",
         [](Pack& p) { p.Replace("Scenes/One.scene.json", "\"key\": \"BYE\"", "\"key\": \"GOODBYE\""); },
         "Scenes/One.scene.json", "GOODBYE", "/objects/0/components/2/key", "has no key \"GOODBYE\"", ""},
        {"table row that cuts the table short",
         [](Pack& p) { p.Replace("Localization/Language.csv", "Ciao ciao\n", "Ciao ciao\nLATER,\n"); },
         "Localization/Language.csv", "LATER,", "", "the table ends here", ""},
        {"table row with more cells than the header",
         [](Pack& p) { p.Replace("Localization/Language.csv", "Ciao ciao", "Ciao, ciao"); },
         "Localization/Language.csv", "Ciao, ciao", "", "3 texts, more than the 2 languages", "double quotes"},
        {"table cell whose quote is never closed",
         [](Pack& p) { p.Replace("Localization/Language.csv", "Ciao ciao\n", "Ciao ciao\nLATER,\"Later,Dopo\n"); },
         "Localization/Language.csv", "LATER,", "", "never closed", "closing quote"},
        {"table bytes that are not UTF-8",
         [](Pack& p) { p.Replace("Localization/Language.csv", "Ciao ciao", "Ciao\xFF ciao"); },
         "Localization/Language.csv", "BYE,", "", "not UTF-8", "save the table as UTF-8"},
        {"table that is not a text file",
         [](Pack& p) { p.Replace("Localization/Language.csv", "Ciao ciao", std::string("Ciao\0 ciao", 10)); },
         "Localization/Language.csv", "", "", "zero byte on line 3", "save the table as UTF-8 text"},
        {"missing language-table template",
         [](Pack& p) { p.files.erase("Prefabs/LocalizationSystem.prefab.json"); },
         "Scenes/One.scene.json", "\"HELLO\"", "/objects/0/components/1/audioEvents/0/clipName",
         "no Prefabs/LocalizationSystem template", ""},
        {"default language the table does not have",
         [](Pack& p) { p.Replace("Prefabs/LocalizationSystem.prefab.json", "\"defaultLanguage\": \"English\"", "\"defaultLanguage\": \"Englsh\""); },
         "Prefabs/LocalizationSystem.prefab.json", "Englsh", "/components/0/defaultLanguage",
         "\"Englsh\" is not a language of the table", "did you mean \"English\"?"},
        {"data asset field",
         [](Pack& p) { p.Replace("Materials/Plain.asset.json", "\"color\"", "\"colour\""); },
         "Materials/Plain.asset.json", "colour", "/colour", "unknown field \"colour\"", ""},
        {"JSON syntax error",
         [](Pack& p) { p.Replace("Scenes/Two.scene.json", "[0, 0, 4] }", "[0, 0, 4] "); },
         "Scenes/Two.scene.json", "]", "", "JSON syntax error: syntax error while parsing object", ""},
        {"JSON syntax error in one of two files of the same name",
         [](Pack& p) {
             // The copy is taken before the original is broken, so just one of the two is bad. The
             // other way round both would carry the stray comma and there would be two mistakes
             // instead of one.
             p.files["Materials/Extra/Plain.asset.json"] = p.files.at("Materials/Plain.asset.json");
             p.Replace("Materials/Plain.asset.json", "\"color\"", ", \"color\"");
         },
         "Materials/Plain.asset.json", ", \"color\"", "", "JSON syntax error", ""},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        Pack pack;
        c.breakIt(pack);
        testsupport::TempContent folder;
        const Checked checked = Check(pack, folder);
        ASSERT_TRUE(checked.ran) << checked.error;
        // Exactly one, so a single slip must not set off follow-up reports elsewhere. The
        // assertion also guards the access to the first element, and as a fatal one it ends the
        // test, leaving the cases after it unrun.
        ASSERT_EQ(checked.mistakes.size(), 1u) << Lines(checked.mistakes);
        const engine::ContentMistake& m = checked.mistakes[0];
        EXPECT_EQ(m.file, c.file) << m.Text();
        EXPECT_EQ(m.path, c.path) << m.Text();
        EXPECT_NE(m.cause.find(c.cause), std::string::npos) << m.Text();
        // Searching for an empty string succeeds at position 0, so a case that lists no fix text
        // accepts whatever the checker suggests.
        EXPECT_NE(m.fix.find(c.fix), std::string::npos) << m.Text();
        if (*c.onLine != '\0') {
            // Must hold before the lookup below, since LineOf would return an empty string for
            // zero and hide that no line was reported.
            ASSERT_GT(m.line, 0) << m.Text();
            // Looks in the edited pack, the same text the checker read, so the line number and the
            // misspelt word belong together.
            EXPECT_NE(LineOf(pack.files.at(c.file), m.line).find(c.onLine), std::string::npos) << m.Text();
        }
    }
}

TEST(ContentCheckTest, MistakesNameTheObjectTheyBelongTo) {
    Pack pack;
    pack.Replace("Scenes/One.scene.json", "\"sceneName\": \"Two\"", "\"sceneName\": \"Tow\"");
    testsupport::TempContent folder;
    const Checked checked = Check(pack, folder);
    ASSERT_EQ(checked.mistakes.size(), 1u) << Lines(checked.mistakes);
    // The label joins the id and the name given in the scene. The name is "To two", from the
    // instance, and not "Switch" from the template it is built on.
    EXPECT_EQ(checked.mistakes[0].object, "#switch \"To two\"");
    // Searching backwards from position 0 can match only at the start, which makes this a test for
    // the prefix "file:line:".
    EXPECT_EQ(checked.mistakes[0].Text().rfind("Scenes/One.scene.json:" + std::to_string(checked.mistakes[0].line) + ":", 0), 0u)
        << checked.mistakes[0].Text();
}

// A data asset whose type has no code yet is only a warning while nothing names it.
TEST(ContentCheckTest, ADataAssetOfAnUnknownTypeIsAMistakeOnceContentNamesIt) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named by a scene" : "named by nothing");
        Pack pack;
        pack.files["Characters/Later.asset.json"] = R"({ "type": "Tests.Check.NotYetWritten" })";
        if (named) {
            // Gives the bear a renderer whose material list names the asset, without the
            // ".asset.json" ending, as references in content are written.
            pack.Replace("Scenes/Two.scene.json", "{ \"id\": \"bear\", \"name\": \"Bear\",",
                         "{ \"id\": \"bear\", \"name\": \"Bear\", \"components\": [ { \"type\": \"MeshRenderer\", "
                         "\"materials\": [\"Characters/Later\"] } ],");
        }
        testsupport::TempContent folder;
        const Checked checked = Check(pack, folder);
        ASSERT_FALSE(checked.mistakes.empty());
        // Relies on the order of the reports: the asset's own mistake comes first, ahead of the
        // one for the scene that refers to it.
        EXPECT_EQ(checked.mistakes[0].file, "Characters/Later.asset.json") << Lines(checked.mistakes);
        EXPECT_NE(checked.mistakes[0].cause.find("unknown type"), std::string::npos) << Lines(checked.mistakes);
        EXPECT_EQ(checked.mistakes[0].warning, !named) << Lines(checked.mistakes);
        EXPECT_EQ(checked.mistakes.size(), named ? 2u : 1u) << "named: the scene's reference fails too\n"
                                                             << Lines(checked.mistakes);
    }
}

// A missing root is a failed run with an error text, not a mistake in the content, so callers have
// to tell the two apart.
TEST(ContentCheckTest, AFolderThatIsNotThereCannotBeChecked) {
    std::vector<engine::ContentMistake> mistakes;
    std::size_t files = 0;
    std::string error;
    EXPECT_FALSE(engine::ContentCheck::Run("/nonexistent/brambleton-content", mistakes, files, error));
    EXPECT_NE(error.find("does not exist"), std::string::npos);
}

TEST(ContentCheckTest, TheBundledContentAndTheSamplesCheckClean) {
    for (const char* folder : {"content", "samples/hello", "samples/tutorial"}) {
        SCOPED_TRACE(folder);
        std::vector<engine::ContentMistake> mistakes;
        std::size_t files = 0;
        std::string error;
        ASSERT_TRUE(engine::ContentCheck::Run(std::filesystem::path(BRAMBLETON_SOURCE_DIR) / folder, mistakes, files, error))
            << error;
        // Warnings are dropped because a data asset whose type has no code yet is allowed to ship
        // as long as no content names it.
        std::erase_if(mistakes, [](const engine::ContentMistake& m) { return m.warning; });
        EXPECT_TRUE(mistakes.empty()) << Lines(mistakes);
        // Guards against an empty pass: a run that found hardly any files would report no mistakes
        // either.
        EXPECT_GT(files, 2u);
    }
}

}  // namespace
