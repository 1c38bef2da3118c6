/*
 * Checks how a dotted member path, optionally led by an object path, is split into object, type
 * and member, and which texts are refused with an empty result.
 */
#include <gtest/gtest.h>

#include "engine/reflection/MemberPath.h"

namespace {

TEST(MemberPathTest, SplitsAtTheLastSlashAndTheLastDot) {
    struct Case {
        const char* text;
        // When true, the object part is required, not merely allowed: AudioSource.Play parses with
        // false and is refused with true.
        bool withObject;
        bool parses;
        const char* object;
        const char* type;
        const char* member;
    };
    // Object paths and type names may contain separators themselves, so only the last ones split:
    // Signpost/Label/Transform.position gives Signpost/Label, Transform and position.
    const std::vector<Case> cases = {
        {"Corvane.Brambleton.Storyteller.FadeToNextScene", false, true, "", "Corvane.Brambleton.Storyteller", "FadeToNextScene"},
        {"story/Corvane.Brambleton.Storyteller.thisIndex", true, true, "story", "Corvane.Brambleton.Storyteller", "thisIndex"},
        {"Signpost/Label/Transform.position", true, true, "Signpost/Label", "Transform", "position"},
        {"AudioSource.Play", false, true, "", "AudioSource", "Play"},
        {"Play", false, false, "", "", ""},
        {"AudioSource.", false, false, "", "", ""},
        {".Play", false, false, "", "", ""},
        {"AudioSource.Play", true, false, "", "", ""},        // no object
        {"/AudioSource.Play", true, false, "", "", ""},       // empty object
        {"a.b/AudioSource", true, false, "", "", ""},         // the dot is before the slash
    };
    for (const Case& c : cases) {
        const auto path = engine::ParseMemberPath(c.text, c.withObject);
        ASSERT_EQ(path.has_value(), c.parses) << c.text;
        // A refused text has no parts to compare, and the reads below need a path that holds a
        // value.
        if (!path) continue;
        EXPECT_EQ(path->object, c.object) << c.text;
        EXPECT_EQ(path->type, c.type) << c.text;
        EXPECT_EQ(path->member, c.member) << c.text;
    }
}

}  // namespace
