/*
 * Checks parsing and previewing of JSON under extreme input, such as nesting around the 256-level
 * limit, a very long string or key, and values with 100000 elements or levels. A refused parse
 * returns false and explains itself through the error string, with a shortened path, while a
 * preview cuts its text at a length limit. The inputs are built in memory by repeating characters
 * or wrapping values.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "engine/reflection/Json.h"
#include "support/DeepJson.h"

using testing::HasSubstr;

namespace {

// A depth of 2 gives [[]], so the path to the innermost list, /0, has one index fewer than the
// depth.
std::string NestedLists(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

using testsupport::DeepObjectsWithALaterKey;

TEST(JsonTest, NestingIsRefusedBeyondTheLimitWithThePathOfTheDeepValue) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;  // empty: accepted
    };
    // An object, a list and another object already surround the 300 lists, so the expected path
    // opens with /objects/0/children. Long paths keep eight leading and four trailing parts around
    // the dots.
    const std::string deepKeys = R"({"objects":[{"children":)" + NestedLists(300) + "}]}";
    const std::vector<Case> cases = {
        {"lists at the limit", NestedLists(engine::kMaxJsonDepth), ""},
        {"objects at the limit", DeepObjectsWithALaterKey(engine::kMaxJsonDepth), ""},
        {"one list too deep", NestedLists(engine::kMaxJsonDepth + 1),
         "/0/0/0/0/0/0/0/0/.../0/0/0/0: lists and objects nest deeper than 256 levels"},
        {"very deep lists", NestedLists(200000), "nest deeper than 256 levels"},
        {"very deep objects followed by a key", DeepObjectsWithALaterKey(100000),
         "/a/a/a/a/a/a/a/a/.../a/a/a/a: lists and objects nest deeper"},
        {"path through keys and indices", deepKeys, "/objects/0/children/0/0/0/0/0/.../0/0/0/0: lists and objects"},
        {"second element of a list", "[1," + NestedLists(300) + "]", "/1/0/0/0/0/0/0/0/.../0/0/0/0: "},
        {"syntax error", R"({ "a": )", "/: JSON syntax error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Json document;
        std::string error;
        const bool parsed = engine::ParseJson(c.text, document, error);
        EXPECT_EQ(parsed, std::string(c.message).empty()) << error;
        if (!parsed) {
            EXPECT_THAT(error, HasSubstr(c.message));
        }
    }
}

TEST(JsonTest, MessagesStayShortWhateverTheInput) {
    engine::Json document;
    std::string error;
    // 1u << 20 is 1048576 characters, so an error that quoted the unfinished string whole would
    // break the 400-byte bound below.
    const std::string unterminated = R"({ "a": ")" + std::string(1u << 20, 'x');
    EXPECT_FALSE(engine::ParseJson(unterminated, document, error));
    EXPECT_THAT(error, HasSubstr("/: JSON syntax error"));
    EXPECT_LT(error.size(), 400u);

    // Dropping the middle parts of the path is not enough here: a single part is 5000 bytes long
    // and has to be cut as well.
    const std::string longKey = "{\"" + std::string(5000, 'k') + "\":" + NestedLists(300) + "}";
    EXPECT_FALSE(engine::ParseJson(longKey, document, error));
    EXPECT_LT(error.size(), 400u) << error;
}

TEST(JsonTest, PreviewsAreCutShortAndNeverWalkAWholeDeepValue) {
    EXPECT_EQ(engine::JsonPreview(engine::Json::parse(R"({"a":[1,2.5,"x"],"b":null})")), R"({"a":[1,2.5,"x"],"b":null})");

    engine::Json wide = engine::Json::array();
    for (int i = 0; i < 100000; ++i) wide.push_back(i);
    const std::string widePreview = engine::JsonPreview(wide, 40);
    EXPECT_EQ(widePreview.substr(0, 10), "[0,1,2,3,4");
    EXPECT_EQ(widePreview.substr(widePreview.size() - 3), "...");
    // The limit covers the text before the dots, so 40 plus 3 gives 43.
    EXPECT_LE(widePreview.size(), 43u);

    // Built in code, so no parser limited it; the preview must still not recurse through it.
    engine::Json deep = engine::Json::array();
    // Moving passes the nest built so far into its new outer list instead of copying it in each
    // round.
    for (int i = 0; i < 100000; ++i) deep = engine::Json::array({std::move(deep)});
    EXPECT_EQ(engine::JsonPreview(deep, 20), std::string(20, '[') + "...");

    const std::string text = "\xC3\xA9t\xC3\xA9" + std::string(200, 'e');  // "été...": no cut inside a character
    const std::string cut = engine::JsonPreview(engine::Json(text), 4);
    // The part kept is four bytes long: one for the quote, two for the accented letter and one for
    // t.
    EXPECT_EQ(cut, "\"\xC3\xA9t...");
}

}  // namespace
