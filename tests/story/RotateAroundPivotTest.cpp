/*
 * Lets a bird circle a pivot for a fixed stretch of game time, compares its position and heading
 * with the exact circle, then stops time and checks that it stays put.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/time/Time.h"
#include "story/RotateAroundPivot.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"

namespace pivottest {

class RotateAroundPivotTest : public testsupport::EngineTest {};

TEST_F(RotateAroundPivotTest, CirclesThePivotFourDegreesASecondAndStandsStillWhenPaused) {
    std::string error;
    ASSERT_TRUE(testsupport::BuildSceneDocument(engine::Json::parse(R"({ "objects": [
        { "id": "pivot", "name": "Pivot", "transform": { "position": [1, 0, 0] } },
        { "name": "Bird", "transform": { "position": [3, 0.5, 0] },
          "components": [ { "type": "Corvane.Brambleton.RotateAroundPivot", "pivot": "#pivot" } ] } ] })"),
                                                error))
        << error;
    engine::Transform& bird = engine::SceneObject::Find("Bird")->GetTransform();
    // A step of 1/16 s is exact in binary, so the 90 steps add up without rounding error.
    engine.RunFrames(90, 1.0 / 16);  // 5.625 s: 22.5 degrees
    const double angle = 22.5 * M_PI / 180;
    // A turn about +y carries +x toward -z in the engine's left-handed axes.
    EXPECT_NEAR(bird.Position().x, 1 + 2 * std::cos(angle), 1e-4);
    // The bird starts 2 to the +x side of the pivot, so the radius is 2 and z ends near -0.77. Its
    // height of 0.5 above the pivot takes no part in the turn.
    EXPECT_NEAR(bird.Position().z, -2 * std::sin(angle), 1e-4);
    EXPECT_NEAR(bird.Position().y, 0.5f, 1e-5);
    EXPECT_NEAR(bird.EulerAngles().y, 22.5f, 1e-3) << "it turns as it goes";
    const engine::Vector3 before = bird.Position();
    // Frames still run, but scaled time stands still, so the position must be equal to the last
    // bit and not just near.
    engine::Time::SetTimeScale(0);
    engine.RunFrames(30, 1.0 / 16);
    engine::Time::SetTimeScale(1);
    EXPECT_EQ(bird.Position(), before);
}

}  // namespace pivottest
