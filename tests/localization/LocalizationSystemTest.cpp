/*
 * Tests the table object that loads a language file and answers lookups in the current language.
 * Table writes the CSV file and a template naming it, then asks for the shared instance, which is
 * copied from that template on first use. A lookup tries the current language first and then falls
 * back to other columns; the tests change languages, reload, and feed in faulty files to see what
 * still loads and what is logged. As the instance is shared, a test that needs a second table must
 * destroy the first one before writing new files.
 */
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
    // The content member is built before this body runs, so its root folder exists when the module
    // is given it.
    LocalizationSystemTest() { engine.AddModule<engine::ResourcesModule>(content.Root()); }

    // A table object configured as the template would configure it.
    LocalizationSystem& Table(const std::string& csv, const std::string& defaultLanguage = "English",
                              const std::string& cascading = "English") {
        // Both files must be written before Instance() below, which reads the template when there
        // is no table object yet. If one exists already, Instance() returns it and the new files
        // are not taken up.
        content.Write("Localization/Table.csv", csv);
        content.Write("Prefabs/LocalizationSystem.prefab.json",
                      R"({ "name": "LocalizationSystem", "components": [ { "type": "Corvane.Utilities.Localization.LocalizationSystem",
                           "dictionaryFileName": "Localization/Table", "defaultLanguage": ")" +
                          defaultLanguage + R"(", "defaultCascadingLanguage": ")" + cascading + R"(" } ] })");
        LocalizationSystem* table = LocalizationSystem::Instance();
        // EXPECT, because a function that returns a value cannot use ASSERT; a null here is
        // reported before the dereference below.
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
    // In the row hello,Hello, the last comma adds no cell, so Italian is missing; with "" the cell
    // is there but empty. Both fall back to English. In hello,, the English text itself is empty,
    // and the result is an empty text, which is not the same as nothing.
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
        // Drops the resources loaded for the previous case, so that the files rewritten below are
        // read afresh.
        engine::Resources::Current()->UnloadAll();
        // IsInstanceCreated is asked first because Instance() would make a table just to have it
        // destroyed. With the old object gone, Table gets a new copy configured from the new
        // files.
        if (LocalizationSystem::IsInstanceCreated()) engine::DestroyImmediate(&LocalizationSystem::Instance()->GetSceneObject());
        LocalizationSystem& table = Table(c.csv);
        table.SetLanguage(c.language);
        const auto text = table.Get("hello");
        EXPECT_EQ(text ? std::optional<std::string>(*text) : std::nullopt, c.expected);
    }
}

TEST_F(LocalizationSystemTest, ChangingLanguageOrReloadingLooksUpInTheNewLanguage) {
    // hello has no French text, because its trailing comma adds no cell, and bye has an empty
    // Italian one. Each row thus needs the fallback in a different language.
    LocalizationSystem& table = Table("KEY,English,Italian,French\nhello,Hello,Ciao,\nbye,Bye,,Salut\n");
    // Turns a missing result into a visible word, so it cannot be mistaken for an empty text.
    const auto text = [&](const char* key) {
        const auto found = table.Get(key);
        return found ? std::string(*found) : std::string("(nothing)");
    };
    table.SetLanguage("Italian");
    EXPECT_EQ(text("hello") + " " + text("bye"), "Ciao Bye");
    table.SetLanguage("French");
    EXPECT_EQ(text("hello") + " " + text("bye"), "Hello Salut");
    // The language is still French: hello has no French text and now falls back to Italian, Ciao,
    // instead of English; bye has its own French text and does not change.
    table.SetCascadingLanguage("Italian");
    EXPECT_EQ(text("hello") + " " + text("bye"), "Ciao Salut");
    table.LoadDictionary();
    EXPECT_EQ(text("hello") + " " + text("bye"), "Ciao Salut") << "a reload keeps the languages";
}

TEST_F(LocalizationSystemTest, CopiedFromItsTemplateOncePersistentAndFoundAgain) {
    LocalizationSystem& table = Table("KEY,English,Italian\n");
    EXPECT_EQ(table.GetSceneObject().Name(), "LocalizationSystem");
    EXPECT_TRUE(table.GetSceneObject().IsPersistent());
    // A second call must return the same object and not copy the template again.
    EXPECT_EQ(LocalizationSystem::Instance(), &table);
    // The first header cell, KEY, is no language. Indexes count from the first language after it,
    // so Italian is 1.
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
    // These two setters change the value without running LanguageChanged, so the count stays at 2;
    // code that shows texts hears of a change only through SetLanguageAndNotify.
    table.SetLanguage("English");
    table.SetCascadingLanguage("Italian");
    EXPECT_EQ(told, 2);
    EXPECT_EQ(table.Language(), "English");
}

