/*
 * Checks how alpha moves over time for two faders: a UI panel that passes through visible,
 * lingering, hiding and hidden states, and a black cube around the camera. Fades are started
 * between frames and then stepped at 1/60 s, so durations turn into frame counts, such as 18
 * frames for 0.3 s. Panel tests author their fields before the component wakes and read the alpha
 * from the panel group. Cube tests read it from a material that the fixture owns and shares with
 * the renderer.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/time/Time.h"
#include "engine/ui/PanelGroup.h"
#include "story/WorldFader3D.h"
#include "story/WorldFadingUi.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"

using Corvane::Brambleton::WorldFader3D;
using Corvane::Brambleton::WorldFadingUi;
using engine::SceneObject;
using engine::Vector3;
using State = WorldFadingUi::State;

namespace worldfaderstest {

// Adds a component and sets its fields inside a build scope, so that it does not wake with default
// values. The scope ends on return, and the caller must then call FinishBuild on the object to
// wake it. T must be a registered type, since the lookup result is dereferenced.
template <class T>
T& Authored(SceneObject& object, const engine::Json& fields) {
    engine::World::BuildScope scope(engine::World::Current());
    auto& component = *static_cast<T*>(object.AddComponent(*engine::TypeOfOrNull<T>()));
    std::string error;
    EXPECT_TRUE(testsupport::SetFields(component, fields, error)) << error;
    return component;
}

class WorldFadingUiTest : public testsupport::EngineTest {
protected:
    WorldFadingUi& Panel(const engine::Json& fields) {
        SceneObject& object = SceneObject::Create("Panel");
        group = &object.AddComponent<engine::PanelGroup>();
        WorldFadingUi& ui = Authored<WorldFadingUi>(object, fields);
        // Waking comes after the fields are set, which is how a panel authored with _startVisible
        // false is already hidden when this returns.
        engine::World::Current().FinishBuild(object);
        return ui;
    }
    // The alpha after each of `frames` frames.
    std::vector<float> Run(int frames) {
        std::vector<float> alphas;
        for (int i = 0; i < frames; ++i) {
            Step();
            alphas.push_back(group->Alpha());
        }
        return alphas;
    }
    engine::PanelGroup* group = nullptr;
};

TEST_F(WorldFadingUiTest, ShowFromHiddenRisesLinearlyOverTheTransitionTime) {
    WorldFadingUi& ui = Panel({{"_startVisible", false}, {"_transitionTimer", 0.5}});
    EXPECT_EQ(ui.CurrentState(), State::Hidden);
    EXPECT_FLOAT_EQ(group->Alpha(), 0.0f);
    ui.Show(false);
    // 0.5 s is 30 frames, and a[i] is the alpha after frame i + 1, so a[14] is 15/30 and a[29] is
    // the end of the fade. The 31st frame is a spare.
    const std::vector<float> a = Run(31);
    EXPECT_NEAR(a[14], 15.0f / 30, 1e-3) << "linear: 15 of 30 frames";
    EXPECT_FLOAT_EQ(a[29], 1.0f) << "the last step writes the target exactly";
    EXPECT_EQ(ui.CurrentState(), State::Visible);
}

TEST_F(WorldFadingUiTest, HideWithLingeringKeepsThePanelThenFades) {
    WorldFadingUi& ui = Panel({{"_lingerTimer", 1.0}, {"_transitionTimer", 0.3}});
    ui.Hide();  // a lingering time is set: lingers
    EXPECT_EQ(ui.CurrentState(), State::Lingering);
    // 60 frames of lingering, one before the fade starts to show, 18 for the 0.3 s fade and one
    // spare.
    const std::vector<float> a = Run(60 + 1 + 18 + 1);
    EXPECT_FLOAT_EQ(a[59], 1.0f) << "full for the lingering second";
    EXPECT_EQ(a[60], 1.0f) << "the fade begins on the frame after the lingering ends";
    EXPECT_LT(a[70], 1.0f);
    EXPECT_FLOAT_EQ(a.back(), 0.0f);
    EXPECT_EQ(ui.CurrentState(), State::Hidden);
}

TEST_F(WorldFadingUiTest, TransitionRulesFromEachState) {
    // Hide(false) with no lingering time, then Show after some frames of hiding.
    WorldFadingUi& ui = Panel({{"_transitionTimer", 1.0}});
    ui.Hide(false);
    // 30 of the 60 frames of a 1 s fade leave the alpha near 0.5.
    Run(30);
    EXPECT_NEAR(group->Alpha(), 0.5f, 0.02f);
    ui.Hide(false);  // ignored while hiding
    EXPECT_EQ(ui.CurrentState(), State::Hiding);
    ui.Show(false);  // turns back from the alpha reached, with the jump
    Step();
    // A linear frame of a 1 s fade would add only about 0.017. The expected 0.75 pins the jump
    // from 0.5.
    EXPECT_NEAR(group->Alpha(), 0.75f, 0.03f);
    Run(40);
    EXPECT_EQ(ui.CurrentState(), State::Visible);
    ui.Hide(false);
    Step();
    // Passing true shows the panel at once: state and alpha are final before another frame runs.
    ui.Show(true);
    EXPECT_EQ(ui.CurrentState(), State::Visible);
    EXPECT_FLOAT_EQ(group->Alpha(), 1.0f);
    EXPECT_EQ(ui.CalculateNextState(), State::Visible);
}

TEST_F(WorldFadingUiTest, IgnoringTimeScaleFadesWhileTheGameIsPausedAndFacesTheCamera) {
    SceneObject& cam = SceneObject::Create("Cam");
    cam.AddComponent<engine::Camera>().SetTag(engine::Camera::kMainCameraTag);
    cam.GetTransform().SetPosition(Vector3(0, 0, -5));
    WorldFadingUi& ui = Panel({{"_ignoreTimeScale", true}, {"_transitionTimer", 0.3}});
    ui.GetSceneObject().GetTransform().SetPosition(Vector3(3, 0, 0));
    // With the scale at 0 scaled time stands still, so the panel can reach Hidden only on unscaled
    // time. 20 frames cover the 18 of the fade.
    engine::Time::SetTimeScale(0);
    ui.Hide(false);
    Run(20);
    engine::Time::SetTimeScale(1);
    EXPECT_EQ(ui.CurrentState(), State::Hidden);
    const Vector3 forward = ui.GetSceneObject().GetTransform().Forward();
    // The offset (-3, 0, -5) normalizes to about (-0.51, 0, -0.86), so the panel's forward axis
    // points towards the camera.
    const Vector3 toCamera = (Vector3(0, 0, -5) - Vector3(3, 0, 0)).Normalized();
    EXPECT_NEAR(forward.x, toCamera.x, 1e-4);
    EXPECT_NEAR(forward.z, toCamera.z, 1e-4);
}

class WorldFader3DTest : public testsupport::EngineTest {
protected:
    WorldFader3DTest() {
        SceneObject& cam = SceneObject::Create("Cam");
        camera = &cam.AddComponent<engine::Camera>();
        camera->SetTag(engine::Camera::kMainCameraTag);
        camera->SetNearClipPlane(0.1f);
        cam.GetTransform().SetPosition(Vector3(1, 2, 3));
        material = engine::Material::Create(nullptr);
        // Opaque white lets a test see both the fade and the colour being forced to black.
        material->SetColor(engine::Color(1, 1, 1, 1));
    }
    WorldFader3D& Cube(bool withMaterial = true) {
        SceneObject& object = SceneObject::Create("Cube");
        auto& renderer = object.AddComponent<engine::MeshRenderer>();
        if (withMaterial) renderer.SetSharedMaterial(material.get());
        return object.AddComponent<WorldFader3D>();
    }
    float Alpha() const { return material->Color().a; }

    engine::Camera* camera = nullptr;
    std::unique_ptr<engine::Material> material;
};

TEST_F(WorldFader3DTest, SurroundsTheCameraAndFadesOverTheDistanceLeft) {
    WorldFader3D& cube = Cube();
    // The scale is already set when the component is added, while the position is checked after a
    // frame.
    EXPECT_NEAR(cube.GetSceneObject().GetTransform().LocalScale().x, 0.5657f, 1e-4);
    Step();
    EXPECT_EQ(cube.GetSceneObject().GetTransform().Position(), Vector3(1, 2, 3));
    bool done = false;
    cube.FadeToTransparent([&] { done = true; });  // from 1: the full 0.3 s
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    EXPECT_EQ(material->Color().r, 0.0f) << "always black";
    // Half of the 18 frames, so about half the alpha is left.
    Step(9);
    EXPECT_NEAR(Alpha(), 0.5f, 0.02f);
    Step(9);
    EXPECT_TRUE(done);
    EXPECT_FLOAT_EQ(Alpha(), 0.0f);
    done = false;
    cube.FadeToTransparent([&] { done = true; });  // already there: within the call
    EXPECT_TRUE(done);
    material->SetColor(engine::Color(0, 0, 0, 0.5f));
    cube.FadeToBlack(1.0f);  // half the way: half the time
    // From 0.5 to 1 at a full-range time of 1 s takes 0.5 s, or 30 frames, plus one spare.
    Step(31);
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
}

TEST_F(WorldFader3DTest, ANewFadeReplacesTheRunningOneWithoutItsCallbackAndInstantsCompleteInTheCall) {
    WorldFader3D& cube = Cube();
    bool first = false;
    cube.FadeToTransparent(1.0f, [&] { first = true; });
    Step(10);
    cube.InstantBlack();
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    // Longer than the 50 frames the replaced fade had left, so if it were still running it would
    // have called back and cleared the black by now.
    Step(90);
    EXPECT_FALSE(first);
    EXPECT_FLOAT_EQ(Alpha(), 1.0f);
    cube.InstantTransparent();
    EXPECT_FLOAT_EQ(Alpha(), 0.0f);
}

TEST_F(WorldFader3DTest, WithoutAMaterialEveryFadeLogsAndNeverCallsBack) {
    WorldFader3D& cube = Cube(false);
    bool called = false;
    const engine::RoutineHandle handle = cube.FadeToBlack([&] { called = true; });
    cube.InstantTransparent();
    // The refused fade leaves no routine running, so code that waits on the handle must not take
    // its end as proof of a completed fade.
    EXPECT_FALSE(handle.IsRunning());
    // 30 frames outlast the default 18-frame fade, so a late callback would show up.
    Step(30);
    EXPECT_FALSE(called);
    // One error for the timed fade and one for the instant change.
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "No material to fade"), 2);
}

}  // namespace worldfaderstest
