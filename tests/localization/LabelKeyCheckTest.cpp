/*
 * Runs the content check over small folders written to disk and looks at the warnings it gives for
 * localized labels. Folder writes the table, its template and one scene, and Check hands back the
 * mistakes found. A label's key is its own key field when that is set, otherwise the text of the
 * display it drives, and the warning must point at whichever of the two was read. The later test
 * covers labels in templates and content that has labels but no table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/check/ContentCheck.h"
#include "support/TempContent.h"

namespace labelkeychecktest {

// A content folder with the language table, one scene of labels and one template with a label.
struct Folder {
    testsupport::TempContent content;

    // Without the table neither the CSV file nor the template that names it is written. The
    // template gives the table's name without .csv, while the warnings name the file with it.
    explicit Folder(const std::string& sceneObjects, bool withTable = true) {
        if (withTable) {
            content.Write("Localization/Language.csv", "KEY,English,Italian\nHELLO,Hello,Ciao\nSTART,Start,Via\n");
            content.Write("Prefabs/LocalizationSystem.prefab.json", R"({ "name": "LocalizationSystem", "components": [
              { "type": "Corvane.Utilities.Localization.LocalizationSystem", "dictionaryFileName": "Localization/Language",
                "defaultLanguage": "English", "defaultCascadingLanguage": "English" } ] })");
        }
        // The scene objects are pasted in as the elements of a JSON array, so several of them must
        // come separated by commas.
        content.Write("Scenes/Menu.scene.json", R"({ "objects": [ )" + sceneObjects + " ] }");
    }

    std::vector<engine::ContentMistake> Check() const {
        std::vector<engine::ContentMistake> mistakes;
        std::size_t files = 0;
        std::string error;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns one. When the run fails, its error text is printed.
        EXPECT_TRUE(engine::ContentCheck::Run(content.Root(), mistakes, files, error)) << error;
        return mistakes;
    }
};

// Wraps the children in one root object, so the first child sits at /objects/0/children/0 and its
// object path starts with Canvas/.
std::string Canvas(const std::string& children) {
    return R"({ "id": "canvas", "name": "Canvas", "components": [ { "type": "RectTransform" }, { "type": "Canvas" } ],
                "children": [ )" +
           children + " ] }";
}

TEST(LabelKeyCheckTest, WarnsAboutEveryLabelWhoseKeyTheTableLacks) {
    struct Case {
        const char* name;
        std::string objects;
        std::string path;   // where the warning points; empty: no warning
        std::string names;  // the object path it names
    };
    // In the first two cases the text "whatever" is no key either, yet only the key field counts:
    // START passes and STRAT is reported at that field. In the label field case the driver's own
    // text HELLO is a valid key, so a check that read it would stay silent; the warning has to
    // point at HELO on the first child while naming the driver, Canvas/Driver.
    const std::vector<Case> cases = {
        {"a key the table has", Canvas(R"({ "id": "start", "name": "Start", "components": [
            { "type": "Text", "text": "whatever" },
            { "type": "Corvane.Utilities.Localization.UILocalize", "key": "START" } ] })"),
         "", ""},
        {"a misspelt key", Canvas(R"({ "id": "start", "name": "Start", "components": [
            { "type": "Text", "text": "whatever" },
            { "type": "Corvane.Utilities.Localization.UILocalize", "key": "STRAT" } ] })"),
         "/objects/0/children/0/components/1/key", "Canvas/Start"},
        {"the display's text as the key", Canvas(R"({ "id": "title", "name": "Title", "components": [
            { "type": "RichTextLabel", "text": "Welcome" },
            { "type": "Corvane.Utilities.Localization.RichTextUILocalize" } ] })"),
         "/objects/0/children/0/components/0/text", "Canvas/Title"},
        {"the display's text is a key", Canvas(R"({ "id": "title", "name": "Title", "components": [
            { "type": "RichTextLabel", "text": "HELLO" },
            { "type": "Corvane.Utilities.Localization.RichTextUILocalize" } ] })"),
         "", ""},
        {"a formatted label's own text", Canvas(R"({ "id": "count", "name": "Count", "components": [
            { "type": "Text", "text": "COUNT" },
            { "type": "Corvane.Utilities.Localization.UIFormattedLocalize" } ] })"),
         "/objects/0/children/0/components/0/text", "Canvas/Count"},
        {"the text its label field names", Canvas(R"({ "id": "shown", "name": "Shown", "components": [
              { "type": "Text", "text": "HELO" } ] },
            { "id": "driver", "name": "Driver", "components": [
              { "type": "Text", "text": "HELLO" },
              { "type": "Corvane.Utilities.Localization.UILocalize", "label": "#shown" } ] })"),
         "/objects/0/children/0/components/0/text", "Canvas/Driver"},
        {"a text mesh", R"({ "id": "sign", "name": "Sign", "components": [
            { "type": "TextMesh", "text": "SIGN" }, { "type": "Corvane.Utilities.Localization.MeshLocalize" } ] })",
         "/objects/0/components/0/text", "Sign"},
        {"no key and no text: nothing to look up", Canvas(R"({ "id": "empty", "name": "Empty", "components": [
            { "type": "Text" }, { "type": "Corvane.Utilities.Localization.UILocalize" } ] })"),
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is a temporary that is gone after this statement; the mistakes are returned
        // by value and outlive it.
        const std::vector<engine::ContentMistake> mistakes = Folder(c.objects).Check();
        if (c.path.empty()) {
            EXPECT_TRUE(mistakes.empty()) << (mistakes.empty() ? "" : mistakes[0].Text());
            continue;
        }
        // ASSERT, since the lines below read the first element and an empty list has none.
        ASSERT_EQ(mistakes.size(), 1u) << (mistakes.empty() ? "" : mistakes[0].Text());
        const engine::ContentMistake& m = mistakes[0];
        EXPECT_TRUE(m.warning) << "the content still plays";
        EXPECT_EQ(m.file, "Scenes/Menu.scene.json");
        EXPECT_EQ(m.path, c.path);
        EXPECT_GT(m.line, 0);
        // The space after the name makes the match end there, so a longer object name with the
        // same beginning would not pass.
        EXPECT_NE(m.cause.find("the label on " + c.names + " "), std::string::npos) << m.cause;
        EXPECT_NE(m.cause.find("Localization/Language.csv"), std::string::npos) << m.cause;
    }
}

TEST(LabelKeyCheckTest, LabelsOfATemplateAndLabelsWithoutATable) {
    // The scene holds an object without a label, so the single mistake can only come from the
    // template written next.
    Folder folder(R"({ "name": "Plain" })");
    folder.content.Write("Prefabs/Badge.prefab.json", R"({ "name": "Badge", "components": [
      { "type": "Text", "text": "BADGE" }, { "type": "Corvane.Utilities.Localization.UILocalize" } ] })");
    std::vector<engine::ContentMistake> mistakes = folder.Check();
    ASSERT_EQ(mistakes.size(), 1u);
    EXPECT_EQ(mistakes[0].file, "Prefabs/Badge.prefab.json");
    // A template has one root object and no objects array, so the path starts directly at
    // /components.
    EXPECT_EQ(mistakes[0].path, "/components/0/text");

    // Two labels and no table: one warning for the whole content must cover both, where one per
    // label would give two.
    Folder bare(Canvas(R"({ "name": "A", "components": [ { "type": "Text", "text": "X" },
                          { "type": "Corvane.Utilities.Localization.UILocalize" } ] },
                        { "name": "B", "components": [ { "type": "Text", "text": "Y" },
                          { "type": "Corvane.Utilities.Localization.UILocalize" } ] })"),
                false);
    mistakes = bare.Check();
    ASSERT_EQ(mistakes.size(), 1u) << "said once, not per label";
    EXPECT_TRUE(mistakes[0].warning);
    EXPECT_NE(mistakes[0].cause.find("needs the language table"), std::string::npos) << mistakes[0].cause;
}

}  // namespace labelkeychecktest
