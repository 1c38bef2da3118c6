// The clap popup of the clap scene as the GPU renderer draws it, from the scene file's own panel
// and the committed art: stretching in, shown with the hands apart, and at the clap.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "clap/ClapPopup.h"
#include "engine/assets/ResourceStore.h"
#include "engine/core/SceneObject.h"
#include "engine/device/DeviceModule.h"
#include "engine/render/RenderModule.h"
#include "engine/ui/Image.h"
#include "engine/ui/PanelGroup.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"
#include "support/Golden.h"
#include "support/OffscreenDrawing.h"

using Corvane::Brambleton::ClapPopup;
using engine::SceneObject;
using testsupport::Pixels;

namespace clappopuppicture {

constexpr int kPanelWidth = 128;
constexpr int kHeight = 120;
constexpr int kPanels = 3;

// Named for the GPU test group, which runs without the leak check (see tests/CMakeLists.txt).
class GpuRendererClapPopup : public testsupport::EngineTest {
protected:
    GpuRendererClapPopup() {
        engine.AddModule<engine::ResourcesModule>(std::filesystem::path(BRAMBLETON_SOURCE_DIR) / "content");
        engine.AddModule<engine::DeviceModule>().SetScreenSize(kPanelWidth, kHeight);
        engine.AddModule<engine::RenderModule>();
    }

    void SetUp() override { ASSERT_TRUE(gpu.Ready()) << "no offscreen OpenGL: " << gpu.Failure(); }

    // The scene's popup, moved to face a camera 1.1 m away on a meadow-green background.
    ClapPopup& Build() {
        const engine::Json clapScene = engine::Json::parse(std::ifstream(
            std::filesystem::path(BRAMBLETON_SOURCE_DIR) / "content" / "Scenes" / "Wood04_Clap.scene.json"));
        const auto& objects = clapScene["objects"];
        auto it = std::find_if(objects.begin(), objects.end(),
                               [](const engine::Json& o) { return o["id"] == "clapPopup"; });
        EXPECT_NE(it, objects.end()) << "the clap scene has its popup";
        engine::Json popup = *it;
        popup["transform"]["position"] = {0, 0, 1.1};
        popup["transform"]["rotation"] = {0, 0, 0};
        for (engine::Json& component : popup["components"]) {
            if (component["type"] == "RectTransform") component["anchoredPosition"] = {0, 0};
        }
        engine::Json scene = engine::Json::parse(R"({ "objects": [
          { "name": "Camera", "components": [ { "type": "Camera", "tag": "MainCamera", "clearFlags": "SolidColor",
                                                "backgroundColor": [0.55, 0.75, 0.45, 1] } ] } ] })");
        scene["objects"].push_back(popup);
        std::string error;
        EXPECT_TRUE(testsupport::BuildSceneDocument(scene, error)) << error;
        return *SceneObject::Find("Clap Popup")->GetComponent<ClapPopup>();
    }

    void Draw(int panel) {
        testsupport::PastePanel(gpu.Draw(kPanelWidth, kHeight), kPanelWidth, kHeight, kPanels, panel, strip);
    }

    testsupport::OffscreenDrawing gpu;
    Pixels strip;
};

TEST_F(GpuRendererClapPopup, StretchingInShownAndAtTheClapMatchTheGolden) {
    ClapPopup& popup = Build();
    Step();
    popup.Show(true);
    Step(9);  // 0.15 s: tall and thin, still faint
    const engine::Vector3 stretch = SceneObject::Find("Popup Frame")->GetTransform().LocalScale();
    EXPECT_GT(stretch.y, 1.0f);
    EXPECT_LT(stretch.x, 0.5f);
    Draw(0);
    Step(40);
    EXPECT_EQ(SceneObject::Find("Clap Popup")->GetComponent<engine::PanelGroup>()->Alpha(), 1.0f);
    // The frames in the pictures are chosen, not caught in their cycle.
    popup.InstantShow(true);
    engine::Image& hands = *SceneObject::Find("Clap Hands")->GetComponent<engine::Image>();
    hands.SetSprite(engine::Resources::Load<engine::Sprite>("Art/Ui/ClapHands0"));
    Step();
    Draw(1);
    hands.SetSprite(engine::Resources::Load<engine::Sprite>("Art/Ui/ClapHands3"));
    Step();
    Draw(2);
    testsupport::ExpectGolden(std::filesystem::path(BRAMBLETON_SOURCE_DIR) / "tests" / "clap" / "golden",
                              "clap-popup", strip, kPanelWidth * kPanels, kHeight);
}

}  // namespace clappopuppicture
