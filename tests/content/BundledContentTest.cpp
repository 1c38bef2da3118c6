/*
 * Loads the shipped content folder through the engine's own resource store and checks that the
 * names which the story, the clips and the shaders use really resolve. The fixture points the
 * store at the folder; the tests then take their work lists either from the language table or from
 * the files on disk, so assets added to a walked folder are covered without an edit here. Minimum
 * counts keep an empty list from passing unnoticed. Each test ends by requiring that no warning or
 * error was logged along the way.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/animation/AnimatorController.h"
#include "engine/assets/ResourceStore.h"
#include "engine/audio/AudioClip.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/scenes/ObjectTemplate.h"
#include "localization/LocalizationSystem.h"
#include "support/EngineFixture.h"

using Corvane::Utilities::Localization::LocalizationSystem;

namespace {

// The story that ships: its language table and its voice-over clips must agree.
class BundledContentTest : public testsupport::EngineTest {
protected:
    // Runs before each test body, so the store is in place when the first Load is made. The
    // content is read where it lies under the source directory the build passes in.
    BundledContentTest() {
        engine.AddModule<engine::ResourcesModule>(std::filesystem::path(BRAMBLETON_SOURCE_DIR) / "content");
    }
};

// Goes from the table to the clips and not back: a key without its clip fails, but a clip whose
// key was removed goes unnoticed.
TEST_F(BundledContentTest, EveryNarrationKeyHasItsTextsAndClipsInEveryLanguage) {
    LocalizationSystem* table = LocalizationSystem::Instance();
    ASSERT_NE(table, nullptr);
    const std::vector<std::string> languages = table->KnownLanguages();
    // Stops the test here when a column is missing, because indexes 0 and 1 are read next.
    ASSERT_GE(languages.size(), 2u);
    EXPECT_EQ(languages[0], "English");
    EXPECT_EQ(languages[1], "Italian");
    int narration = 0;
    for (const auto& [name, texts] : table->Dictionary()) {
        const std::string key(name);
        // Narration keys are an S, one character and an underscore, as in S1_INTRO. The length is
        // tested first so that key[2] exists. A two-digit scene would be skipped: in "S10_END" the
        // character at index 2 is '0'.
        if (key.size() < 3 || key[0] != 'S' || key[2] != '_') continue;
        ++narration;
        for (std::size_t i = 0; i < languages.size(); ++i) {
            SCOPED_TRACE(key + " " + languages[i]);
            // Texts are matched to languages by position, so the row must reach index i before it
            // is read: with i = 1 it needs at least two texts.
            ASSERT_GT(texts.size(), i);
            EXPECT_FALSE(texts[i].empty());
            // The clip's path is built from the key and the language, so S1_INTRO in Italian must
            // exist as Audio/S1_INTRO_Italian, spelled as the table spells the language.
            const auto* clip = engine::Resources::Load<engine::AudioClip>("Audio/" + key + "_" + languages[i]);
            ASSERT_NE(clip, nullptr);
            EXPECT_GT(clip->Length(), 0.5f);
        }
    }
    // Guards the filter above: if the keys were renamed so that none matched, the loop would check
    // nothing and still pass.
    EXPECT_GE(narration, 16);
    // Changes the current language only after the loop, which reads the columns directly and does
    // not depend on it. Get then answers in Italian, and has_value is asserted first because the
    // next line dereferences the result.
    table->SetLanguage("Italian");
    ASSERT_TRUE(table->Get("S1_INTRO").has_value());
    EXPECT_EQ(*table->Get("S1_INTRO"), "Buongiorno, Bosco di Brambleton!");
    // Catches loads that returned something usable but still complained.
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning) + log.CountLevel(engine::LogLevel::Error), 0);
}

// Every asset file below `folder` with `suffix`, as a resource path ("Materials/Bear/Body").
std::vector<std::string> AssetsIn(const std::string& folder, const std::string& suffix) {
    // Kept apart from the folder because the results are relative to the content root, not to the
    // folder walked.
    const std::filesystem::path content = std::filesystem::path(BRAMBLETON_SOURCE_DIR) / "content";
    std::vector<std::string> paths;
    // Descends into subfolders. The iterator throws when the folder does not exist, so a renamed
    // folder fails the test instead of giving an empty list.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(content / folder)) {
        // generic_string writes forward slashes on every platform, which is the form resource
        // paths have.
        const std::string file = entry.path().lexically_relative(content).generic_string();
        // The size is compared before the subtraction below, which is unsigned and would wrap for
        // a name shorter than the suffix.
        if (entry.is_regular_file() && file.size() > suffix.size() &&
            file.compare(file.size() - suffix.size(), suffix.size(), suffix) == 0) {
            // Cuts the whole suffix, not just the last extension: "Materials/Bear/Body.asset.json"
            // has 30 characters and the suffix 11, so the first 19 remain, "Materials/Bear/Body".
            paths.push_back(file.substr(0, file.size() - suffix.size()));
        }
    }
    // Directory iteration has no fixed order; sorting makes failures appear in the same order on
    // every machine.
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The cast's generated files load as the engine reads them, and hold the names the character
// code and the shaders rely on.
TEST_F(BundledContentTest, TheCastsMaterialsImagesSoundsClipsAndControllersLoad) {
    // Walks every material on disk, so a new one is held to the same rules as the rest.
    const std::vector<std::string> materials = AssetsIn("Materials", ".asset.json");
    EXPECT_GE(materials.size(), 30u);
    for (const std::string& path : materials) {
        SCOPED_TRACE(path);
        const auto* material = engine::Resources::Load<engine::Material>(path);
        ASSERT_NE(material, nullptr);
        // Asserted before the shader's name is read through the pointer.
        ASSERT_NE(material->GetShader(), nullptr);
        if (material->GetShader()->Name() == "Brambleton/Character" ||
            material->GetShader()->Name() == "Brambleton/MouthCameraAngleDependant") {
            // An exact comparison is fine here, since 6 has an exact float form.
            EXPECT_EQ(material->GetFloat("_GradeValue"), 6.0f);
        }
        // The cast, the scenery and the pictures sample their texture; gaze highlights, outlines,
        // the world fade, hue-turned UI images and the plain props draw in colours alone.
        const std::string& shader = material->GetShader()->Name();
        // Materials with a shader outside these four may lack a texture and still pass, so a new
        // shader that samples one has to be added to this condition.
        if (shader == "Brambleton/Character" || shader == "Brambleton/MouthCameraAngleDependant" ||
            shader == "Brambleton/Eyes" || shader == "Unlit/Texture") {
            EXPECT_NE(material->MainTexture(), nullptr);
        }
    }
    const auto* iris = engine::Resources::Load<engine::Material>("Materials/Bear/Iris");
    ASSERT_NE(iris, nullptr);
    EXPECT_EQ(iris->GetShader()->Name(), "Brambleton/Eyes");
    // -0.21 has no exact float form, hence the tolerance.
    EXPECT_NEAR(iris->MainTextureOffset().y, -0.21f, 1e-6f);
    const auto* tree = engine::Resources::Load<engine::Material>("Materials/Scenery/Tree");
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->HasProperty("_DetailColor"));
    EXPECT_NE(tree->GetTexture("_DetailMask"), nullptr);

    // The menu's art is drawn at the size it is shown at on the menu's 1280 x 720 canvas; the
    // cast's textures stay small.
    for (const std::string& path : AssetsIn("Art", ".png")) {
        SCOPED_TRACE(path);
        const auto* texture = engine::Resources::Load<engine::Texture2D>(path);
        ASSERT_NE(texture, nullptr);
        // rfind with position 0 can match only at the start, so this is a prefix test:
        // "Art/Menu/English/Title1" may be up to 1280 x 720, while a picture elsewhere under Art
        // is held to 512 x 512.
        const bool menu = path.rfind("Art/Menu/", 0) == 0;
        EXPECT_LE(texture->Width(), menu ? 1280 : 512);
        EXPECT_LE(texture->Height(), menu ? 720 : 512);
    }
    const std::vector<std::string> sounds = AssetsIn("Audio/Sfx", ".ogg");
    EXPECT_GE(sounds.size(), 9u);
    for (const std::string& path : sounds) {
        SCOPED_TRACE(path);
        const auto* clip = engine::Resources::Load<engine::AudioClip>(path);
        ASSERT_NE(clip, nullptr);
        // Effects must lie strictly between 0.05 and 3 seconds, which rules out both an empty file
        // and a long recording put in the wrong folder.
        EXPECT_GT(clip->Length(), 0.05f);
        EXPECT_LT(clip->Length(), 3.0f);
    }
    // No minimum is asked for here; the prefab test requires at least five clips for each
    // character.
    for (const std::string& path : AssetsIn("Animations", ".anim.json")) {
        SCOPED_TRACE(path);
        EXPECT_NE(engine::Resources::Load<engine::AnimationClip>(path), nullptr);
    }

    // The parameters the story and the character code set by name.
    struct Expected {
        const char* controller;
        const char* parameter;
        engine::AnimatorParameterType type;
    };
    // The type matters as much as the name, so each row gives both: a SceneIndex turned into a
    // Trigger would still be found by name but fails the comparison.
    const Expected expected[] = {
        {"Controllers/Bear", "StartScene01", engine::AnimatorParameterType::Trigger},
        {"Controllers/Bear", "SceneIndex", engine::AnimatorParameterType::Int},
        {"Controllers/Raccoon", "LeftClap", engine::AnimatorParameterType::Bool},
        {"Controllers/Raccoon", "StartClapLoop", engine::AnimatorParameterType::Trigger},
        {"Controllers/Fox", "SceneIndex", engine::AnimatorParameterType::Int},
        {"Controllers/Rabbit", "SceneIndex", engine::AnimatorParameterType::Int},
        {"Controllers/RedBird", "SceneIndex", engine::AnimatorParameterType::Int},
        {"Controllers/Skunk", "SceneIndex", engine::AnimatorParameterType::Int},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(std::string(e.controller) + " " + e.parameter);
        const auto* controller = engine::Resources::Load<engine::AnimatorController>(e.controller);
        ASSERT_NE(controller, nullptr);
        const int index = controller->FindParameter(e.parameter);
        // Must come before the cast below, where a negative index would turn into a huge one.
        ASSERT_GE(index, 0);
        EXPECT_EQ(controller->Parameters()[static_cast<std::size_t>(index)].type, e.type);
    }
    const auto* bear = engine::Resources::Load<engine::AnimatorController>("Controllers/Bear");
    ASSERT_NE(bear, nullptr);
    // Index 0 is a valid state, so the test is for at least 0.
    for (const char* state : {"StartScene01", "Collapse", "Collapsed", "Revival", "Walk", "Talk", "Celebrate"}) {
        EXPECT_GE(bear->FindState(0, state), 0) << state;
    }
    const auto* raccoon = engine::Resources::Load<engine::AnimatorController>("Controllers/Raccoon");
    ASSERT_NE(raccoon, nullptr);
    for (const char* state : {"StartClapLoop", "LeftClap", "RightClap"}) {
        EXPECT_GE(raccoon->FindState(0, state), 0) << state;
    }
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning) + log.CountLevel(engine::LogLevel::Error), 0);
}

// Each character's prefab holds what its clips move and the head renderer the character code
// drives: slots 0 body, 1 mouth (the bird: its beak), 2 eyes.
TEST_F(BundledContentTest, EveryCharacterPrefabHasTheNodesItsClipsMoveAndItsHeadSlots) {
    for (const char* name : {"Bear", "Fox", "Raccoon", "Rabbit", "RedBird", "Skunk"}) {
        SCOPED_TRACE(name);
        const auto* prefab = engine::Resources::Load<engine::ObjectTemplate>(std::string("Prefabs/Characters/") + name);
        ASSERT_NE(prefab, nullptr);
        // A live copy is needed because the curve paths are looked up on its transforms.
        engine::SceneObject* character = engine::Instantiate(*prefab);
        ASSERT_NE(character, nullptr);
        // Ties a prefab to its clips by folder name: Prefabs/Characters/Bear is checked against
        // all that lies below Animations/Bear.
        const std::vector<std::string> clips = AssetsIn(std::string("Animations/") + name, ".anim.json");
        EXPECT_GE(clips.size(), 5u);
        for (const std::string& path : clips) {
            const auto* clip = engine::Resources::Load<engine::AnimationClip>(path);
            ASSERT_NE(clip, nullptr);
            for (const engine::ClipCurve& curve : clip->Curves()) {
                // Curve paths start at the character's root, so a node renamed in the prefab but
                // not in its clips shows up here, with the clip and the path in the message.
                EXPECT_NE(character->GetTransform().Find(curve.path), nullptr) << path << ": " << curve.path;
            }
        }
        engine::Transform* head = character->GetTransform().Find("Model/Body/Head");
        ASSERT_NE(head, nullptr);
        EXPECT_NE(character->GetTransform().Find("Model/Body/Head/EyeTarget"), nullptr);
        const auto* renderer = head->GetSceneObject().GetComponent<engine::MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        const std::vector<engine::Material*> slots = renderer->SharedMaterials();
        // The count and then each pointer are asserted before the slots are indexed and their
        // shaders read.
        ASSERT_EQ(slots.size(), 3u);
        for (engine::Material* material : slots) ASSERT_NE(material, nullptr);
        EXPECT_EQ(slots[0]->GetShader()->Name(), "Brambleton/Character");
        EXPECT_EQ(slots[2]->GetShader()->Name(), "Brambleton/Eyes");
        // The bird's slot 1 is a beak, so its shader is left open. The std::string makes this a
        // comparison of text and not of pointers.
        if (std::string(name) != "RedBird") {
            EXPECT_EQ(slots[1]->GetShader()->Name(), "Brambleton/MouthCameraAngleDependant");
        }
    }
    for (const char* folder : {"Prefabs/Props", "Prefabs/Scenery"}) {
        for (const std::string& path : AssetsIn(folder, ".prefab.json")) {
            SCOPED_TRACE(path);
            const auto* prefab = engine::Resources::Load<engine::ObjectTemplate>(path);
            ASSERT_NE(prefab, nullptr);
            // Loading alone does not show that a template can be built, so each one is also
            // instantiated.
            EXPECT_NE(engine::Instantiate(*prefab), nullptr);
        }
    }
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning) + log.CountLevel(engine::LogLevel::Error), 0);
}

}  // namespace
