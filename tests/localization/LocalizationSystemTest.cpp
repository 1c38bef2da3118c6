#include <gtest/gtest.h>

#include <optional>

#include "engine/assets/ResourceStore.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/World.h"
#include "localization/LocalizationSystem.h"
#include "support/EngineFixture.h"
#include "support/TempContent.h"

using Corvane::Utilities::Localization::LocalizationSystem;

namespace {

class LocalizationSystemTest : public testsupport::EngineTest {
protected:
    LocalizationSystemTest() { engine.AddModule<engine::ResourcesModule>(content.Root()); }

    // A table object configured as the template would configure it.
    LocalizationSystem& Table(const std::string& csv, const std::string& defaultLanguage = "English",
                              const std::string& cascading = "English") {
        content.Write("Localization/Table.csv", csv);
        content.Write("Prefabs/LocalizationSystem.prefab.json",
                      R"({ "name": "LocalizationSystem", "components": [ { "type": "Corvane.Utilities.Localization.LocalizationSystem",
                           "dictionaryFileName": "Localization/Table", "defaultLanguage": ")" +
                          defaultLanguage + R"(", "defaultCascadingLanguage": ")" + cascading + R"(" } ] })");
        LocalizationSystem* table = LocalizationSystem::Instance();
        EXPECT_NE(table, nullptr);
        return *table;
    }

    testsupport::TempContent content;
};

TEST_F(LocalizationSystemTest, LooksUpWithFallbacks) {
    struct Case {
        const char* name;
        std::string csv;
        std::string language;
        std::optional<std::string> expected;
    };
    const std::string header = "KEY,English,Italian\n";
    const std::vector<Case> cases = {
        {"in the language", header + "hello,Hello,Ciao\n", "Italian", "Ciao"},
        {"unknown language falls back", header + "hello,Hello,Ciao\n", "French", "Hello"},
        {"row without the language's cell", header + "hello,Hello,\n", "Italian", "Hello"},
        {"empty quoted cell", header + "hello,Hello,\"\"\n", "Italian", "Hello"},
        {"empty in every language gives an empty text, not nothing", header + "hello,,\n", "Italian", ""},
        {"later row wins", header + "hello,Hello,Ciao\nhello,Hi,Salve\n", "Italian", "Salve"},
        {"a key alone ends the table", header + "stop\nhello,Hello,Ciao\n", "Italian", std::nullopt},
        {"unknown key", header + "bye,Bye,Ciao\n", "Italian", std::nullopt},
        {"byte-order mark", "\xEF\xBB\xBF" + header + "hello,Hello,Ciao\n", "Italian", "Ciao"},
        {"empty language reads as the default", header + "hello,Hello,Ciao\n", "", "Hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Resources::Current()->UnloadAll();
        if (LocalizationSystem::IsInstanceCreated()) engine::DestroyImmediate(&LocalizationSystem::Instance()->GetSceneObject());
        LocalizationSystem& table = Table(c.csv);
        table.SetLanguage(c.language);
        const auto text = table.Get("hello");
        EXPECT_EQ(text ? std::optional<std::string>(*text) : std::nullopt, c.expected);
    }
}

TEST_F(LocalizationSystemTest, ChangingLanguageOrReloadingLooksUpInTheNewLanguage) {
    LocalizationSystem& table = Table("KEY,English,Italian,French\nhello,Hello,Ciao,\nbye,Bye,,Salut\n");
    const auto text = [&](const char* key) {
        const auto found = table.Get(key);
        return found ? std::string(*found) : std::string("(nothing)");
    };
    table.SetLanguage("Italian");
    EXPECT_EQ(text("hello") + " " + text("bye"), "Ciao Bye");
    table.SetLanguage("French");
    EXPECT_EQ(text("hello") + " " + text("bye"), "Hello Salut");
    table.SetCascadingLanguage("Italian");
    EXPECT_EQ(text("hello") + " " + text("bye"), "Ciao Salut");
    table.LoadDictionary();
    EXPECT_EQ(text("hello") + " " + text("bye"), "Ciao Salut") << "a reload keeps the languages";
}

TEST_F(LocalizationSystemTest, CopiedFromItsTemplateOncePersistentAndFoundAgain) {
    LocalizationSystem& table = Table("KEY,English,Italian\n");
    EXPECT_EQ(table.GetSceneObject().Name(), "LocalizationSystem");
    EXPECT_TRUE(table.GetSceneObject().IsPersistent());
    EXPECT_EQ(LocalizationSystem::Instance(), &table);
    EXPECT_EQ(table.KnownLanguages(), (std::vector<std::string>{"English", "Italian"}));
    EXPECT_EQ(table.IndexOfLanguage("Italian"), 1);
    EXPECT_EQ(table.IndexOfLanguage("italian"), -1) << "names compare exactly";
}

TEST_F(LocalizationSystemTest, LanguageChangedRunsOnEveryNotifyingSet) {
    LocalizationSystem& table = Table("KEY,English,Italian\n");
    int told = 0;
    table.LanguageChanged += [&] { ++told; };
    table.SetLanguageAndNotify("Italian");
    table.SetLanguageAndNotify("Italian");
    EXPECT_EQ(told, 2) << "also when the value did not change";
    table.SetLanguage("English");
    table.SetCascadingLanguage("Italian");
    EXPECT_EQ(told, 2);
    EXPECT_EQ(table.Language(), "English");
}

TEST_F(LocalizationSystemTest, MissingTableMeansNoLanguagesAndNoTexts) {
    content.Write("Prefabs/LocalizationSystem.prefab.json",
                  R"({ "name": "LocalizationSystem", "components": [ { "type": "Corvane.Utilities.Localization.LocalizationSystem",
                       "dictionaryFileName": "Localization/Nothing", "defaultLanguage": "English" } ] })");
    LocalizationSystem* table = LocalizationSystem::Instance();
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(table->Get("hello").has_value());
    EXPECT_TRUE(table->KnownLanguages().empty());
    EXPECT_EQ(table->IndexOfLanguage("English"), -1);
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning) + log.CountLevel(engine::LogLevel::Error), 0);
}

TEST_F(LocalizationSystemTest, HostileLanguageNamesCannotReachOutsideTheContent) {
    LocalizationSystem& table = Table("KEY,English\n");
    table.SetLanguage("../../etc/passwd");
    const std::string clip = "Audio/Intro_" + table.Language();
    EXPECT_EQ(engine::Resources::Load<engine::TextAsset>(clip), nullptr);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "is refused"), 1);
}

TEST_F(LocalizationSystemTest, FormatFillsNumberedPlaceholders) {
    LocalizationSystem& table = Table("KEY,English\nscore,\"{0} of {1} {{stars}} {2} {x} {10}\"\n");
    EXPECT_EQ(table.Format("score", {"3", "5", "", "", "", "", "", "", "", "", "ten"}),
              "3 of 5 {stars}  {x} ten");
    EXPECT_EQ(table.Format("missing", {"3"}), "");
}

}  // namespace
