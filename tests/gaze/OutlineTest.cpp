/*
 * Checks the outline copies that LookTriggeredOutline makes of an object's renderers, and how they
 * fade in while the object is looked at. The fixture writes the material asset, builds a small
 * hierarchy with an inactive branch, and leaves the component itself to Outline, so each test can
 * choose the authored fields. The first Step creates the copies; after that OnLookingAt and
 * OnStoppedLooking are called directly, with no pointer involved. Copies are inspected through
 * OutlineCopies, while the Recorder on the body counts the events fired.
 */
#include <gtest/gtest.h>

#include "engine/assets/ResourceStore.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "gaze/LookTriggeredOutline.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"
#include "support/TempContent.h"

using Corvane::Brambleton::LookableObject;
using Corvane::Brambleton::LookTriggeredOutline;
using engine::SceneObject;

namespace outlinetest {

const engine::Json kPing = engine::Json::parse(R"([ { "EventToFire": [ { "call": "#self/Tests.Recorder.Ping" } ] } ])");

// A bird: a body with a collider and a recorder, two wings that draw, and a tail under an
// inactive branch.
class OutlineTest : public testsupport::EngineTest {
protected:
    OutlineTest() {
        // Written before the resources module is added for this folder; the outline later refers
        // to the file as "Materials/Outline", without the ending.
        content.Write("Materials/Outline.asset.json",
                      R"({ "type": "Material", "shader": "Brambleton/Outline", "color": [1, 1, 1, 1] })");
        engine.AddModule<engine::ResourcesModule>(content.Root());
        body = &SceneObject::Create("Body");
        body->AddComponent<engine::MeshRenderer>();
        body->AddComponent<engine::SphereCollider>();
        for (const char* name : {"LeftWing", "RightWing"}) {
            SceneObject& wing = SceneObject::Create(name);
            wing.GetTransform().SetParent(&body->GetTransform(), false);
            wing.GetTransform().SetLocalPosition(engine::Vector3(name[0] == 'L' ? -1.0f : 1.0f, 0, 0));
            wing.AddComponent<engine::MeshRenderer>();
        }
        SceneObject& hidden = SceneObject::Create("Hidden");
        hidden.GetTransform().SetParent(&body->GetTransform(), false);
        SceneObject& tail = SceneObject::Create("Tail");
        tail.GetTransform().SetParent(&hidden.GetTransform(), false);
        tail.AddComponent<engine::MeshRenderer>();
        // Only the parent is switched off. Tail's own flag stays set, so the component has to
        // judge activity through the whole hierarchy to leave it out.
        hidden.SetActive(false);
        recorder = &body->AddComponent<testsupport::Recorder>();
    }
    // Takes the fields by value, so adding the material does not change the caller's JSON. They
    // are set inside the build scope and before FinishBuild, so the component is complete when its
    // first Step comes.
    LookTriggeredOutline& Outline(engine::Json fields, bool withMaterial = true) {
        engine::World::BuildScope scope(engine::World::Current());
        auto& outline =
            *static_cast<LookTriggeredOutline*>(body->AddComponent(*engine::TypeOfOrNull<LookTriggeredOutline>()));
        // Without this the field stays unset, which is the case of the last test.
        if (withMaterial) fields["outlineMaterial"] = "Materials/Outline";
        std::string error;
        EXPECT_TRUE(testsupport::SetFields(outline, fields, error)) << error;
        engine::World::Current().FinishBuild(*body);
        return outline;
    }
    // In each entry of OutlineCopies, first is the renderer of the copy and second the object it
    // was copied from.
    static float CopyAlpha(const LookTriggeredOutline& o, std::size_t i) {
        return o.OutlineCopies()[i].first->SharedMaterial()->GetColor(LookTriggeredOutline::ShaderColorName).a;
    }
    static SceneObject& Copy(const LookTriggeredOutline& o, std::size_t i) {
        return o.OutlineCopies()[i].first->GetSceneObject();
    }

    testsupport::TempContent content;
    SceneObject* body = nullptr;
    testsupport::Recorder* recorder = nullptr;
};

TEST_F(OutlineTest, OneInactiveCopyPerActiveRendererEachOnItsSourceAndInert) {
    LookTriggeredOutline& outline = Outline({{"scaleFactor", 1.05}});
    const int awakesBefore = recorder->updates;
    Step();
    ASSERT_EQ(outline.OutlineCopies().size(), 3u) << "body and both wings; the tail under the inactive branch has none";
    for (std::size_t i = 0; i < 3; ++i) {
        SceneObject& copy = Copy(outline, i);
        SceneObject* source = outline.OutlineCopies()[i].second.Get();
        EXPECT_EQ(copy.GetTransform().Parent(), &source->GetTransform());
        EXPECT_FALSE(copy.ActiveSelf());
        // A zero local position under the source puts the copy exactly on it, also for the wings,
        // which sit at -1 and 1.
        EXPECT_EQ(copy.GetTransform().LocalPosition(), engine::Vector3::Zero);
        // The body has children of its own; a copy that brought them along would draw the wings
        // twice.
        EXPECT_EQ(copy.GetTransform().ChildCount(), 0);
        EXPECT_EQ(copy.GetComponent<engine::Collider>(), nullptr) << "the gaze ray keeps hitting the source";
        EXPECT_EQ(copy.GetComponent<LookableObject>(), nullptr);
        EXPECT_EQ(copy.GetComponent<testsupport::Recorder>(), nullptr);
        auto* renderer = copy.GetComponent<engine::Renderer>();
        EXPECT_EQ(renderer->GetShadowCastingMode(), engine::ShadowCastingMode::Off);
        EXPECT_FLOAT_EQ(renderer->SharedMaterial()->GetFloat(LookTriggeredOutline::ShaderScaleName), 1.05f);
    }
    EXPECT_NE(Copy(outline, 1).GetComponent<engine::Renderer>()->SharedMaterial(),
              Copy(outline, 2).GetComponent<engine::Renderer>()->SharedMaterial())
        << "each copy fades its own material";
    // The single entry is the body's own recorder. A copied component that woke before being
    // removed would log a second one.
    EXPECT_EQ(std::count(Entries().begin(), Entries().end(), "r.Awake"), 1) << "the copy's components never woke";
    (void)awakesBefore;
}

TEST_F(OutlineTest, OpacityFollowsTheGazeTimeUpToTheColoursAlphaAndTheListsFire) {
    // The alpha of 0.5 serves as the ceiling of the fade. All three lists ping the same recorder,
    // so the counts below are sums over the lists.
    LookTriggeredOutline& outline = Outline({{"outlineColor", {1, 0.5, 0, 0.5}},
                                             {"OnOutlineStartsBeingVisible", kPing},
                                             {"OnOutlineCompletelyVisible", kPing},
                                             {"OnOutlineDisable", kPing}});
    Step();
    outline.OnLookingAt();
    EXPECT_TRUE(outline.IsOutLineOn());
    EXPECT_TRUE(Copy(outline, 0).ActiveSelf());
    // Checked before any Step, so the copy must already be transparent when it is switched on, or
    // it would flash at its full alpha.
    EXPECT_FLOAT_EQ(CopyAlpha(outline, 0), 0.0f) << "always starts invisible";
    std::vector<float> alpha;
    for (int i = 0; i < 60; ++i) {
        Step();
        alpha.push_back(CopyAlpha(outline, 1));
    }
    // Frame n reports (n-1)/60 s of gaze; opacity = t / 0.8, clamped to 0.5 (reached at 0.4 s).
    EXPECT_NEAR(alpha[12], 12.0f / 60 / 0.8f, 1e-4);
    // Frame 31 reports 0.5 s, which would give 0.5 / 0.8 = 0.625 without the ceiling.
    EXPECT_FLOAT_EQ(alpha[30], 0.5f);
    EXPECT_FLOAT_EQ(alpha[59], 0.5f);
    // Two start events (enter message and first frame), then one activation per frame from 0.8 s.
    const int activations = recorder->pings - 2;
    // 0.8 s is 48/60, first reported by frame 49, so frames 49 to 60 give 12 activations, or one
    // fewer or more when the float sum drifts.
    EXPECT_NEAR(activations, 60 - 48, 1) << "from about 0.8 s on (the time is a float sum of frame deltas)";
    body->GetTransform().SetPosition(engine::Vector3(5, 0, 0));
    Step();
    EXPECT_EQ(Copy(outline, 0).GetTransform().Position(), engine::Vector3(5, 0, 0)) << "follows its source";
    outline.OnStoppedLooking();
    EXPECT_FALSE(Copy(outline, 0).ActiveSelf());
    // The Step after the move came after activations was taken and adds one ping; OnStoppedLooking
    // adds the other.
    EXPECT_EQ(recorder->pings, 2 + activations + 1 + 1) << "one more activation, then the disable list";
}

TEST_F(OutlineTest, DisabledShowsNothingButTheDisableListStillFires) {
    LookTriggeredOutline& outline = Outline({{"isOutlineEnabled", false},
                                             {"OnOutlineStartsBeingVisible", kPing},
                                             {"OnOutlineCompletelyVisible", kPing},
                                             {"OnOutlineDisable", kPing}});
    Step();
    outline.OnLookingAt();
    // Long enough to pass 0.8 s, so the zero below covers the activation list as well as the start
    // list.
    Step(60);
    EXPECT_FALSE(outline.IsOutLineOn());
    EXPECT_FALSE(Copy(outline, 0).ActiveSelf());
    EXPECT_EQ(recorder->pings, 0);
    outline.OnStoppedLooking();
    // This differs from LookTriggeredHighlight, whose disable list stays silent when the highlight
    // is disabled.
    EXPECT_EQ(recorder->pings, 1);
}

TEST_F(OutlineTest, WithoutAMaterialThereAreNoCopiesAWarningAndTheListsStillFire) {
    LookTriggeredOutline& outline = Outline({{"OnOutlineStartsBeingVisible", kPing}}, false);
    Step();
    outline.OnLookingAt();
    Step(5);
    EXPECT_TRUE(outline.OutlineCopies().empty());
    // The same two start events as with a material: the enter message and the first frame. Neither
    // depends on there being copies.
    EXPECT_EQ(recorder->pings, 2);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "has no outlineMaterial"), 1) << "said once, not every gaze";
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Error), 0);
}

}  // namespace outlinetest
