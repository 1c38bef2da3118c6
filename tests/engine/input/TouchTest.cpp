/*
 * Checks how touch events become per-frame touches with a phase, position, movement and tap count.
 * Each Frame call pushes events and steps the engine, after which the touches are read by index or
 * through Find. A finished touch stays visible for the frame that reports its end and is dropped
 * in the next.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "engine/Engine.h"
#include "engine/input/Input.h"
#include "engine/input/InputModule.h"
#include "engine/log/Log.h"

namespace engine {
namespace {

class TouchTest : public ::testing::Test {
protected:
    void Frame(std::initializer_list<InputEvent> events = {}) {
        for (const InputEvent& e : events)
            input.Push(e);
        engine.Step(1.0 / 60.0);
    }
    // The touch of `fingerId` this frame; fails the test when there is none.
    Touch Find(int fingerId) {
        for (int i = 0; i < Input::TouchCount(); ++i) {
            if (Input::GetTouch(i).fingerId == fingerId) return Input::GetTouch(i);
        }
        // ASSERT macros can't be used in a function that returns a value, so this records a
        // failure and hands back a default touch.
        ADD_FAILURE() << "no touch for finger " << fingerId;
        return Touch{};
    }

    Engine engine;
    InputModule& input = engine.AddModule<InputModule>();
};

TEST_F(TouchTest, PhasesAcrossFrames) {
    Frame({InputEvent::TouchBegin(1, {10, 10})});
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Find(1).phase, TouchPhase::Began);
    EXPECT_EQ(Find(1).tapCount, 1);

    Frame();
    EXPECT_EQ(Find(1).phase, TouchPhase::Stationary);

    // The delta spans the whole frame, from (10, 10) to (20, 12), not just the last move's (5, 2).
    Frame({InputEvent::TouchMove(1, {15, 10}), InputEvent::TouchMove(1, {20, 12})});
    EXPECT_EQ(Find(1).phase, TouchPhase::Moved);
    EXPECT_EQ(Find(1).position, Vector2(20, 12));
    EXPECT_EQ(Find(1).deltaPosition, Vector2(10, 2));
    EXPECT_GT(Find(1).deltaTime, 0.0f);

    Frame();
    EXPECT_EQ(Find(1).phase, TouchPhase::Stationary);
    EXPECT_EQ(Find(1).deltaPosition, Vector2::Zero);

    // The end event carries its own position, so the final frame still has movement: (22, 12)
    // minus (20, 12).
    Frame({InputEvent::TouchEnd(1, {22, 12})});
    EXPECT_EQ(Find(1).phase, TouchPhase::Ended);
    EXPECT_EQ(Find(1).deltaPosition, Vector2(2, 0));

    Frame();
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(TouchTest, ATapWithinOneFrameStillShowsBegan) {
    // Both events arrive in one frame, but a touch shows one phase at a time, so Ended is held
    // back a frame.
    Frame({InputEvent::TouchBegin(4, {1, 1}), InputEvent::TouchEnd(4, {1, 1})});
    EXPECT_EQ(Find(4).phase, TouchPhase::Began);
    Frame();
    EXPECT_EQ(Find(4).phase, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST_F(TouchTest, AFingerReusedRightAfterEndingBeginsInTheNextFrame) {
    Frame({InputEvent::TouchBegin(1, {10, 10})});
    // The new touch waits until the old one has shown Ended, so one finger id never appears twice
    // in a frame.
    Frame({InputEvent::TouchEnd(1, {10, 10}), InputEvent::TouchBegin(1, {300, 300})});
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Find(1).phase, TouchPhase::Ended);
    Frame();
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Find(1).phase, TouchPhase::Began);
    EXPECT_EQ(Find(1).position, Vector2(300, 300));
}

TEST_F(TouchTest, FingersKeepTheOrderTheyWentDownIn) {
    Frame({InputEvent::TouchBegin(5, {0, 0}), InputEvent::TouchBegin(2, {50, 0})});
    // A cancel has no position, so finger 2 keeps its last one, (50, 0). Order follows touch-down,
    // not finger id.
    Frame({InputEvent::TouchEnd(5, {0, 0}), InputEvent::TouchCancel(2)});
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 5);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 2);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Canceled);
    EXPECT_EQ(Input::GetTouch(1).position, Vector2(50, 0));
}

TEST_F(TouchTest, QuickTapsAtTheSamePlaceCountUp) {
    Frame({InputEvent::TouchBegin(0, {100, 100})});
    Frame({InputEvent::TouchEnd(0, {100, 100})});
    // Two frames after the first touch and only (5, -2) away, this counts as a second tap. The
    // later one at (400, 400) is too far off and starts again at 1.
    Frame({InputEvent::TouchBegin(0, {105, 98})});
    EXPECT_EQ(Find(0).tapCount, 2);
    Frame({InputEvent::TouchEnd(0, {105, 98})});
    Frame({InputEvent::TouchBegin(0, {400, 400})});
    EXPECT_EQ(Find(0).tapCount, 1);
}

TEST_F(TouchTest, IndexOutOfRangeWarns) {
    LogCapture capture;
    const Touch none = Input::GetTouch(0);
    EXPECT_EQ(none.fingerId, -1);
    EXPECT_EQ(capture.Count(LogLevel::Warning, "touch index 0 is out of range"), 1);
}

}  // namespace
}  // namespace engine
