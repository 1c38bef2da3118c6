/*
 * Drives a bear's eyes through EyesMovement and reads the result off the iris material, where each
 * eye's offset is a shader vector. That offset is the position in the eye's current expression
 * record plus, where the record allows it, a movement derived from the eye bone; a blink swaps in
 * another record for a while. A typical test builds the bear, chooses an expression, moves the
 * bone or lets time pass, steps the engine and compares the offsets. Expressions come from the
 * bundled files or from a small set the fixture registers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "characters/CharacterFixture.h"
#include "characters/EyesMovement.h"
#include "engine/assets/ResourceStore.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "support/Authoring.h"

using Corvane::Brambleton::EyeExpression;
using Corvane::Brambleton::EyesExpressionFile;
using Corvane::Brambleton::EyesMovement;
using engine::Vector2;

namespace eyestest {

// The bone's local height at rest. Build places it there and MoveBone adds to it, so a dy of 0
// means no vertical movement.
constexpr float kBearRest = 0.004609155f;

EyeExpression Record(const char* id, Vector2 offset, bool movement, bool blink, const char* blinkName) {
    EyeExpression e;
    e.expressionID = id;
    e.offset = offset;
    e.enableMovement = movement;
    e.blinkEnabled = blink;
    e.blinkAnimationID = blinkName;
    return e;
}

// A head with the bear's three real materials and its eye bone, driven by the bundled bear
// expressions unless a test names another file.
class EyesMovementTest : public testsupport::CharacterTest {
protected:
    // Registered for every test, though only the blink tests name it. Open blinks into Shut, whose
    // offset is clearly different and takes no movement, so the pose can be recognised exactly;
    // BlinksIntoNothing names a pose the file does not hold.
    EyesMovementTest() {
        auto file = std::make_unique<EyesExpressionFile>();
        file->eyesExpressions = {Record("Open", {0.5f, 0.5f}, true, true, "Shut"),
                                 Record("Shut", {0.1f, 0.9f}, false, false, ""),
                                 Record("NoBlinkName", {0.2f, 0.2f}, true, true, ""),
                                 Record("BlinksIntoNothing", {0.3f, 0.3f}, true, true, "Missing")};
        engine::Resources::Current()->Add("Test/Eyes", std::move(file));
    }

    EyesMovement& Build(const engine::Json& fields = engine::Json::object(), float headScale = 1) {
        engine::Json eyes = {{"type", "Corvane.Brambleton.EyesMovement"},
                             {"renderer", "#head"},
                             {"targetBone", "#bone"},
                             {"expressionsOffsets", "Characters/Bear/EyeExpressions"},
                             {"eyesMaterialNumber", 2}};
        // Keys in fields replace the defaults above or add to them, so a test states just what it
        // changes.
        eyes.update(fields);
        const engine::Json document = {
            {"objects",
             {{{"id", "bear"},
               {"name", "Bear"},
               {"components", {eyes}},
               {"children",
                {{{"id", "head"},
                  {"name", "Head"},
                  {"transform", {{"scale", {headScale, headScale, headScale}}}},
                  {"components",
                   {{{"type", "MeshRenderer"},
                     {"materials",
                      {"Materials/Bear/Body", "Materials/Bear/MouthHappy", "Materials/Bear/Iris"}}}}},
                  {"children",
                   {{{"id", "bone"},
                     {"name", "EyeTarget"},
                     {"transform", {{"position", {0, kBearRest, 0}}}}}}}}}}}}}};
        std::string error;
        EXPECT_TRUE(testsupport::BuildSceneDocument(document, error)) << error;
        EyesMovement* component = engine::SceneObject::Find("Bear")->GetComponent<EyesMovement>();
        EXPECT_NE(component, nullptr);
        return *component;
    }

    void MoveBone(float dz, float dy) {
        // The x of 0.3 differs from the 0 that Build sets, yet no expected value allows for it:
        // only local z, for the horizontal offset, and y, for the vertical one, may move the eyes.
        engine::SceneObject::Find("EyeTarget")->GetTransform().SetLocalPosition({0.3f, kBearRest + dy, dz});
    }
    // Looked up by name on each call, so it follows the new head when a test destroys one bear and
    // builds another.
    engine::Material& Iris() {
        return *engine::SceneObject::Find("Head")->GetComponent<engine::MeshRenderer>()->GetMaterials()[2];
    }
    Vector2 Left() {
        const engine::Vector4 v = Iris().GetVector(EyesMovement::LeftEyeOffsetShaderName);
        return {v.x, v.y};
    }
    Vector2 Right() {
        const engine::Vector4 v = Iris().GetVector(EyesMovement::RightEyeOffsetShaderName);
        return {v.x, v.y};
    }
};

void ExpectOffset(Vector2 actual, Vector2 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-5) << "x";
    EXPECT_NEAR(actual.y, expected.y, 1e-5) << "y";
}

TEST_F(EyesMovementTest, EveryBundledExpressionFileLoadsWithItsBlinkPose) {
    for (const char* character : {"Bear", "Fox", "Rabbit", "Raccoon", "RedBird", "Skunk"}) {
        SCOPED_TRACE(character);
        const auto* file = engine::Resources::Load<EyesExpressionFile>(std::string("Characters/") +
                                                                       character + "/EyeExpressions");
        ASSERT_NE(file, nullptr);
        for (const char* name : {"Standard", "Blink", "Happy", "Astonished"})
            EXPECT_NE(file->Find(name), nullptr) << name;
        EXPECT_TRUE(file->CanBlink("Standard"));
        EXPECT_EQ(file->BlinkAnimation("Standard"), "Blink");
        // The blink pose is an end point: it may not blink itself and leads to no further pose.
        EXPECT_FALSE(file->CanBlink("Blink"));
        EXPECT_EQ(file->BlinkAnimation("Blink"), "");
    }
    const auto* bear = engine::Resources::Load<EyesExpressionFile>("Characters/Bear/EyeExpressions");
    ASSERT_NE(bear->Find("DarkBlueEyes"), nullptr);
    EXPECT_FALSE(bear->CanBlink("DarkBlueEyes"));
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning) + log.CountLevel(engine::LogLevel::Error), 0);
}

TEST_F(EyesMovementTest, MovementFollowsTheBoneUpToTheClampLimits) {
    // The glance gives the gains: at scale 1, dz 0.0001 becomes 0.01 (times 100) and dy 0.001
    // becomes -0.01 (times -10). A dz of 1 would then give 100 and is held to 0.04, and a dy of -1
    // would give 10 and is held to 0.05. Doubling the head's scale doubles a movement that stays
    // inside the limits.
    struct Case {
        const char* name;
        float dz, dy, scale;
        Vector2 expected;  // Standard sits at (0, 0), so this is the movement alone
    } cases[] = {
        {"at rest", 0, 0, 1, {0, 0}},
        {"a glance, reversed on both axes", 0.0001f, 0.001f, 1, {0.01f, -0.01f}},
        {"the head's scale counts", 0.0001f, 0.001f, 2, {0.02f, -0.02f}},
        {"far past the limits", 1.0f, -1.0f, 1, {0.04f, 0.05f}},
        {"far past the other way", -1.0f, 1.0f, 1, {-0.04f, -0.05f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EyesMovement& eyes = Build(engine::Json::object(), c.scale);
        eyes.SetExpression("Standard");
        MoveBone(c.dz, c.dy);
        Step();
        ExpectOffset(Left(), c.expected);
        ExpectOffset(Right(), c.expected);
        // The cases reuse the same object names, so the old bear must be gone before the next
        // Build, or Find could return its head and bone. The extra step lets the destruction take
        // effect.
        engine::Destroy(&eyes.GetSceneObject());
        Step();
    }
    // With both reversals off the signs flip: dz = 1 now gives -0.04 and dy = 1 gives 0.05, added
    // to Astonished's (0.25, 0.64) for (0.21, 0.69). The limits therefore apply to the movement
    // and not to the sum.
    EyesMovement& eyes = Build({{"reverseX", false}, {"reverseY", false}});
    eyes.SetExpression("Astonished");
    MoveBone(1.0f, 1.0f);
    Step();
    ExpectOffset(Left(), {0.25f - 0.04f, 0.64f + 0.05f});
    eyes.SetExpression("Happy");
    Step();
    EXPECT_EQ(Left().x, 0.25f) << "movement off: the expression's offset exactly, whatever the bone does";
    EXPECT_EQ(Left().y, 0.48f);
    const engine::Material* shared = engine::Resources::Load<engine::Material>("Materials/Bear/Iris");
    EXPECT_EQ(shared->GetVector(EyesMovement::LeftEyeOffsetShaderName).x, 0.0f)
        << "the shared iris stays untouched";
}

TEST_F(EyesMovementTest, OnlyTheEyeSlotBecomesTheHeadsOwnCopy) {
    EyesMovement& eyes = Build();
    const std::vector<engine::Material*> slots =
        engine::SceneObject::Find("Head")->GetComponent<engine::MeshRenderer>()->SharedMaterials();
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(slots[0], engine::Resources::Load<engine::Material>("Materials/Bear/Body"))
        << "the body slot stays shared, so the bear's grade reaches the head with the rest of it";
    EXPECT_EQ(slots[1], engine::Resources::Load<engine::Material>("Materials/Bear/MouthHappy"));
    EXPECT_NE(slots[2], engine::Resources::Load<engine::Material>("Materials/Bear/Iris"));
    EXPECT_TRUE(slots[2]->IsInstance());
    EXPECT_EQ(eyes.EyesMaterial(), slots[2]);
}

TEST_F(EyesMovementTest, EyesAreSeparateExactlyWhenTheyHoldDifferentRecords) {
    EyesMovement& eyes = Build();
    eyes.SetLeftEyeExpression("Happy");
    eyes.SetRightEyeExpression("Happy");
    EXPECT_FALSE(eyes.SeparateEyes());
    eyes.SetRightEyeExpression("Astonished");
    EXPECT_TRUE(eyes.SeparateEyes());
    Step();
    // The bone is at rest, so each offset is its record's own position with nothing added.
    ExpectOffset(Left(), {0.25f, 0.48f});
    ExpectOffset(Right(), {0.25f, 0.64f});
    eyes.SetExpression("Standard");
    EXPECT_FALSE(eyes.SeparateEyes());
    Step();
    ExpectOffset(Right(), {0, 0});
}

TEST_F(EyesMovementTest, BlinksComeAtAFixedPeriodAndStopWhenOneEyeIsSet) {
    // Equal bounds leave no room for chance in the pause, which fixes the frame numbers below.
    EyesMovement& eyes = Build({{"expressionsOffsets", "Test/Eyes"},
                                {"minTimeBetweenBlinks", 1.0},
                                {"maxTimeBetweenBlinks", 1.0},
                                {"blinkTime", 0.25}});
    eyes.SetExpression("Open");
    // A pause of 16 frames, then 4 frames of blink: frames 17-20, 37-40, 57-60 show the blink pose.
    for (int frame = 1; frame <= 60; ++frame) {
        StepSixteenth();
        // The guard is needed because a negative remainder stays negative: frame 5 would give -12
        // % 20 = -12, which is below 4 and would pass as blinking. Frame 40 gives 23 % 20 = 3, the
        // last frame of the second blink.
        const bool blinking = frame > 16 && (frame - 17) % 20 < 4;
        const Vector2 left = Left();
        EXPECT_EQ(left.x == 0.1f && left.y == 0.9f, blinking) << "frame " << frame;
        EXPECT_EQ(Right().x, left.x) << "frame " << frame;
    }
    // This reaches frame 77, where 60 % 20 = 0: the first frame of the blink, so it is cut short
    // with three frames still to run.
    StepSixteenth(17);  // into the fourth blink
    ASSERT_TRUE(eyes.IsBlinking());
    eyes.SetLeftEyeExpression("Open");
    EXPECT_FALSE(eyes.IsBlinking()) << "a blink cut short does not leave the eyes closed";
    for (int frame = 0; frame < 80; ++frame) {
        StepSixteenth();
        ASSERT_EQ(Left().x, 0.5f) << "no blink until the next SetExpression, frame " << frame;
    }
}

TEST_F(EyesMovementTest, ExpressionsWithoutAUsableBlinkPoseNeverBlink) {
    // With no pause a blink would be due at once, so thirty frames without one are enough to rule
    // it out. A blink pose the file lacks is passed over silently, hence the empty log at the end.
    EyesMovement& eyes = Build(
        {{"expressionsOffsets", "Test/Eyes"}, {"minTimeBetweenBlinks", 0.0}, {"maxTimeBetweenBlinks", 0.0}});
    for (const char* name : {"NoBlinkName", "BlinksIntoNothing", "Shut"}) {
        SCOPED_TRACE(name);
        eyes.SetExpression(name);
        for (int frame = 0; frame < 30; ++frame) {
            Step();
            ASSERT_FALSE(eyes.IsBlinking());
        }
    }
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning) + log.CountLevel(engine::LogLevel::Error), 0);
}

TEST_F(EyesMovementTest, AnUnknownNameLeavesTheEyesOnMovementAloneAndIsLoggedOnce) {
    EyesMovement& eyes = Build({{"minTimeBetweenBlinks", 0.0}, {"maxTimeBetweenBlinks", 0.0}});
    // Happy ignores the bone, so offsets that follow it afterwards show that the old record was
    // dropped and not kept.
    eyes.SetExpression("Happy");
    MoveBone(0.0001f, 0);
    for (int i = 0; i < 3; ++i)
        eyes.SetExpression("Grumpy");
    eyes.SetLeftEyeExpression("Grumpy");
    EXPECT_EQ(eyes.LeftEyeExpression(), nullptr);
    EXPECT_EQ(eyes.RightEyeExpression(), nullptr);
    Step(10);
    EXPECT_FALSE(eyes.IsBlinking());
    // An eye without a record counts as offset (0, 0) with movement allowed: 0.0001 times 100
    // leaves 0.01.
    ExpectOffset(Left(), {0.01f, 0});
    ExpectOffset(Right(), {0.01f, 0});
    // Four calls asked for the name, so the warning is kept per name and not per call.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "no eye expression named 'Grumpy'"), 1);
}

}  // namespace eyestest
