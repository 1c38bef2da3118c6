/*
 * Runs the fox, raccoon, bush and tree behaviours inside a live engine and checks what they leave
 * on materials, animators and transforms. Each test builds a small scene from JSON or a bundled
 * prefab, looks components up by object name, calls them directly and steps frames where their
 * per-frame work or routines must run. Building has to come first, because the lookups dereference
 * what they find. Timed behaviour is stepped in sixteenths of a second, which makes the expected
 * frame numbers exact.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "characters/Bush.h"
#include "characters/CharacterFixture.h"
#include "characters/DoubleMouthMaterialController.h"
#include "characters/Fox.h"
#include "characters/MouthExpressionFile.h"
#include "characters/Raccoon.h"
#include "characters/TreeBlink.h"
#include "engine/animation/AnimationModule.h"
#include "engine/animation/Animator.h"
#include "engine/assets/ResourceStore.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Shader.h"
#include "engine/time/Time.h"
#include "support/Authoring.h"

using Corvane::Brambleton::DoubleMouthMaterialController;
using Corvane::Brambleton::Fox;
using Corvane::Brambleton::MouthExpression;
using Corvane::Brambleton::MouthExpressionFile;
using Corvane::Brambleton::Raccoon;
using Corvane::Brambleton::TreeBlink;
using engine::Material;
using engine::SceneObject;

namespace casttest {

class CastTest : public testsupport::CharacterTest {
protected:
    CastTest() { engine.AddModule<engine::AnimationModule>(); }

    static void Build(const char* json) {
        std::string error;
        EXPECT_TRUE(testsupport::BuildSceneDocument(engine::Json::parse(json), error)) << error;
    }
    // Build must already have made the object with this component on it, since both pointers are
    // dereferenced directly.
    template <class T>
    static T& Find(const char* object) {
        return *SceneObject::Find(object)->GetComponent<T>();
    }
};

TEST_F(CastTest, TheFoxSwitchesItsTwoSidedMouthOnExactlyForTwoSidedExpressions) {
    // The entries pair expressions with materials of other names, Happy with MouthAstonished and
    // Astonished with MouthSad, so a match in slot 1 can come only from this file and not from the
    // MouthHappy the head starts with.
    auto file = std::make_unique<MouthExpressionFile>();
    file->mouthExpressions.resize(2);
    file->mouthExpressions[0].Expression = MouthExpression::Happy;
    file->mouthExpressions[0].Material = &Shared("Materials/Fox/MouthAstonished");
    file->mouthExpressions[0].IsBiMouth = true;
    file->mouthExpressions[1].Expression = MouthExpression::Astonished;
    file->mouthExpressions[1].Material = &Shared("Materials/Fox/MouthSad");
    engine::Resources::Current()->Add("Test/FoxMouths", std::move(file));
    Build(R"({ "objects": [ { "id": "fox", "name": "Fox", "components": [
        { "type": "Corvane.Brambleton.DoubleMouthMaterialController", "_forwardPlane": "#plane", "_renderer": "#head",
          "_forwardPointName": "_PlanePoint", "_forwardNormalName": "_PlaneNormal" },
        { "type": "Corvane.Brambleton.Fox", "_expressionFile": "Test/FoxMouths", "_doubleMouthController": "#fox",
          "_renderer": "#head" } ],
      "children": [ { "id": "head", "name": "Head", "components": [ { "type": "MeshRenderer",
          "materials": [ "Materials/Fox/Body", "Materials/Fox/MouthHappy", "Materials/Fox/Eyes" ] } ],
        "children": [ { "id": "plane", "name": "MouthPlane", "transform": { "position": [1, 2, 3] } } ] } ] } ] })");
    Fox& fox = Find<Fox>("Fox");
    auto& controller = Find<DoubleMouthMaterialController>("Fox");
    auto& head = Find<engine::MeshRenderer>("Head");
    fox.SetHappyMouth();
    EXPECT_TRUE(controller.Enabled());
    EXPECT_EQ(head.SharedMaterials()[1], &Shared("Materials/Fox/MouthAstonished"));
    EXPECT_NE(head.SharedMaterials()[0], &Shared("Materials/Fox/Body"))
        << "the other slots are the fox's own copies";
    Step();
    // Slot 1 holds the shared mouth material itself, so the controller's values can be read back
    // through Shared. The point has w = 1 and the direction w = 0; the fox and head have no
    // authored transform, so the plane's local (1, 2, 3) is also its world position.
    const engine::Vector4 point = Shared("Materials/Fox/MouthAstonished").GetVector("_PlanePoint");
    const engine::Vector4 normal = Shared("Materials/Fox/MouthAstonished").GetVector("_PlaneNormal");
    EXPECT_EQ(point, engine::Vector4(1, 2, 3, 1));
    EXPECT_EQ(normal, engine::Vector4(1, 0, 0, 0)) << "the plane's right axis";
    fox.SetAstonishedMouth();
    EXPECT_FALSE(controller.Enabled());
    fox.SetMouthExpression(MouthExpression::Sad);
    EXPECT_EQ(head.SharedMaterials()[1], nullptr) << "no entry: the slot is left empty";
    // A missing entry counts as one-sided, so the controller stays off.
    EXPECT_FALSE(controller.Enabled());
}

TEST_F(CastTest, TheRaccoonAlternatesItsPawsAndStartsClappingAfterTheDelay) {
    Build(R"({ "objects": [ { "name": "Raccoon", "components": [
        { "type": "Animator", "controller": "Controllers/Raccoon" }, { "type": "Corvane.Brambleton.Raccoon" } ] } ] })");
    Raccoon& raccoon = Find<Raccoon>("Raccoon");
    auto& animator = Find<engine::Animator>("Raccoon");
    EXPECT_FALSE(animator.GetBool("LeftClap"));
    raccoon.InvertClap();
    EXPECT_TRUE(animator.GetBool("LeftClap"));
    raccoon.InvertClap();
    EXPECT_FALSE(animator.GetBool("LeftClap"));
    StepSixteenth();
    // 0.5 s is eight sixteenths: after seven frames (0.4375 s) the state must not have begun, and
    // the eighth lands exactly on the delay.
    raccoon.StartClapLoopAfter(0.5f);
    StepSixteenth(7);
    EXPECT_FALSE(animator.GetCurrentAnimatorStateInfo(0).IsName("StartClapLoop"));
    StepSixteenth();
    EXPECT_TRUE(animator.GetCurrentAnimatorStateInfo(0).IsName("StartClapLoop")) << "half a second later";
    // Guards the agreement between the parameter names the raccoon sets and those in the bundled
    // controller.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "parameter"), 0);
}

TEST_F(CastTest, TheBushReturnsToItsCreationScaleExactly) {
    Build(R"({ "objects": [ { "name": "Bush", "transform": { "scale": [0.7, 1.3, 0.9] },
        "components": [ { "type": "Corvane.Brambleton.Bush", "newScale": [2, 2, 2] } ] } ] })");
    auto& bush = Find<Corvane::Brambleton::Bush>("Bush");
    // Read back from the transform before UpScale, so DownScale is held to the value the bush
    // really had. Undoing the growth by arithmetic could miss it by a rounding error, since 0.7,
    // 1.3 and 0.9 have no exact binary form.
    const engine::Vector3 made = bush.GetTransform().LocalScale();
    bush.UpScale();
    EXPECT_EQ(bush.GetTransform().LocalScale(), engine::Vector3(2, 2, 2));
    bush.DownScale();
    EXPECT_EQ(bush.GetTransform().LocalScale(), made);
}

TEST_F(CastTest, ALoopingTreePeaksEveryTwoSecondsAndComesToRestWhenStopped) {
    Build(R"({ "objects": [ { "id": "tree", "name": "Tree", "components": [
        { "type": "MeshRenderer", "materials": [ "Materials/Scenery/Tree" ] }, { "type": "AudioSource" },
        { "type": "Tests.Recorder" },
        { "type": "Corvane.Brambleton.TreeBlink", "blinkOnce": false,
          "onBlinkComplete": [ { "call": "#tree/Tests.Recorder.Ping" } ] } ] } ] })");
    auto& tree = Find<TreeBlink>("Tree");
    auto& recorder = Find<testsupport::Recorder>("Tree");
    // The first pulse step runs inside StartBlinking, ahead of the next frame, so one
    // sixteenth-second frame is run beforehand to give it a known frame length.
    StepSixteenth();
    tree.StartBlinking();
    std::vector<int> peaks;
    // onBlinkComplete pings at the peak, so a change in the count marks its frame. Ninety frames
    // take in three peaks; a fourth would come at 79 + 32 = 111.
    for (int frame = 1; frame <= 90; ++frame) {
        const int before = recorder.pings;
        StepSixteenth();
        if (recorder.pings != before) peaks.push_back(frame);
    }
    // The first step runs in the call; the peak comes with the 16th step, 1 s on, then every 32 steps.
    EXPECT_EQ(peaks, (std::vector<int>{15, 47, 79}));
    tree.StartBlinking();
    EXPECT_EQ(recorder.pings, 3) << "ignored while pulsing";
    tree.StopBlinking();
    // The stop comes at frame 90, eleven frames past a peak, and the colour must be back at white
    // one frame later.
    StepSixteenth();
    EXPECT_EQ(tree.Material()->GetColor(TreeBlink::DetailColorShaderName), engine::Color(1, 1, 1, 1));
    EXPECT_NE(tree.Material(), &Shared("Materials/Scenery/Tree")) << "the tree's own copy";
}

TEST_F(CastTest, AOnceTreeRisesOnceAndStaysNearThePeak) {
    Build(R"({ "objects": [ { "name": "Tree", "components": [
        { "type": "MeshRenderer", "materials": [ "Materials/Scenery/Tree" ] }, { "type": "AudioSource" },
        { "type": "Corvane.Brambleton.TreeBlink", "blinkColor": [0, 0, 0, 1] } ] } ] })");
    auto& tree = Find<TreeBlink>("Tree");
    StepSixteenth();
    tree.StartBlinking();
    // Forty frames go far beyond the sixteen steps of the rise, so a tree that looped or fell back
    // would show another colour. blinkOnce is not authored here, so its default is covered too.
    StepSixteenth(40);
    EXPECT_FALSE(tree.IsBlinking());
    // Fading from white to black gives 1 - t in each colour channel. The last colour written has t
    // = 15/16, so 0.0625 remains and not 0: the pulse ends at the peak without writing the peak's
    // own colour.
    const float last = 1 - 15.0f / 16;  // the last step before the peak
    EXPECT_EQ(tree.Material()->GetColor(TreeBlink::DetailColorShaderName),
              engine::Color(last, last, last, 1));
}

// The tree's mesh is a node of its model's copy; the prefab names it for TreeBlink, whose
// pulse must reach what that node draws.
TEST_F(CastTest, TheBundledTreePulsesTheMeshInsideItsModel) {
    Build(R"({ "objects": [ { "template": "Prefabs/Scenery/Tree" } ] })");
    auto& tree = Find<TreeBlink>("Tree");
    const engine::Transform* mesh = SceneObject::Find("Tree")->GetTransform().Find("Model/Tree");
    ASSERT_NE(mesh, nullptr);
    const auto& renderer = *mesh->GetSceneObject().GetComponent<engine::MeshRenderer>();
    ASSERT_NE(tree.Material(), nullptr);
    EXPECT_EQ(renderer.SharedMaterialAt(0), tree.Material()) << "the mesh draws the tree's own copy";
    StepSixteenth();
    tree.StartBlinking();
    // Half a second is about the middle of the rise, where the colour has left white. The prefab
    // brings its own blink colour, so only a difference from white is asked for.
    StepSixteenth(8);
    EXPECT_NE(renderer.SharedMaterialAt(0)->GetColor(TreeBlink::DetailColorShaderName), engine::Color(1, 1, 1, 1));
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning), 0);
}

}  // namespace casttest
