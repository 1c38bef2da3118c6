/*
 * Tests LanguageTable, which maps a key to a list of texts, one per language column, and can pick
 * one text by an order of three preferred columns. Small hand-made tables pin down replacing,
 * exact matching and the fallback order. A random run then fills a table and a std::map side by
 * side and compares them by lookup, by preferred text and by walking the table. Stored rows must
 * follow both a change of the preferred columns and a new Assign under the same key.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "localization/LanguageTable.h"

using Corvane::Utilities::Localization::LanguageTable;

namespace {

// Copies the texts into owned strings, so they can be compared with a plain vector and kept after
// the table changes.
std::vector<std::string> Strings(const LanguageTable::Texts& texts) {
    std::vector<std::string> out;
    for (std::size_t j = 0; j < texts.size(); ++j)
        out.emplace_back(texts[j]);
    return out;
}

// The views point into texts, which lives until the call returns. A failed ASSERT leaves only this
// helper; the calling test goes on.
void Assign(LanguageTable& table, std::string_view key, const std::vector<std::string>& texts) {
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    ASSERT_TRUE(table.Assign(key, views));
}

TEST(LanguageTable, FindsEachKeyWithItsTextsAndALaterAssignReplaces) {
    LanguageTable table;
    EXPECT_FALSE(table.Find("hello").has_value()) << "an empty table finds nothing";
    Assign(table, "hello", {"Hello", "Ciao"});
    Assign(table, "", {"", "empty key"});
    Assign(table, "hell", {"prefix"});
    Assign(table, "nothing", {});
    Assign(table, "hello", {"Hi", "", "Salve"});
    // Five assigns but four keys: the second "hello" replaces the first one's texts, even though
    // the new list is longer. The empty string is a key like the others.
    EXPECT_EQ(table.size(), 4u);
    ASSERT_TRUE(table.Find("hello").has_value());
    EXPECT_EQ(Strings(*table.Find("hello")), (std::vector<std::string>{"Hi", "", "Salve"}));
    EXPECT_EQ(Strings(*table.Find("")), (std::vector<std::string>{"", "empty key"}));
    EXPECT_EQ(Strings(*table.Find("hell")), std::vector<std::string>{"prefix"});
    // A key stored without texts is still found; it differs from a missing key, which gives no
    // value at all.
    EXPECT_TRUE(table.Find("nothing").has_value());
    EXPECT_TRUE(table.Find("nothing")->empty());
    // These differ from a stored key by case, by a trailing space, by being a shorter prefix and
    // by the last byte alone.
    for (const char* missing : {"Hello", "hello ", "hel", "hellp"})
        EXPECT_FALSE(table.Contains(missing)) << missing;
}

TEST(LanguageTable, PreferredTextFallsBackOverColumnsAndFollowsTheirChange) {
    LanguageTable table;
    Assign(table, "full", {"en", "it", "fr"});
    Assign(table, "no italian", {"en", "", "fr"});
    Assign(table, "english only", {"en"});
    Assign(table, "all empty", {"", ""});
    Assign(table, "none", {});
    Assign(table, "a key longer than fifteen bytes", {"long en", "long it"});
    struct Case {
        std::array<int, 3> columns;
        const char* key;
        std::optional<std::string> expected;
    };
    // The first two columns count only when the row has a text there that is not empty; the last
    // one counts whenever the row has it, even empty. So "all empty" with 1, 0, 0 gives an empty
    // text, but with 1, 0, 5 nothing, as column 5 does not exist. A column of -1 is passed over.
    const std::vector<Case> cases = {
        {{1, 0, 0}, "full", "it"},
        {{1, 0, 0}, "no italian", "en"},
        {{1, 2, 0}, "no italian", "fr"},
        {{1, 0, 0}, "english only", "en"},
        {{1, -1, 2}, "english only", std::nullopt},
        {{1, 0, 0}, "all empty", ""},
        {{1, 0, 5}, "all empty", std::nullopt},
        {{1, 0, 0}, "none", std::nullopt},
        {{1, 0, 0}, "a key longer than fifteen bytes", "long it"},
        {{-1, -1, -1}, "full", std::nullopt},
        {{1, 0, 0}, "unknown", std::nullopt},
    };
    for (const Case& c : cases) {
        // The inner parentheses make a std::string first; without them two char pointers would be
        // added, which does not compile.
        SCOPED_TRACE(c.key + (" " + testing::PrintToString(c.columns)));
        table.SetPreferredColumns(c.columns[0], c.columns[1], c.columns[2]);
        const auto text = table.FindPreferred(c.key);
        EXPECT_EQ(text ? std::optional<std::string>(*text) : std::nullopt, c.expected);
    }
    table.SetPreferredColumns(1, 0, 0);
    // Italian is now empty, so column 1 is skipped and column 0 gives "en". A choice remembered
    // from the earlier assign would still say "it".
    Assign(table, "full", {"en", "", "fr"});
    ASSERT_TRUE(table.FindPreferred("full").has_value());
    EXPECT_EQ(*table.FindPreferred("full"), "en") << "a key stored again picks its new texts";
}

// Keys of every short length and any bytes, most of them assigned more than once, with no room
// reserved: the index and both stores grow while filling, and every key keeps its last texts.
TEST(LanguageTable, ManyKeysThroughGrowthAgainstAMap) {
    std::mt19937 rng(3);
    std::vector<std::string> keys(2500);
    for (std::string& key : keys) {
        // Lengths 0 to 19, so some of the 2500 keys are certain to be equal or empty, and 6000
        // random picks may miss others. Sizes are therefore compared with the map, not with 2500.
        key.resize(rng() % 20);
        for (char& c : key)
            c = static_cast<char>(rng() % 256);
    }
    LanguageTable table;
    std::map<std::string, std::vector<std::string>> expected;
    for (int i = 0; i < 6000; ++i) {
        const std::string& key = keys[rng() % keys.size()];
        // 0 to 3 texts of 0 to 29 letters, so missing columns and empty texts both occur often.
        std::vector<std::string> texts(rng() % 4);
        for (std::string& text : texts)
            text = std::string(rng() % 30, static_cast<char>('a' + rng() % 26));
        Assign(table, key, texts);
        expected[key] = texts;
    }
    EXPECT_EQ(table.size(), expected.size());
    table.SetPreferredColumns(2, 0, 1);
    for (const auto& [key, texts] : expected) {
        const auto found = table.Find(key);
        ASSERT_TRUE(found.has_value()) << key;
        EXPECT_EQ(Strings(*found), texts) << key;
        const auto preferred = table.FindPreferred(key);
        std::optional<std::string> expectedText;  // column 2, else column 0 when not empty, else column 1
        // Works out the rule anew from the plain lists. For the texts "" and "x", column 2 is
        // missing and column 0 empty, so column 1 gives "x"; for a single empty text nothing is
        // left.
        if (texts.size() > 2 && !texts[2].empty()) {
            expectedText = texts[2];
        } else if (!texts.empty() && !texts[0].empty()) {
            expectedText = texts[0];
        } else if (texts.size() > 1) {
            expectedText = texts[1];
        }
        EXPECT_EQ(preferred ? std::optional<std::string>(*preferred) : std::nullopt, expectedText) << key;
    }
    // A failed emplace shows a key visited twice, and the comparison with expected shows one that
    // was skipped or has wrong texts.
    std::map<std::string, std::vector<std::string>> walked;
    for (const auto& [key, texts] : table)
        EXPECT_TRUE(walked.emplace(std::string(key), Strings(texts)).second) << "visited twice: " << key;
    EXPECT_EQ(walked, expected);
}

}  // namespace
