/*
 * Checks how a CircleProgress turns its bounds and value into the fill amount of an engine::Image.
 * Ring builds the whole object, points the ring at its image and remembers that image in the
 * fixture, so it has to run before image is read. The tests then drive the setters and compare
 * what the ring reads back with what reached the image.
 */
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/ui/Image.h"
#include "engine/ui/PanelGroup.h"
#include "gaze/CircleProgress.h"
#include "story/WorldFadingUi.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"

using Corvane::Brambleton::CircleProgress;
using Corvane::Brambleton::WorldFadingUi;
using engine::SceneObject;

namespace circleprogresstest {

class CircleProgressTest : public testsupport::EngineTest {
protected:
    CircleProgress& Ring(engine::ImageType type) {
        SceneObject& object = SceneObject::Create("Ring");
        image = &object.AddComponent<engine::Image>();
        image->SetImageType(type);
        object.AddComponent<engine::PanelGroup>();
        object.AddComponent<WorldFadingUi>();
        // The order matters here: the ring is added inside a build scope and gets its
        // _progressImage before FinishBuild completes the object.
        engine::World::BuildScope scope(engine::World::Current());
        auto& ring = *static_cast<CircleProgress*>(object.AddComponent(*engine::TypeOfOrNull<CircleProgress>()));
        std::string error;
        EXPECT_TRUE(testsupport::SetFields(ring, engine::Json{{"_progressImage", "#ring"}}, error)) << error;
        engine::World::Current().FinishBuild(object);
        return ring;
    }
    engine::Image* image = nullptr;
};

TEST_F(CircleProgressTest, FillFollowsTheClampedValueBetweenTheBounds) {
    CircleProgress& ring = Ring(engine::ImageType::Filled);
    EXPECT_FLOAT_EQ(image->FillAmount(), 1.0f) << "untouched until a setter runs";
    ring.SetValue(5);
    EXPECT_FLOAT_EQ(image->FillAmount(), 0.0f) << "equal bounds (both 0): an empty ring";
    struct Case {
        float min, max, value, reads, fill;
    };
    // Fill is (value - min) / (max - min) on the clamped value: 3 in 2..4 gives 1 / 2 = 0.5, and
    // 15 in 0..10 reads as 10 and fills 1. Equal bounds such as 4..4 give 0, not a division by
    // zero.
    for (const Case c : {Case{0, 10, 15, 10, 1}, Case{0, 10, -3, 0, 0}, Case{2, 4, 3, 3, 0.5f}, Case{4, 4, 9, 4, 0}}) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " value " << c.value);
        ring.SetMin(c.min);
        ring.SetMax(c.max);
        ring.SetValue(c.value);
        EXPECT_FLOAT_EQ(ring.Value(), c.reads);
        EXPECT_FLOAT_EQ(image->FillAmount(), c.fill);
    }
    // The last case left the bounds at 4..4, so 15 would read as 4 here.
    ring.SetValue(15);
    ring.SetMax(20);  // the stored value is kept unclamped
    EXPECT_FLOAT_EQ(ring.Value(), 15.0f);
    EXPECT_EQ(ring.Fading(), ring.GetComponent<WorldFadingUi>());
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning), 0);
}

TEST_F(CircleProgressTest, ARingNotInFilledModeWarnsAndStillWritesTheFill) {
    CircleProgress& ring = Ring(engine::ImageType::Simple);
    // The warning is already there when Ring returns, before a setter has run.
    EXPECT_EQ(log.Count(engine::LogLevel::Warning,
                        "The image is not set as filled, thus the CircleProgress component won't work as expected."),
              1);
    ring.SetMax(2);
    ring.SetValue(1);
    EXPECT_FLOAT_EQ(image->FillAmount(), 0.5f);
}

}  // namespace circleprogresstest
