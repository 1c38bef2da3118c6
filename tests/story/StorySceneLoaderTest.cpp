/*
 * Runs a scene swap hidden by a fading cube one frame at a time and checks the cube's alpha, the
 * open scenes and the log. The fixture writes small scene documents into a temporary folder, adds
 * the resource and scene modules and opens Clearing. A test then opens a loader scene beside it,
 * asks for a swap and steps until the loader is gone. The loader lives in the scene that closes at
 * the end of the swap, so tests hold it in an engine::Ref and use its truth value as the end
 * signal.
 */
#include <gtest/gtest.h>

#include "engine/assets/ResourceStore.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scenes/SceneManager.h"
#include "story/SceneLoader.h"
#include "story/WorldFader3D.h"
#include "support/EngineFixture.h"
#include "support/TempContent.h"

using Corvane::Brambleton::SceneLoader;
using engine::Vector3;

namespace storysceneloadertest {

// Two places, each with its own camera, and the swap scene with the cube and the loader.
class StorySceneLoaderTest : public testsupport::EngineTest {
protected:
    StorySceneLoaderTest() {
        // Alpha 0 makes the cube start transparent, so black on screen later must come from the
        // fader.
        content.Write("Materials/Fade.asset.json",
                      R"({ "type": "Material", "shader": "Brambleton/Fade", "color": [0, 0, 0, 0] })");
        content.Write("Scenes/Clearing.scene.json", Place("Clearing", 0));
        content.Write("Scenes/Meadow.scene.json", Place("Meadow", 40));
        content.Write("Scenes/Swap.scene.json", R"({ "objects": [
          { "id": "cube", "name": "Cube", "components": [
              { "type": "MeshRenderer", "materials": [ "Materials/Fade" ] },
              { "type": "Corvane.Brambleton.WorldFader3D" },
              { "type": "Corvane.Brambleton.SceneLoader" } ] } ] })");
        content.Write("Scenes/SwapWithoutFader.scene.json", R"({ "objects": [
          { "id": "l", "name": "Loader", "components": [ { "type": "Corvane.Brambleton.SceneLoader" } ] } ] })");
        engine.AddModule<engine::ResourcesModule>(content.Root());
        scenes = &engine.AddModule<engine::SceneManager>();
        scenes->LoadScene("Clearing");
        Step();
    }
    // The camera's x tells the places apart: 0 in Clearing, 40 in Meadow.
    static std::string Place(const std::string& name, float x) {
        return R"({ "objects": [ { "id": "cam", "name": ")" + name +
               R"( Camera", "transform": { "position": [)" + std::to_string(x) +
               R"(, 1, 0] }, "components": [ { "type": "Camera", "tag": "MainCamera" } ] } ] })";
    }
    // Loads additively so the place already open stays open. Callers put the raw pointer into a
    // Ref before stepping further, because the swap destroys the loader.
    SceneLoader* OpenLoader(const char* scene = "Swap") {
        scenes->LoadScene(scene, engine::LoadSceneMode::Additive);
        Step();
        return engine::FindObjectOfType<SceneLoader>();
    }
    // Returns -1, outside the alpha range, when there is no renderer, as after the swap scene has
    // closed.
    float CubeAlpha() const {
        auto* renderer = engine::FindObjectOfType<engine::MeshRenderer>();
        return renderer != nullptr ? renderer->SharedMaterial()->Color().a : -1;
    }
    // Names come out in the order probed here, not in loading order, so a comparison with
    // {"Meadow"} also proves that the other three are closed.
    std::vector<std::string> Open() const {
        std::vector<std::string> names;
        for (const char* n : {"Clearing", "Meadow", "Swap", "SwapWithoutFader"}) {
            if (scenes->GetSceneByName(n) != nullptr) names.emplace_back(n);
        }
        return names;
    }

    testsupport::TempContent content;
    engine::SceneManager* scenes = nullptr;
};

