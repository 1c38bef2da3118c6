/*
 * Checks that a message naming a JSON file and a pointer gains the line and column of that
 * pointer, and that other messages come back unchanged.
 */
#include <gtest/gtest.h>

#include "engine/reflection/JsonLocation.h"

namespace {

TEST(JsonLocationTest, MessagesAboutAFileGetTheLineAndColumnOfTheirPointer) {
    const std::string text = "{\n  \"timeline\": [\n    { \"at\": 1 },\n    { \"at\": 2, \"key\": \"A\" }\n  ]\n}\n";
    struct Case {
        const char* message;
        const char* placed;
    };
    const std::vector<Case> cases = {
        {"s.json: /timeline/1", "s.json:4:5: /timeline/1"},
        {"s.json: /timeline/1/key: not a key", "s.json:4:16: /timeline/1/key: not a key"},
        {"s.json: /: a scenario is an object", "s.json: /: a scenario is an object"},  // the whole file
        {"other.json: /timeline/1: cause", "other.json: /timeline/1: cause"},          // another file
        {"s.json.bak: /timeline/1: cause", "s.json.bak: /timeline/1: cause"},
        {"s.json: cannot be opened", "s.json: cannot be opened"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::PlaceJsonPointer(c.message, "s.json", text), c.placed) << c.message;
    }
}

}  // namespace