TEST_F(LocalizationSystemTest, MissingTableMeansNoLanguagesAndNoTexts) {
    // Written by hand because Table would also create the CSV file, and here the named file must
    // not exist.
    content.Write("Prefabs/LocalizationSystem.prefab.json",
                  R"({ "name": "LocalizationSystem", "components": [ { "type": "Corvane.Utilities.Localization.LocalizationSystem",
                       "dictionaryFileName": "Localization/Nothing", "defaultLanguage": "English" } ] })");
    LocalizationSystem* table = LocalizationSystem::Instance();
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(table->Get("hello").has_value());
    EXPECT_TRUE(table->KnownLanguages().empty());
    EXPECT_EQ(table->IndexOfLanguage("English"), -1);
    // A missing file is silent, unlike an empty one, which gets a warning in the test below.
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning) + log.CountLevel(engine::LogLevel::Error), 0);
}

// Files the rows cannot be read from as the author meant get one warning naming the file and the
// fault; what loads still follows the reading rules.
TEST_F(LocalizationSystemTest, FaultyTableFilesAreNamedInAWarning) {
    struct Case {
        const char* name;
        std::string csv;
        const char* warning;  // after "LocalizationSystem: the table Localization/Table "; null: none
        std::optional<std::string> hello;
    };
    const std::string header = "KEY,English,Italian\n";
    using namespace std::string_literals;
    const std::vector<Case> cases = {
        {"a sound table", header + "hello,Hello,Ciao\n", nullptr, "Ciao"},
        {"no bytes", "", "is empty (it holds no row)", std::nullopt},
        {"blank lines only", "\r\n\n\t\n", "is empty (it holds no row)", std::nullopt},
        {"a PNG file", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR"s, "is not a text file (a zero byte on line 3)",
         std::nullopt},
        {"a zero byte inside a text", header + "hello,Hel\0lo,Ciao\n"s,
         "is not a text file (a zero byte on line 2)", "Ciao"},
        {"UTF-16", "\xFF\xFEK\0E\0Y\0,\0"s, "is UTF-16 text; save it as UTF-8", std::nullopt},
        {"Latin-1", header + "hello,Hello,Ciao\nbye,Bye,Citt\xE0\n",
         "has bytes that are not UTF-8 (the first on line 3)", "Ciao"},
        {"an unterminated quote at the end", header + "hello,Hello,Ciao\r\nbye,\"Bye,\r\nCiao\r\n",
         "ends inside the quoted cell opened on line 3 (its closing quote is missing); the row from line 3 "
         "on is not "
         "loaded",
         "Ciao"},
        {"an unterminated quote in the header", "KEY,\"English,Italian\nhello,Hello,Ciao\n",
         "ends inside the quoted cell opened on line 1", std::nullopt},
        {"no language in the header", "KEY\nhello,Hello,Ciao\n", "names no language in its first row",
         std::nullopt},
        {"a key without texts", header + "stop\nhello,Hello,Ciao\n",
         "has a row without texts on line 2; it and the rows after it are not loaded", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Resources::Current()->UnloadAll();
        if (LocalizationSystem::IsInstanceCreated())
            engine::DestroyImmediate(&LocalizationSystem::Instance()->GetSceneObject());
        // Cleared after the old table is gone and before the new one loads, so the counts below
        // belong to this case alone.
        log.Clear();
        LocalizationSystem& table = Table(c.csv);
        table.SetLanguage("Italian");
        const auto text = table.Get("hello");
        EXPECT_EQ(text ? std::optional<std::string>(*text) : std::nullopt, c.hello);
        if (c.warning == nullptr) {
            EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning), 0);
        } else {
            // The expected text may be only the beginning of the message, as in the header case,
            // which leaves out the part about the missing closing quote.
            EXPECT_EQ(log.Count(engine::LogLevel::Warning,
                                std::string("LocalizationSystem: the table Localization/Table ") + c.warning),
                      1);
            EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning), 1) << "one fault, one warning per load";
        }
    }
}

TEST_F(LocalizationSystemTest, HostileLanguageNamesCannotReachOutsideTheContent) {
    LocalizationSystem& table = Table("KEY,English\n");
    // The path becomes Audio/Intro_../../etc/passwd, built from the current language as a caller
    // would build it. Load must return null and log one refusal.
    table.SetLanguage("../../etc/passwd");
    const std::string clip = "Audio/Intro_" + table.Language();
    EXPECT_EQ(engine::Resources::Load<engine::TextAsset>(clip), nullptr);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "is refused"), 1);
}

TEST_F(LocalizationSystemTest, FormatFillsNumberedPlaceholders) {
    LocalizationSystem& table = Table("KEY,English\nscore,\"{0} of {1} {{stars}} {2} {x} {10}\"\n");
    // The list has eleven arguments, so {10} is read as one number and takes "ten", not argument 1
    // followed by a zero. {2} takes an empty argument, which leaves two spaces side by side.
    // Doubled braces become single ones, and {x} is no number and stays.
    EXPECT_EQ(table.Format("score", {"3", "5", "", "", "", "", "", "", "", "", "ten"}),
              "3 of 5 {stars}  {x} ten");
    // A missing key gives an empty string here, where Get would give no value.
    EXPECT_EQ(table.Format("missing", {"3"}), "");
}

}  // namespace