TEST_F(StorySceneLoaderTest, SwapsBehindTheCubeInItsFiveStepsAndClosesItself) {
    engine::Ref<SceneLoader> loader = OpenLoader();
    ASSERT_TRUE(loader);
    loader->Load(*scenes->GetSceneByName("Clearing"), "Meadow");
    EXPECT_EQ(loader->IsLoadingScene(), "Meadow");
    // Record, frame by frame, what a viewer and a reader of the loader would see.
    struct Seen {
        float alpha;
        std::vector<std::string> open;
        bool loading;
        std::string active;
    };
    std::vector<Seen> frames;
    // The limit of 60 frames makes a loader that never closes fail the assertion below instead of
    // looping forever.
    for (int i = 0; i < 60 && loader; ++i) {
        Step();
        // The step may have destroyed the loader, hence the test before the call. That last entry
        // then has loading false and alpha -1.
        frames.push_back({CubeAlpha(), Open(), loader && loader->IsLoadingScene().has_value(),
                          scenes->GetActiveScene().Name()});
    }
    ASSERT_FALSE(loader) << "the loader closed with its scene";
    Step();
    EXPECT_EQ(Open(), std::vector<std::string>{"Meadow"}) << "exactly one place is left open";
    EXPECT_EQ(scenes->GetActiveScene().Name(), "Meadow");
    // Black before the old place goes; black until the new place is open and active.
    bool sawBlackWithNoPlace = false;
    for (const Seen& f : frames) {
        const bool clearing = std::find(f.open.begin(), f.open.end(), "Clearing") != f.open.end();
        const bool meadow = std::find(f.open.begin(), f.open.end(), "Meadow") != f.open.end();
        if (!clearing && !meadow) {
            EXPECT_FLOAT_EQ(f.alpha, 1.0f) << "the swap itself is never seen";
            sawBlackWithNoPlace = true;
        }
        if (clearing) {
            EXPECT_FALSE(meadow) << "the old place is gone before the new one loads";
        }
        if (!f.loading && meadow && f.alpha < 1.0f) {
            EXPECT_EQ(f.active, "Meadow");
        }
        // The lower bound leaves out the closing frame, whose alpha is -1.
        if (f.alpha < 1.0f && f.alpha > 0.0f && meadow) {
            EXPECT_FALSE(f.loading) << "cleared before fading back";
        }
    }
    EXPECT_TRUE(sawBlackWithNoPlace);
    // Guards the index below: with fewer than two entries the unsigned size() - 2 would wrap
    // around. The last entry was taken after the cube was gone, so the one before it holds the
    // final visible alpha.
    ASSERT_GE(frames.size(), 2u);
    EXPECT_FLOAT_EQ(frames[frames.size() - 2].alpha, 0.0f)
        << "transparent again before the loader's scene closes";
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0);
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning), 0);
}

TEST_F(StorySceneLoaderTest, TheCubeFollowsTheNewPlacesCamera) {
    engine::Ref<SceneLoader> loader = OpenLoader();
    engine::Ref<engine::SceneObject> cube = &loader->GetSceneObject();
    loader->Load("Meadow");  // the active scene: the clearing
    Vector3 atFadeBack;
    while (loader) {
        Step();
        // Zero means not recorded yet, so the position kept is that of the first frame in which
        // loading is over. Both cameras stand at height 1, so a cube that follows one is not at
        // Zero.
        if (loader && !loader->IsLoadingScene() && atFadeBack == Vector3::Zero) {
            atFadeBack = cube->GetTransform().Position();
        }
    }
    EXPECT_EQ(atFadeBack, Vector3(40, 1, 0));
}

TEST_F(StorySceneLoaderTest, ASecondSwapOrAMissingSceneIsRefusedAndNothingIsLeftHalfLoaded) {
    engine::Ref<SceneLoader> loader = OpenLoader();
    loader->Load("Nowhere");
    EXPECT_FALSE(loader->IsLoadingScene());
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "there is no scene 'Nowhere'"), 1);
    loader->Load("Meadow");
    // Three frames in, the first swap is still running, so the request for Clearing is refused and
    // Meadow stays the destination.
    Step(3);
    loader->Load("Clearing");
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "is under way"), 1);
    while (loader)
        Step();
    Step();
    EXPECT_EQ(Open(), std::vector<std::string>{"Meadow"});
}

TEST_F(StorySceneLoaderTest, WithoutAFaderTheSwapStillHappensAndSaysSo) {
    engine::Ref<SceneLoader> loader = OpenLoader("SwapWithoutFader");
    loader->Load("Meadow");
    // Ten frames are enough here because no fade has to be waited for.
    for (int i = 0; i < 10 && loader; ++i)
        Step();
    Step();
    EXPECT_EQ(Open(), std::vector<std::string>{"Meadow"});
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "has no WorldFader3D"), 1);
}

}  // namespace storysceneloadertest
