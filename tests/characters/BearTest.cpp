/*
 * Tests the bear together with its eyes: the grade fade, mouth changes, collapse, revival and the
 * walk along waypoints. Each test builds the same small scene and steps it in sixteenths of a
 * second, so timed changes can be checked to the frame. Results are mostly read from the head's
 * material slots, 0 for the body, 1 for the mouth and 2 for the iris, because a value written to a
 * material the head does not hold would not be drawn. Head, Slot and Eyes look objects up by name,
 * so Build must come first, and an old bear must be destroyed before another is built.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "characters/Bear.h"
#include "characters/CharacterFixture.h"
#include "characters/EyesMovement.h"
#include "characters/MouthExpressionFile.h"
#include "engine/assets/ResourceStore.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "support/Authoring.h"

using Corvane::Brambleton::Bear;
using Corvane::Brambleton::EyesMovement;
using Corvane::Brambleton::MouthExpressionFile;
using engine::Material;
using engine::SceneObject;
using engine::Vector3;

namespace beartest {

// The bear's head with its real materials and expressions, its eye bone and a honey pot in
// its paws, as the bear's prefab sets them up.
class BearTest : public testsupport::CharacterTest {
protected:
    // The dropped honey pot is moved by the simulation, so the collapse test needs physics in
    // place.
    BearTest() { engine.AddModule<engine::Physics>(); }

    // The eyes and the bear wake together, the eyes first unless `bearFirst`.
    Bear& Build(const engine::Json& fields = engine::Json::object(), bool bearFirst = false) {
        engine::Json bear = {{"bearRenderer", "#Head"},
                             {"honeyPotGO", "#HoneyPot"},
                             {"mouthExpressionAssetFile", "Characters/Bear/MouthExpressions"}};
        // Merged last, so a test's field replaces a default of the same name, as "Test/OnlyHappy"
        // does with the mouth expression file.
        bear.update(fields);
        const engine::Json eyes = {{"renderer", "#Head"},
                                   {"targetBone", "#EyeTarget"},
                                   {"expressionsOffsets", "Characters/Bear/EyeExpressions"},
                                   {"eyesMaterialNumber", 2}};
        // The eyes and the bear are left out here and added below, where their order can be
        // chosen. The arm uses the same body material as the head but is not named in the bear's
        // fields, so it shows whether the grade reaches the shared material. The tree is a child
        // of the bear and therefore moves and turns with it.
        const engine::Json document = engine::Json::parse(R"({ "objects": [
          { "id": "bear", "name": "Bear", "transform": { "position": [0, 0, 0] },
            "components": [ { "type": "Tests.Recorder" } ],
            "children": [
              { "id": "head", "name": "Head", "components": [ { "type": "MeshRenderer",
                  "materials": [ "Materials/Bear/Body", "Materials/Bear/MouthHappy", "Materials/Bear/Iris" ] } ],
                "children": [ { "id": "bone", "name": "EyeTarget" } ] },
              { "id": "arm", "name": "Arm", "components": [ { "type": "MeshRenderer",
                  "materials": [ "Materials/Bear/Body" ] } ] },
              { "id": "pot", "name": "HoneyPot", "transform": { "position": [0, 0.6, 0.3] },
                "components": [ { "type": "SphereCollider", "radius": 0.14 },
                                { "type": "Rigidbody", "useGravity": false } ] },
              { "id": "target", "name": "Tree", "transform": { "position": [4, 0, 0] } } ] } ] })");
        std::string error;
        EXPECT_TRUE(testsupport::BuildSceneDocument(document, error)) << error;
        SceneObject& object = *SceneObject::Find("Bear");
        std::pair<std::string_view, engine::Json> both[] = {{"Corvane.Brambleton.EyesMovement", eyes},
                                                            {"Corvane.Brambleton.Bear", bear}};
        // The array's order is the order in which the two components wake.
        if (bearFirst) std::swap(both[0], both[1]);
        testsupport::AddAuthoredTogether(object, {both[0], both[1]});
        return *object.GetComponent<Bear>();
    }

    static float Grade(const char* path) { return Shared(path).GetFloat(Bear::ShaderGradeValueName); }
    // The head's slot as the renderer holds it (the eyes gave the head its own copy of the iris).
    static Material& Slot(std::size_t i) { return *Head().SharedMaterials()[i]; }
    // Slot dereferences what it finds, so neither helper may be used on a slot emptied by a
    // missing mouth; such a slot is checked through SharedMaterials().
    static float SlotGrade(std::size_t i) { return Slot(i).GetFloat(Bear::ShaderGradeValueName); }
    static engine::Renderer& Head() {
        return *SceneObject::Find("Head")->GetComponent<engine::MeshRenderer>();
    }
    EyesMovement& Eyes() { return *SceneObject::Find("Bear")->GetComponent<EyesMovement>(); }
};

TEST_F(BearTest, GradeIsClampedAndWrittenToTheSharedBodyAndMouth) {
    Bear& bear = Build();
    EXPECT_EQ(bear.GradeValue(), 6.0f);
    EXPECT_EQ(Slot(2).MainTextureOffset().y, -0.21f) << "alive: the standard iris offset";
    // Grades are held between -2 and 6: 10 is cut to 6, -5 is raised to -2 and 1.5 passes
    // unchanged. These values are exact as floats, so they can be compared for equality.
    struct Case {
        float asked, stored;
    } cases[] = {{10, 6}, {-5, -2}, {1.5f, 1.5f}};
    for (const Case& c : cases) {
        bear.SetGradeValue(c.asked);
        EXPECT_EQ(bear.GradeValue(), c.stored) << c.asked;
        EXPECT_EQ(SlotGrade(0), c.stored) << c.asked;
        EXPECT_EQ(SlotGrade(1), c.stored) << c.asked;
    }
}

TEST_F(BearTest, TheGradeArrivesOneSecondAfterTheStartAndIsHeldToTheEnd) {
    Bear& bear = Build();
    // A frame has to run first, because the fade's first step uses the length of the current
    // frame.
    StepSixteenth();
    // The way from 6 to -2 is 8 long and takes one second, so each step lowers the grade by 0.5:
    // 5.5 inside the call, -1.5 after 15 steps and -2 after 16.
    bear.ChangeToEndColor();
    // The first step runs inside the call and counts the frame the request came in.
    EXPECT_EQ(bear.GradeValue(), 6 - 8 * (1.0f / 16));
    StepSixteenth(14);
    EXPECT_EQ(bear.GradeValue(), 6 - 8 * (15.0f / 16));
    StepSixteenth();
    EXPECT_EQ(bear.GradeValue(), -2.0f) << "one second after the start";
    // With the step inside the call this makes 1 + 14 + 1 + 32 = 48 steps, or 3 s. The fade still
    // counts as running there and ends on the next step.
    StepSixteenth(32);
    EXPECT_TRUE(bear.IsChangingColor()) << "held until the 3 s have passed";
    StepSixteenth();
    EXPECT_FALSE(bear.IsChangingColor());
    EXPECT_EQ(SlotGrade(0), -2.0f);
}

TEST_F(BearTest, ASecondFadeIsDroppedAndARevivalTakesOverFromTheGradeReached) {
    Bear& bear = Build();
    StepSixteenth();
    const engine::RoutineHandle first = bear.ChangeColorOverTime(bear.GradeValue(), -2, 3, false);
    // Eight steps and the one inside the call make nine: 6 - 4.5 = 1.5.
    StepSixteenth(8);
    EXPECT_EQ(bear.GradeValue(), 6 - 8 * (9.0f / 16));
    // Neither request may disturb the running fade. The second asks for a constant 6, which would
    // show in the grade at once if it were let through.
    bear.ChangeToEndColor();
    EXPECT_EQ(bear.ChangeColorOverTime(6, 6, 3, false), first) << "dropped: the running fade's handle";
    EXPECT_EQ(bear.GradeValue(), 6 - 8 * (9.0f / 16)) << "a dropped request writes nothing";
    StepSixteenth();
    EXPECT_EQ(bear.GradeValue(), 6 - 8 * (10.0f / 16)) << "the first fade goes on as it was";
    // Unlike the requests above, this one stops the running fade. It starts from the 1 reached
    // after ten steps and climbs 5 in one second: 1.3125 inside the call, 6 after 15 more steps.
    bear.ChangeToStartColor();
    EXPECT_FALSE(first.IsRunning());
    EXPECT_EQ(bear.GradeValue(), 1 + 5 * (1.0f / 16)) << "from the grade reached, at once";
    StepSixteenth(15);
    EXPECT_EQ(bear.GradeValue(), 6.0f);
}

TEST_F(BearTest, ANewMouthKeepsTheGradeAndAMissingOneEmptiesTheSlotLoggingOnce) {
    Bear& bear = Build();
    bear.SetGradeValue(2);
    // Kept to show by address that changing the mouth leaves the body's slot alone.
    Material* body = &Slot(0);
    bear.SetBearMouthSad();
    ASSERT_EQ(Head().SharedMaterials().size(), 3u);
    EXPECT_EQ(Head().SharedMaterials()[1], &Shared("Materials/Bear/MouthSad"));
    EXPECT_EQ(Grade("Materials/Bear/MouthSad"), 2.0f);
    EXPECT_EQ(Head().SharedMaterials()[0], body) << "the other slots stay";

    auto file = std::make_unique<MouthExpressionFile>();
    // A file with the happy mouth alone, so that looking up "Astonished" fails.
    file->mouthExpressions.resize(1);
    file->mouthExpressions[0].Material = &Shared("Materials/Bear/MouthHappy");
    engine::Resources::Current()->Add("Test/OnlyHappy", std::move(file));
    // Build and the helpers find the bear by name, so the first one must be gone, with a frame run
    // after Destroy, before the second is made.
    engine::Destroy(SceneObject::Find("Bear"));
    StepSixteenth();
    Bear& other = Build({{"mouthExpressionAssetFile", "Test/OnlyHappy"}});
    // Called twice to show that the missing mouth is logged only once.
    other.SetBearMouthAstonished();
    other.SetBearMouthAstonished();
    EXPECT_EQ(Head().SharedMaterials()[1], nullptr);
    other.SetGradeValue(0);  // an empty mouth slot is skipped
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "no mouth for 'Astonished'"), 1);
    // The emptied slot has no grade to hand on, so the new mouth must take the 0 that the bear
    // stored while the slot was empty.
    other.SetBearMouthHappy();
    EXPECT_EQ(Grade("Materials/Bear/MouthHappy"), 0.0f) << "with no mouth to read, the bear's own grade";
}

TEST_F(BearTest, CollapseDropsThePotFreezesItAfterThreeSecondsAndClosesTheEyes) {
    Bear& bear = Build();
    StepSixteenth();
    // Setting an expression starts the blinking, so the check after Collapse shows that the
    // collapse stopped it.
    Eyes().SetExpression("Standard");
    SceneObject& pot = *SceneObject::Find("HoneyPot");
    // A world position, which stays comparable when the pot loses its parent.
    const Vector3 carried = pot.GetTransform().Position();
    bear.Collapse();
    EXPECT_EQ(pot.GetTransform().Parent(), nullptr);
    EXPECT_EQ(pot.GetTransform().Position(), carried) << "it leaves the paws where it was";
    // The scene creates the pot with gravity off, so the collapse must have switched it on.
    EXPECT_TRUE(pot.GetComponent<engine::Rigidbody>()->useGravity);
    EXPECT_FALSE(Eyes().IsBlinking());
    std::vector<Vector3> positions;
    // 52 frames are 3.25 s, four frames past the freeze at 3 s (frame 48). Frame n is stored at
    // index n - 1, so positions[47] belongs to frame 48.
    for (int frame = 1; frame <= 52; ++frame) {
        StepSixteenth();
        positions.push_back(pot.GetTransform().Position());
        const bool closed = frame >= 16;  // 0.95 s is reached on frame 16 (1.0 s)
        const EyesMovement& eyes = Eyes();
        EXPECT_EQ(
            eyes.LeftEyeExpression() != nullptr && eyes.LeftEyeExpression()->expressionID == "DarkBlueEyes",
            closed)
            << "frame " << frame;
        // The iris offset must change on the same frame as the expression, neither earlier nor
        // later.
        EXPECT_EQ(Slot(2).MainTextureOffset().y, closed ? -0.05f : -0.21f) << "frame " << frame;
    }
    EXPECT_NE(positions[46], positions[47])
        << "still falling in frame 48, whose physics ran before the 3 s were up";
    EXPECT_LT(positions[46].y, carried.y);
    EXPECT_LT(positions[10].x, carried.x) << "pushed toward -x";
    // Compared exactly with frame 48: a frozen pot may not creep at all.
    for (int frame = 49; frame <= 52; ++frame)
        EXPECT_EQ(positions[frame - 1], positions[47]) << "frozen, frame " << frame;
    EXPECT_EQ(bear.GradeValue(), -2.0f);
}

TEST_F(BearTest, ComingBackToLifeOpensOneEyeThenTheOtherWithAHappyMouth) {
    Bear& bear = Build();
    StepSixteenth();
    bear.SetBearMouthSad();
    bear.Collapse();
    // 60 frames are 3.75 s, so the collapse, its 3 s hold included, is over before the revival
    // begins.
    StepSixteenth(60);
    bear.ComeBackToLife(0.5f);
    EXPECT_TRUE(bear.IsChangingColor());
    EXPECT_EQ(Slot(2).MainTextureOffset().y, -0.21f);
    EXPECT_TRUE(Eyes().SeparateEyes()) << "left Standard, right still DarkBlueEyes";
    EXPECT_EQ(Eyes().RightEyeExpression()->expressionID, "DarkBlueEyes");
    // The 0.5 s passed to ComeBackToLife are eight frames, after which the second eye opens and
    // both share one expression again.
    StepSixteenth(8);
    EXPECT_EQ(Eyes().RightEyeExpression()->expressionID, "Standard");
    EXPECT_FALSE(Eyes().SeparateEyes());
    EXPECT_EQ(Head().SharedMaterials()[1], &Shared("Materials/Bear/MouthHappy"));
    // The grade is still on its way from -2 to 6 here, so a mouth given either end value would
    // fail.
    EXPECT_EQ(Grade("Materials/Bear/MouthHappy"), bear.GradeValue())
        << "the new mouth takes the grade of the moment";
    // 12.5 s, long past the end of the fade, so blinking that resumed late would be noticed too.
    StepSixteenth(200);
    EXPECT_FALSE(Eyes().IsBlinking()) << "only SetExpression starts blinking again";
    EXPECT_EQ(bear.GradeValue(), 6.0f);
}

// The grade must reach every part of the figure and the iris offset the eyes' own copy, the one
// the head draws, whichever of the two components wakes first.
TEST_F(BearTest, CollapseReachesWhatTheFigureDrawsWhicheverWakesFirst) {
    for (const bool bearFirst : {false, true}) {
        SCOPED_TRACE(bearFirst ? "the bear wakes first" : "the eyes wake first");
        Bear& bear = Build(engine::Json::object(), bearFirst);
        StepSixteenth();
        bear.Collapse();
        // Four seconds, which covers both the one second fade and the closing of the eyes at 0.95
        // s.
        StepSixteenth(64);
        bear.SetBearMouthSad();  // gives the renderer its slots back: the eyes' copy must stay
        Material& arm = *SceneObject::Find("Arm")->GetComponent<engine::MeshRenderer>()->SharedMaterial();
        EXPECT_EQ(&Slot(0), &arm) << "the head's body slot is the shared body material";
        EXPECT_EQ(arm.GetFloat(Bear::ShaderGradeValueName), -2.0f);
        // Compared by address, since an equal offset on another copy of the iris would not be what
        // the head draws.
        EXPECT_EQ(&Slot(2), Eyes().EyesMaterial());
        EXPECT_EQ(Slot(2).MainTextureOffset().y, -0.05f);
        EXPECT_EQ(Eyes().LeftEyeExpression()->expressionID, "DarkBlueEyes");
        // Clears the name "Bear" for the next round of the loop.
        engine::Destroy(SceneObject::Find("Bear"));
        StepSixteenth();
    }
}

TEST_F(BearTest, TheWalkReachesTheWaypointThenTurnsAndFiresItsHookOnce) {
    // The walk of 1 s takes 16 steps and the turn of 0.5 s takes 8. The hook pings the recorder on
    // the bear itself, which counts the calls.
    const engine::Json waypoints = engine::Json::parse(R"([ { "destination": "#Tree", "timeToReach": 1,
        "rotationAtDestination": [0, 10, 0], "timeToFinalRotation": 0.5,
        "onDestinationReached": [ { "call": "#Bear/Tests.Recorder.Ping" } ] } ])");
    Bear& bear = Build({{"wayPoints", waypoints}});
    auto& recorder = *SceneObject::Find("Bear")->GetComponent<testsupport::Recorder>();
    engine::Transform& self = bear.GetTransform();
    self.SetLocalEulerAngles({0, 350, 0});
    StepSixteenth();
    // The tree hangs on the bear, so its world position shifts as the bear walks and must be taken
    // beforehand. With the bear turned to 350 degrees its x is about 3.94 instead of 4 and its z
    // is not 0, hence the checks on both axes.
    const Vector3 destination =
        SceneObject::Find("Tree")->GetTransform().Position();  // read as the walk starts
    bear.MoveToNextWayPoint();
    // Half of the 16 steps must cover half the way, so the call itself adds no progress, unlike
    // the first step of a fade.
    StepSixteenth(8);
    EXPECT_NEAR(self.Position().x, destination.x / 2, 1e-5);
    EXPECT_NEAR(self.Position().z, destination.z / 2, 1e-5);
    StepSixteenth(8);
    EXPECT_NEAR(self.Position().x, destination.x, 1e-5) << "the last step inside the duration lands on it";
    EXPECT_NEAR(self.Position().z, destination.z, 1e-5);
    StepSixteenth(5);  // the turn's fourth step of eight: from 350 back through 180 to 10
    // The angle runs as a plain number, not the short way across 0: 340 degrees in eight steps are
    // 42.5 each, and 350 - 4 * 42.5 = 180, where forward is -z.
    EXPECT_NEAR(self.Forward().z, -1.0f, 1e-4) << "halfway, facing back";
    // The eighth step of the turn reaches 10 degrees, but the hook fires only on the frame after
    // it.
    StepSixteenth(4);
    EXPECT_EQ(recorder.pings, 0);
    EXPECT_NEAR(self.LocalEulerAngles().y, 10.0f, 1e-3);
    StepSixteenth();
    EXPECT_EQ(recorder.pings, 1);
    // Nearly two more seconds, to show that the hook does not fire again.
    StepSixteenth(30);
    EXPECT_EQ(recorder.pings, 1);
    EXPECT_EQ(bear.CurrentWaypoint(), 0);
}

TEST_F(BearTest, WalkingWithoutWaypointsIsReportedOnce) {
    Bear& bear = Build();
    // No "wayPoints" field was given, so neither call has a target: the two share one warning and
    // the bear stays at the origin.
    bear.MoveToNextWayPoint();
    bear.MoveToNextWayPoint();
    StepSixteenth(3);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "has no waypoint 0"), 1);
    EXPECT_EQ(bear.GetTransform().Position(), Vector3());
}

}  // namespace beartest
