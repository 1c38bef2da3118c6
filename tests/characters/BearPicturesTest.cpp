// The bear as the GPU renderer draws it, from its real prefab, materials and eye atlas: normal, collapsed and revived, and a close-up
// of an eye expression change. A broken grade property, iris offset or atlas offset changes the
// picture; and the picture must not depend on whether the eyes or the bear woke first.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "characters/Bear.h"
#include "characters/CharacterFixture.h"
#include "characters/EyesMovement.h"
#include "engine/assets/ResourceStore.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/device/DeviceModule.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderModule.h"
#include "support/Authoring.h"
#include "support/Golden.h"
#include "support/OffscreenDrawing.h"

using Corvane::Brambleton::Bear;
using Corvane::Brambleton::EyesMovement;
using engine::Material;
using engine::SceneObject;
using engine::Vector3;
using testsupport::Pixels;

namespace bearpictures {

constexpr int kPanelWidth = 96;
constexpr int kHeight = 128;

enum class WakeOrder { EyesFirst, BearFirst };

// Named for the GPU test group, which runs without the leak check (see tests/CMakeLists.txt).
class GpuRendererBearPictures : public testsupport::CharacterTest,
                                public ::testing::WithParamInterface<WakeOrder> {
protected:
    GpuRendererBearPictures() {
        engine.AddModule<engine::DeviceModule>().SetScreenSize(kPanelWidth, kHeight);
        engine.AddModule<engine::RenderModule>();
    }

    void SetUp() override { ASSERT_TRUE(gpu.Ready()) << "no offscreen OpenGL: " << gpu.Failure(); }

    // The bear's prefab in front of a camera, its components waking in `order` (the prefab
    // carries the eyes first), and no blink to catch in a picture.
    Bear& Build(WakeOrder order) {
        engine::Json bear = engine::Json::parse(std::ifstream(std::filesystem::path(BRAMBLETON_SOURCE_DIR) / "content" /
                                                              "Prefabs" / "Characters" / "Bear.prefab.json"));
        engine::Json& components = bear["components"];
        auto of = [&](const char* type) {
            return std::find_if(components.begin(), components.end(), [&](const engine::Json& c) { return c["type"] == type; });
        };
        auto eyes = of("Corvane.Brambleton.EyesMovement");
        auto body = of("Corvane.Brambleton.Bear");
        EXPECT_TRUE(eyes != components.end() && body != components.end() && eyes < body);
        (*eyes)["minTimeBetweenBlinks"] = 100;
        (*eyes)["maxTimeBetweenBlinks"] = 100;
        if (order == WakeOrder::BearFirst) std::iter_swap(eyes, body);
        bear["transform"] = {{"position", {0, 0, 1.45}}, {"rotation", {0, 180, 0}}};
        engine::Json scene = engine::Json::parse(R"({ "objects": [
          { "name": "Sun", "transform": { "rotation": [45, 35, 0] },
            "components": [ { "type": "Light", "kind": "Directional", "color": [1, 0.95, 0.85, 1] } ] },
          { "name": "Camera", "components": [ { "type": "Camera", "tag": "MainCamera", "clearFlags": "SolidColor",
                                                "backgroundColor": [0.75, 0.85, 0.95, 1] } ] } ] })");
        scene["objects"].push_back(bear);
        std::string error;
        EXPECT_TRUE(testsupport::BuildSceneDocument(scene, error)) << error;
        return *SceneObject::Find("Bear")->GetComponent<Bear>();
    }

    EyesMovement& Eyes() { return *SceneObject::Find("Bear")->GetComponent<EyesMovement>(); }

    // The whole figure, or its head filling the panel.
    void Frame(bool head) {
        engine::Transform& camera = SceneObject::Find("Camera")->GetTransform();
        camera.SetPosition(head ? Vector3(0, 0.98f, 0.8f) : Vector3(0, 0.62f, 0));
        camera.SetEulerAngles(Vector3(head ? 4.0f : 0.0f, 0, 0));
    }

    void Run(double seconds) { StepSixteenth(static_cast<int>(seconds / testsupport::kSixteenth)); }

    // Draws one panel into column `panel` of the strip.
    void Draw(int panel) {
        StepSixteenth();
        testsupport::PastePanel(gpu.Draw(kPanelWidth, kHeight), kPanelWidth, kHeight, kPanels, panel, strip);
    }

    // Every part of the figure draws the grade the bear holds, the head's body slot included.
    void ExpectGradedAllOver(const Bear& bear) {
        SceneObject& root = *SceneObject::Find("Bear");
        for (const char* part : {"Model/Body", "Model/Body/Head", "Model/Body/ArmL", "Model/LegR"}) {
            const engine::Transform* node = root.GetTransform().Find(part);
            ASSERT_NE(node, nullptr) << part;
            const Material* body =
                node->GetSceneObject().GetComponent<engine::MeshRenderer>()->SharedMaterialAt(0);
            ASSERT_NE(body, nullptr) << part;
            EXPECT_EQ(body->GetFloat(Bear::ShaderGradeValueName), bear.GradeValue()) << part;
        }
    }

    static constexpr int kPanels = 5;
    testsupport::OffscreenDrawing gpu;
    Pixels strip;
};

// Panels: normal, collapsed (grey all over, closed dark blue eyes), revived; the head looking
// ahead, then with the "Happy" expression's closed "^" eyes.
TEST_P(GpuRendererBearPictures, NormalCollapsedRevivedAndAnExpressionMatchTheGolden) {
    Bear& bear = Build(GetParam());
    Frame(false);
    Draw(0);
    bear.Collapse();
    Run(4);
    ExpectGradedAllOver(bear);
    EXPECT_EQ(bear.GradeValue(), -2.0f);
    Draw(1);
    bear.ComeBackToLife(0.5f);
    Run(4);
    ExpectGradedAllOver(bear);
    EXPECT_EQ(bear.GradeValue(), 6.0f);
    Draw(2);
    Frame(true);
    Draw(3);
    Eyes().SetExpression("Happy");
    Draw(4);
    testsupport::ExpectGolden(
        std::filesystem::path(BRAMBLETON_SOURCE_DIR) / "tests" / "characters" / "golden", "bear-states",
        strip, kPanelWidth * kPanels, kHeight);
}

INSTANTIATE_TEST_SUITE_P(GpuRendererBear, GpuRendererBearPictures,
                         ::testing::Values(WakeOrder::EyesFirst, WakeOrder::BearFirst),
                         [](const ::testing::TestParamInfo<WakeOrder>& order) {
                             return std::string(order.param == WakeOrder::EyesFirst ? "EyesFirst"
                                                                                    : "BearFirst");
                         });

}  // namespace bearpictures
