/*
 * Tests the components that put translated texts on displays, together with two helpers for
 * measuring and checking text. A label takes its key from its key field or, if that is empty, from
 * the display's authored text; it shows the translation from the first frame on and again whenever
 * the table announces a language change. Kinds lets the shared rules run over four label types,
 * and later tests cover what differs between them. Step runs the frame that starts the labels, so
 * what a test sets up before it and after it is not interchangeable.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/assets/ResourceStore.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/Font.h"
#include "engine/ui/RichTextLabel.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextMesh.h"
#include "localization/LocalizationSystem.h"
#include "localization/MeshLocalize.h"
#include "localization/RichTextUILocalize.h"
#include "localization/TextLabelChecker.h"
#include "localization/TextMeshUtilities.h"
#include "localization/UIFormattedLocalize.h"
#include "localization/UILocalize.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"
#include "support/TempContent.h"

using Corvane::Utilities::TextLabelChecker;
using Corvane::Utilities::TextMeshUtilities;
using Corvane::Utilities::Localization::LocalizationSystem;
using Corvane::Utilities::Localization::LocalizedLabel;
using Corvane::Utilities::Localization::MeshLocalize;
using Corvane::Utilities::Localization::RichTextUILocalize;
using Corvane::Utilities::Localization::UIFormattedLocalize;
using Corvane::Utilities::Localization::UILocalize;
using engine::SceneObject;

namespace localizedlabelstest {

// The row "silent" has a single, empty text, and "count" and "braces" carry placeholders for the
// formatted label. The texts differ between the two languages, so a shown text tells which one was
// used.
constexpr const char* kTable =
    "KEY,English,Italian\n"
    "hello,Hello,Ciao\n"
    "bye,Bye,Arrivederci\n"
    "silent,,\n"
    "count,{0} of {1},{0} su {1}\n"
    "braces,{{0}} is {0},{{0}} vale {0}\n";

// One kind of label with the display it drives.
struct Kind {
    const char* name;
    // Sets the display's text before the label is added, as in authored content, and returns the
    // label through its base type so one test can drive all kinds.
    std::function<LocalizedLabel&(SceneObject&, const std::string& authored)> make;
    std::function<std::string(SceneObject&)> shown;
};

const std::vector<Kind>& Kinds() {
    // The return type of each make lambda is written out because a deduced one would drop the
    // reference and try to return a copy of the label.
    static const std::vector<Kind> kinds = {
        {"UILocalize",
         [](SceneObject& object, const std::string& authored) -> LocalizedLabel& {
             object.AddComponent<engine::Text>().SetText(authored);
             return object.AddComponent<UILocalize>();
         },
         [](SceneObject& object) { return object.GetComponent<engine::Text>()->GetText(); }},
        {"UIFormattedLocalize",
         [](SceneObject& object, const std::string& authored) -> LocalizedLabel& {
             object.AddComponent<engine::Text>().SetText(authored);
             return object.AddComponent<UIFormattedLocalize>();
         },
         [](SceneObject& object) { return object.GetComponent<engine::Text>()->GetText(); }},
        {"RichTextUILocalize",
         [](SceneObject& object, const std::string& authored) -> LocalizedLabel& {
             object.AddComponent<engine::RichTextLabel>().SetText(authored);
             return object.AddComponent<RichTextUILocalize>();
         },
         [](SceneObject& object) { return object.GetComponent<engine::RichTextLabel>()->GetText(); }},
        {"MeshLocalize",
         [](SceneObject& object, const std::string& authored) -> LocalizedLabel& {
             object.AddComponent<engine::TextMesh>().SetText(authored);
             return object.AddComponent<MeshLocalize>();
         },
         [](SceneObject& object) { return object.GetComponent<engine::TextMesh>()->GetText(); }},
    };
    return kinds;
}

class LocalizedLabelsTest : public testsupport::EngineTest {
protected:
    // The files are ready before any test body runs, but the table object is not made yet; the
    // first call of Table() or the first lookup makes it from this template.
    LocalizedLabelsTest() {
        engine.AddModule<engine::ResourcesModule>(content.Root());
        content.Write("Localization/Table.csv", kTable);
        content.Write(
            "Prefabs/LocalizationSystem.prefab.json",
            R"({ "name": "LocalizationSystem", "components": [ { "type": "Corvane.Utilities.Localization.LocalizationSystem",
                           "dictionaryFileName": "Localization/Table", "defaultLanguage": "English",
                           "defaultCascadingLanguage": "English" } ] })");
    }

    // Dereferences without a null check, so it may only be called while the template or a living
    // table exists.
    static LocalizationSystem& Table() { return *LocalizationSystem::Instance(); }
    // Announces the change, which labels already on screen need; SetLanguage alone would leave
    // them with the old text.
    static void Switch(const std::string& language) { Table().SetLanguageAndNotify(language); }

    testsupport::TempContent content;
};

TEST_F(LocalizedLabelsTest, AuthoredTextIsTheKeyOnceAndFollowsEveryLanguageChange) {
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        // No label exists yet, so the language can be set without announcing it.
        Table().SetLanguage("Italian");
        SceneObject& object = SceneObject::Create("Label");
        kind.make(object, "hello");
        EXPECT_EQ(kind.shown(object), "hello") << "nothing is shown before the first frame";
        Step();
        EXPECT_EQ(kind.shown(object), "Ciao");
        Switch("English");
        // If the label read its key from the display again, it would look up "Ciao", find nothing
        // and keep the Italian text.
        EXPECT_EQ(kind.shown(object), "Hello") << "the key stays the authored text, not the translation";
        Switch("Italian");
        EXPECT_EQ(kind.shown(object), "Ciao");
        // Removes this kind's label and its subscription before the next round creates another
        // object of the same name.
        engine::DestroyImmediate(&object);
    }
}

TEST_F(LocalizedLabelsTest, DisabledLabelsFollowAndReEnablingRefreshesOnce) {
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        Table().SetLanguage("Italian");
        SceneObject& object = SceneObject::Create("Label");
        LocalizedLabel& label = kind.make(object, "bye");
        Step();
        label.SetEnabled(false);
        Switch("English");
        EXPECT_EQ(kind.shown(object), "Bye") << "a disabled label still follows the language";
        // The label is now both disabled and on an inactive object, and the next change must still
        // reach it.
        object.SetActive(false);
        Switch("Italian");
        EXPECT_EQ(kind.shown(object), "Arrivederci") << "so does one on an inactive object";
        object.SetActive(true);
        label.SetEnabled(true);
        // One exactly: this round's label is still subscribed once after all the switching, and
        // the labels of earlier rounds are gone. With a second subscription the label would
        // refresh twice per change and could leave one handler behind when destroyed.
        EXPECT_EQ(Table().LanguageChanged.Count(), 1) << "enabling again never subscribes twice";
        engine::DestroyImmediate(&object);
        EXPECT_EQ(Table().LanguageChanged.Count(), 0) << "a destroyed label unsubscribes";
    }
}

TEST_F(LocalizedLabelsTest, EnableRefreshesOnlyAfterTheFirstFrame) {
    // A display whose text is rewritten by hand shows whether a step refreshed it.
    Table().SetLanguage("Italian");
    SceneObject& object = SceneObject::Create("Label");
    auto& text = object.AddComponent<engine::Text>();
    text.SetText("hello");
    auto& label = object.AddComponent<UILocalize>();
    // Off and on again before the first frame, to show that enabling alone does not start the
    // label.
    label.SetEnabled(false);
    label.SetEnabled(true);
    EXPECT_EQ(text.GetText(), "hello") << "enabling before the first frame shows nothing";
    EXPECT_FALSE(label.Started());
    Step();
    EXPECT_TRUE(label.Started());
    // Serves as a marker: it is no key, so if it disappears, a refresh has taken place.
    text.SetText("scribbled");
    label.SetEnabled(false);
    EXPECT_EQ(text.GetText(), "scribbled") << "disabling does not refresh";
    label.SetEnabled(true);
    // Ciao also proves that the key was kept from the start, since the display held "scribbled"
    // when the label was enabled.
    EXPECT_EQ(text.GetText(), "Ciao") << "enabling after the first frame refreshes at once";
}

TEST_F(LocalizedLabelsTest, WhatLeavesTheDisplayAsItIs) {
    struct Case {
        const char* name;
        std::string authored;
        std::string key;
        std::string expected;
    };
    // The table gives "silent" an empty text and not nothing, yet the label keeps the authored
    // text instead of blanking the display. In the last case the display's text is a key as well,
    // so Arrivederci and not Ciao shows which one was used.
    const std::vector<Case> cases = {
        {"a key not in the table", "Authored", "nowhere", "Authored"},
        {"a key whose texts are all empty", "Authored", "silent", "Authored"},
        {"no key and an empty display", "", "", ""},
        {"an authored key wins over the display's text", "hello", "bye", "Arrivederci"},
    };
    Table().SetLanguage("Italian");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& object = SceneObject::Create("Label");
        auto& text = object.AddComponent<engine::Text>();
        text.SetText(c.authored);
        // An empty key set here is the same as none: the label turns to the display's text, which
        // in the third case is empty too.
        object.AddComponent<UILocalize>().SetKey(c.key);
        Step();
        EXPECT_EQ(text.GetText(), c.expected);
        engine::DestroyImmediate(&object);
    }
    // The log is not cleared between the cases, so this covers all of them.
    EXPECT_TRUE(log.Entries().empty()) << "nothing of this is logged";
}

TEST_F(LocalizedLabelsTest, LabelsWithoutADisplayOrWithoutATableDoNothing) {
    // None of these labels has a display on its object, and the mesh label has no key either.
    // Neither the first frame nor the language change may fail on them.
    SceneObject& bare = SceneObject::Create("Bare");
    bare.AddComponent<UILocalize>().SetKey("hello");
    bare.AddComponent<RichTextUILocalize>().SetKey("hello");
    bare.AddComponent<MeshLocalize>();
    Step();
    Switch("Italian");

    // Without the table's template lookups find nothing and displays keep their texts.
    engine::DestroyImmediate(&Table().GetSceneObject());
    // Unloading and removing the file are both needed: a template still held in memory or still on
    // disk could be copied into a new table at the next lookup. Table() must not be called from
    // here on.
    engine::Resources::Current()->UnloadAll();
    std::filesystem::remove(content.Root() / "Prefabs/LocalizationSystem.prefab.json");
    SceneObject& object = SceneObject::Create("Label");
    auto& text = object.AddComponent<engine::Text>();
    text.SetText("hello");
    object.AddComponent<UILocalize>();
    Step();
    EXPECT_EQ(text.GetText(), "hello");
    // The label's lookup has asked for the table, found no template and left no half-made object
    // behind.
    EXPECT_FALSE(LocalizationSystem::IsInstanceCreated());
}

TEST_F(LocalizedLabelsTest, DestroyingALabelAfterTheTableDoesNotMakeANewTable) {
    SceneObject& object = SceneObject::Create("Label");
    object.AddComponent<engine::Text>().SetText("hello");
    object.AddComponent<UILocalize>();
    Step();
    // The label is still alive and was subscribed to the table destroyed here.
    engine::DestroyImmediate(&Table().GetSceneObject());
    // Checked first, because otherwise the last check could fail for a table that had never gone
    // away.
    ASSERT_FALSE(LocalizationSystem::IsInstanceCreated());
    // The label unsubscribes while it is destroyed. It must not ask for the instance on the way
    // without checking that there is one, since the template is still in the content and would be
    // copied.
    engine::DestroyImmediate(&object);
    EXPECT_FALSE(LocalizationSystem::IsInstanceCreated())
        << "the template is there, but teardown must not copy it";
}

TEST_F(LocalizedLabelsTest, UILocalizeDrivesTheTextInItsLabelField) {
    Table().SetLanguage("Italian");
    SceneObject& other = SceneObject::Create("Other");
    auto& shown = other.AddComponent<engine::Text>();
    // The two displays hold different keys, so the result shows both which text was read as the
    // key and which display was written.
    shown.SetText("hello");
    SceneObject& object = SceneObject::Create("Label");
    auto& own = object.AddComponent<engine::Text>();
    own.SetText("bye");
    auto* label = &object.AddComponent<UILocalize>();
    std::string error;
    // Fills the field the way authored content would; the lambda resolves any reference to the
    // other object. This has to come before Step, because the first frame takes the key from the
    // display.
    ASSERT_TRUE(testsupport::SetFields(*label, engine::Json{{"label", "#other"}}, error,
                                       [&](std::string_view) { return &other; }))
        << error;
    Step();
    EXPECT_EQ(shown.GetText(), "Ciao") << "the key comes from the display it drives";
    EXPECT_EQ(own.GetText(), "bye");
    EXPECT_EQ(label->Label(), &shown);
}

TEST_F(LocalizedLabelsTest, RichTextLabelIsAlwaysItsOwnAndForceLocalizationShowsANewKeyAtOnce) {
    Table().SetLanguage("Italian");
    SceneObject& other = SceneObject::Create("Other");
    auto& elsewhere = other.AddComponent<engine::RichTextLabel>();
    elsewhere.SetText("bye");
    SceneObject& object = SceneObject::Create("Label");
    auto& own = object.AddComponent<engine::RichTextLabel>();
    own.SetText("hello");
    auto& label = object.AddComponent<RichTextUILocalize>();
    std::string error;
    // The same field is filled as for UILocalize above, but this label type must ignore it and
    // stay with the display on its own object.
    ASSERT_TRUE(testsupport::SetFields(label, engine::Json{{"label", "#other"}}, error,
                                       [&](std::string_view) { return &other; }))
        << error;
    Step();
    EXPECT_EQ(own.GetText(), "Ciao");
    EXPECT_EQ(elsewhere.GetText(), "bye") << "the label field is not consulted";
    // SetKey only stores the key. The new text appears at the next refresh, which
    // ForceLocalization brings about at once without waiting for a language change.
    label.SetKey("bye");
    EXPECT_EQ(own.GetText(), "Ciao") << "a new key alone shows nothing yet";
    label.ForceLocalization();
    EXPECT_EQ(own.GetText(), "Arrivederci");
}

TEST_F(LocalizedLabelsTest, MeshLocalizeKeepsTheMeshItFound) {
    SceneObject& object = SceneObject::Create("Sign");
    auto& mesh = object.AddComponent<engine::TextMesh>();
    auto& label = object.AddComponent<MeshLocalize>();
    // The mesh is found on the label's own object already before the first frame.
    EXPECT_EQ(label.Label(), &mesh);
    // From here the reference mesh must not be used. The label must not return the destroyed mesh
    // either, but search the object again and find the one added next.
    engine::DestroyImmediate(&mesh);
    auto& second = object.AddComponent<engine::TextMesh>();
    EXPECT_EQ(label.Label(), &second) << "a destroyed mesh reads as absent, so it looks again";
}

TEST_F(LocalizedLabelsTest, FormattedLabelFillsPlaceholders) {
    struct Case {
        const char* name;
        std::string key;
        std::vector<std::string> args;
        std::string expected;
    };
    // With one argument for two placeholders, {0} is filled and {1} stays visible: "3 su {1}".
    // With no arguments both stay. Doubled braces are resolved after the same pattern: {{0}} vale
    // {0} with 7 becomes {0} vale 7, so the escaped part is not filled.
    const std::vector<Case> cases = {
        {"two arguments in their places", "count", {"3", "5"}, "3 su 5"},
        {"doubled braces are single braces", "braces", {"7"}, "{0} vale 7"},
        {"no arguments: the text as it stands", "count", {}, "{0} su {1}"},
        {"too few arguments keep the placeholder", "count", {"3"}, "3 su {1}"},
        {"an unknown key keeps the display", "nowhere", {"3"}, "authored"},
    };
    Table().SetLanguage("Italian");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneObject& object = SceneObject::Create("Label");
        auto& text = object.AddComponent<engine::Text>();
        text.SetText("authored");
        auto& label = object.AddComponent<UIFormattedLocalize>();
        label.SetKey(c.key);
        // The label has not started yet, so the arguments are only kept; the first frame then
        // looks up the text and fills it in one go.
        label.SetFormatArgs(c.args);
        EXPECT_EQ(text.GetText(), "authored") << "arguments set before the first frame wait for it";
        Step();
        EXPECT_EQ(text.GetText(), c.expected);
        engine::DestroyImmediate(&object);
    }
}

TEST_F(LocalizedLabelsTest, FormattedLabelShowsNewArgumentsAtOnceAndInEveryLanguage) {
    Table().SetLanguage("Italian");
    SceneObject& object = SceneObject::Create("Label");
    auto& text = object.AddComponent<engine::Text>();
    text.SetText("count");
    auto& label = object.AddComponent<UIFormattedLocalize>();
    // The label starts without arguments; setting them afterwards must refresh the display without
    // another frame.
    Step();
    label.SetFormatArgs({"1", "2"});
    EXPECT_EQ(text.GetText(), "1 su 2");
    // The arguments outlive the language change and are put into the English pattern.
    Switch("English");
    EXPECT_EQ(text.GetText(), "1 of 2");
    // The display has shown other texts since, but the key is still the one authored at the start.
    EXPECT_EQ(label.Key(), "count");
}

TEST_F(LocalizedLabelsTest, GetTextSizeMeasuresOneLineInTheMeshFont) {
    // No mesh gives a zero size instead of a failure.
    EXPECT_EQ(TextMeshUtilities::GetTextSize(nullptr), engine::Vector2(0, 0));
    auto& mesh = SceneObject::Create("Sign").AddComponent<engine::TextMesh>();
    mesh.SetCharacterSize(0.5f);
    mesh.SetFontSize(32);
    // The height of one line equals the character size, even when there is no text; only the width
    // depends on the characters.
    EXPECT_EQ(TextMeshUtilities::GetTextSize(&mesh), engine::Vector2(0, 0.5f)) << "empty text";
    const engine::Font* font = mesh.GetFont();
    ASSERT_NE(font, nullptr);
    engine::CharacterInfo a;
    engine::CharacterInfo b;
    // Advances are asked for at size 32, the mesh's own font size, because they depend on it.
    ASSERT_TRUE(font->GetCharacterInfo(U'A', a, 32));
    ASSERT_TRUE(font->GetCharacterInfo(U'w', b, 32));
    mesh.SetText("Aw");
    const engine::Vector2 size = TextMeshUtilities::GetTextSize(&mesh);
    // The width is the sum of the advances times the character size times 0.1. With advances of 20
    // and 24 that would be 44 * 0.5 * 0.1 = 2.2.
    EXPECT_FLOAT_EQ(size.x, static_cast<float>(a.advance + b.advance) * 0.5f * 0.1f);
    EXPECT_FLOAT_EQ(size.y, 0.5f);
    // The next check means something only if the font really lacks this character, so the test
    // stops here if it has it.
    ASSERT_FALSE(font->HasCharacter(U'\u4E2D'));
    mesh.SetText("A\u4E2Dw");
    EXPECT_FLOAT_EQ(TextMeshUtilities::GetTextSize(&mesh).x, size.x)
        << "a character the font lacks adds nothing";
    mesh.SetFontStyle(engine::FontStyle::Bold);
    mesh.SetText("Aw");
    // The factor 0.05 is the character size 0.5 times 0.1, as above; the advance now comes from
    // the bold style.
    EXPECT_FLOAT_EQ(TextMeshUtilities::GetTextSize(&mesh).x,
                    static_cast<float>(font->TextAdvance("Aw", 32, engine::FontStyle::Bold)) * 0.05f)
        << "measured in the mesh's style";
}

TEST_F(LocalizedLabelsTest, TextLabelCheckerIsMadeOnceFromItsTemplateAndPersists) {
    EXPECT_FALSE(TextLabelChecker::TextLabelCheckerCreated());
    // The fixture writes no template for the checker, so this first call has nothing to copy.
    TextLabelChecker::Initialize();
    EXPECT_FALSE(TextLabelChecker::TextLabelCheckerCreated()) << "no template: nothing, and no log";
    EXPECT_TRUE(log.Entries().empty());

    content.Write(
        "Prefabs/DefaultTextLabelChecker.prefab.json",
        R"({ "name": "DefaultTextLabelChecker", "components": [ { "type": "Corvane.Utilities.TextLabelChecker",
                       "acceptableFontSizes": [24, 32], "acceptableFontNames": ["DejaVu Sans"] } ] })");
    // The same call now succeeds, so the failed attempt before must not be remembered as final.
    TextLabelChecker::Initialize();
    ASSERT_TRUE(TextLabelChecker::TextLabelCheckerCreated());
    TextLabelChecker* checker = TextLabelChecker::SharedInstance();
    EXPECT_EQ(checker->GetSceneObject().Name(), "DefaultTextLabelChecker");
    EXPECT_EQ(checker->AcceptableFontSizes(), (std::vector<std::int32_t>{24, 32}));
    EXPECT_EQ(checker->AcceptableFontNames(), (std::vector<std::string>{"DejaVu Sans"}));
    EXPECT_TRUE(checker->GetSceneObject().IsPersistent());
    // Initialize may be called repeatedly: an existing checker is kept and no second copy is made.
    TextLabelChecker::Initialize();
    EXPECT_EQ(TextLabelChecker::SharedInstance(), checker) << "a second call keeps the instance";
}

TEST_F(LocalizedLabelsTest, TextLabelCheckerPlacedInASceneIsFoundAndKept) {
    SceneObject& placed = SceneObject::Create("DefaultTextLabelChecker");
    auto& checker = placed.AddComponent<TextLabelChecker>();
    // No template is written in this test, so the instance can only be the object already placed
    // in the world.
    TextLabelChecker::Initialize();
    EXPECT_EQ(TextLabelChecker::SharedInstance(), &checker);
    EXPECT_TRUE(placed.IsPersistent()) << "made persistent even though it was not copied from the template";
}

}  // namespace localizedlabelstest
