// Viewer files, the one reader `play`, `render` and `film` share: what a file sets, and a clear
// reason for every file it refuses, with the parameters left as they were.

#include "engine/render/gpu/ViewerParams.h"

#include <gtest/gtest.h>

#include "support/TempContent.h"

namespace {

// A key the file leaves out must keep its built-in value. The expected values come from a
// default-constructed object, so a changed default needs no change here.
TEST(ViewerParamsFile, AFileOverridesOnlyTheKeysItGives) {
    testsupport::TempContent folder;
    folder.Write("viewer.json", R"({ "eyeSeparation": 0.07, "k1": 0.2 })");
    engine::ViewerParams viewer;
    std::string error;
    ASSERT_TRUE(engine::ViewerParams::FromFile(folder.Root() / "viewer.json", viewer, error)) << error;
    EXPECT_FLOAT_EQ(viewer.eyeSeparation, 0.07f);
    EXPECT_FLOAT_EQ(viewer.k1, 0.2f);
    const engine::ViewerParams defaults;
    EXPECT_FLOAT_EQ(viewer.k2, defaults.k2);
    EXPECT_FLOAT_EQ(viewer.fieldOfView, defaults.fieldOfView);
    EXPECT_FLOAT_EQ(viewer.lensScale, defaults.lensScale);
}

TEST(ViewerParamsFile, BadFilesAreRefusedWithTheirReason) {
    const struct {
        const char* name;
        const char* text;  // null: no such file
        const char* reason;
    } cases[] = {
        {"missing", nullptr, "cannot be opened"},
        {"not JSON", "{ eyeSeparation: 1 ", "as JSON"},
        {"not an object", "[0.064]", "a JSON object"},
        {"unknown key", R"({ "eyeDistance": 0.064 })", "unknown viewer parameter 'eyeDistance'"},
        {"out of range", R"({ "eyeSeparation": 2 })", "'eyeSeparation' must be a number from"},
        {"not a number", R"({ "k1": "0.3" })", "'k1' must be a number"},
        {"good key before a bad one", R"({ "k2": 0.1, "lensScale": 0 })", "'lensScale' must be a number"},
    };
    // Each case gets a new folder, so the "missing" case cannot find a file left by another one.
    for (const auto& c : cases) {
        testsupport::TempContent folder;
        if (c.text != nullptr) folder.Write("viewer.json", c.text);
        engine::ViewerParams viewer;
        // A mark to show partial writes. The last case gives a valid k2 of 0.1 before its bad
        // lensScale, so a reader that stored values as it went would leave 0.1 here. Reading must
        // finish its checks before it touches the caller's object.
        viewer.k2 = 0.5f;
        std::string error;
        EXPECT_FALSE(engine::ViewerParams::FromFile(folder.Root() / "viewer.json", viewer, error)) << c.name;
        // The reason is matched as a part of the message, so the wording around it may change, but
        // the key and the kind of mistake must stay in it.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_NE(error.find("viewer.json"), std::string::npos) << c.name << ": the file is named in " << error;
        EXPECT_FLOAT_EQ(viewer.k2, 0.5f) << c.name << ": a refused file changes nothing";
    }
}

}  // namespace
