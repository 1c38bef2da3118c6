/*
 * Runs keyboard, text, mouse, gyroscope and pause input through the engine's frame loop and checks
 * what a reader of Input sees. Events pushed into the InputModule wait until Engine::Step takes
 * them in, and the static Input functions then answer for that frame, so the order push, step,
 * read matters. The fixture gives its tests a fresh engine with the module added. The last test
 * steps an engine that has no InputModule and expects neutral answers.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/input/Input.h"
#include "engine/input/InputModule.h"
#include "engine/log/Log.h"

namespace engine {
namespace {

class InputTest : public ::testing::Test {
protected:
    // Pushes the events between two frames, then runs the frame that takes them in.
    void Frame(std::initializer_list<InputEvent> events = {}) {
        for (const InputEvent& e : events)
            input.Push(e);
        engine.Step(1.0 / 60.0);
    }

    // Must stay above `input`: members initialise in declaration order, and AddModule needs a
    // constructed engine.
    Engine engine;
    InputModule& input = engine.AddModule<InputModule>();
};

TEST(KeyCodeTest, NamesMatchTheEnum) {
    struct Case {
        KeyCode key;
        const char* name;
    };
    const Case cases[] = {{KeyCode::Escape, "Escape"}, {KeyCode::KeypadEnter, "KeypadEnter"},
                          {KeyCode::X, "X"},           {KeyCode::Alpha0, "Alpha0"},
                          {KeyCode::F12, "F12"},       {KeyCode::LeftControl, "LeftControl"}};
    for (const Case& c : cases) {
        EXPECT_EQ(KeyName(c.key), c.name);
        EXPECT_EQ(KeyCodeFromName(c.name), c.key) << c.name;
    }
    // Every name is distinct, so every key survives the trip through a scenario file.
    for (std::size_t i = 0; i < kKeyCodeCount; ++i) {
        // The cast relies on the key values running from 0 to kKeyCodeCount - 1.
        const auto key = static_cast<KeyCode>(i);
        EXPECT_EQ(KeyCodeFromName(KeyName(key)), key) << KeyName(key);
    }
    // Lookup is case-sensitive, and an unknown or empty name gives nullopt rather than some
    // default key.
    EXPECT_EQ(KeyCodeFromName("escape"), std::nullopt);
    EXPECT_EQ(KeyCodeFromName(""), std::nullopt);
}

TEST_F(InputTest, KeyStateAcrossFrames) {
    struct State {
        bool down, up, held;
    };
    struct Step {
        std::vector<InputEvent> events;
        State expected;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const InputEvent press = InputEvent::KeyDown(KeyCode::Space);
    const InputEvent release = InputEvent::KeyUp(KeyCode::Space);
    // Expected values read down, up, held. Down and up record changes within the frame, while held
    // is the state after its last event: press then release gives {true, true, false}. A repeated
    // press is no new down, and releasing a key that is not held is no up.
    const std::vector<Case> cases = {
        {"press, hold, release",
         {{{press}, {true, false, true}},
          {{}, {false, false, true}},
          {{release}, {false, true, false}},
          {{}, {false, false, false}}}},
        {"pressed and released between two frames",
         {{{press, release}, {true, true, false}}, {{}, {false, false, false}}}},
        {"released and pressed again between two frames",
         {{{press}, {true, false, true}}, {{release, press}, {true, true, true}}}},
        {"repeats while held", {{{press}, {true, false, true}}, {{press}, {false, false, true}}}},
        {"release of a key not held", {{{release}, {false, false, false}}}},
    };
    for (const Case& c : cases) {
        // The cases share one engine, and "repeats while held" ends with Space still down. The
        // first frame lets go of it; the second lets the resulting key-up pass, so it can't leak
        // into the next case's first step.
        Frame({InputEvent::ReleaseAll()});
        Frame();
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            // Frame takes an initializer_list, which can't be built from a vector, so its push and
            // step are repeated here.
            for (const InputEvent& e : c.steps[i].events)
                input.Push(e);
            engine.Step(1.0 / 60.0);
            const State& want = c.steps[i].expected;
            EXPECT_EQ(Input::GetKeyDown(KeyCode::Space), want.down) << c.name << ", frame " << i;
            EXPECT_EQ(Input::GetKeyUp(KeyCode::Space), want.up) << c.name << ", frame " << i;
            EXPECT_EQ(Input::GetKey(KeyCode::Space), want.held) << c.name << ", frame " << i;
            EXPECT_FALSE(Input::GetKey(KeyCode::Return)) << c.name << ", frame " << i;
        }
    }
}

TEST_F(InputTest, EventsWaitForTheNextFrame) {
    Frame();
    input.Push(InputEvent::KeyDown(KeyCode::A));
    input.Push(InputEvent::Text("a"));
    EXPECT_FALSE(Input::GetKey(KeyCode::A));
    EXPECT_EQ(Input::InputString(), "");
    Frame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::A));
}

TEST_F(InputTest, TypedTextKeepsItsOrderForOneFrame) {
    // The key press between the texts adds no character of its own, and the two bytes of the UTF-8
    // "é" arrive whole.
    Frame({InputEvent::Text("h"), InputEvent::KeyDown(KeyCode::I), InputEvent::Text("\xC3\xA9"),
           InputEvent::Text("!")});
    EXPECT_EQ(Input::InputString(), "h\xC3\xA9!");
    Frame();
    EXPECT_EQ(Input::InputString(), "");
}

TEST_F(InputTest, MouseMovementAddsUpWithinAFrameAndResetsAfter) {
    // Movement is summed while position takes the last event: x is 3 + 1 = 4, y is -2 + 1 = -1,
    // and the pointer ends at (101, 51). An empty frame zeroes the axes but keeps the position.
    Frame({InputEvent::MouseMove(3, -2, 100, 50), InputEvent::MouseMove(1, 1, 101, 51)});
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 4.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -1.0f);
    EXPECT_EQ(Input::MousePosition(), Vector3(101, 51, 0));
    Frame();
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(Input::GetAxis("Mouse Y"), 0.0f);
    EXPECT_EQ(Input::MousePosition(), Vector3(101, 51, 0));
}

TEST_F(InputTest, MouseButtonsFollowTheKeyRules) {
    Frame({InputEvent::MouseButton(1, true), InputEvent::MouseButton(0, true),
           InputEvent::MouseButton(0, false)});
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetMouseButton(1));
    Frame();
    EXPECT_FALSE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetMouseButton(1));
    // Indices just outside the valid range, -1 and the count itself, read as not pressed.
    EXPECT_FALSE(Input::GetMouseButton(-1));
    EXPECT_FALSE(Input::GetMouseButton(InputModule::kMouseButtonCount));
}

TEST_F(InputTest, UnknownAxisWarnsOncePerName) {
    // The capture must exist before the first read, since a repeated name stays silent. Two reads
    // of "Horizontal" and one of "Vertical" give two warnings in total; "Mouse X" is a known axis
    // and adds none.
    LogCapture capture;
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    Input::GetAxis("Vertical");
    Input::GetAxis("Mouse X");
    EXPECT_EQ(capture.Count(LogLevel::Warning, "Input axis 'Horizontal' is not set up"), 1);
    EXPECT_EQ(capture.Count(LogLevel::Warning, "Input axis 'Vertical' is not set up"), 1);
    EXPECT_EQ(capture.CountLevel(LogLevel::Warning), 2);
}

TEST_F(InputTest, GyroscopeReportsOnlyWhileEnabled) {
    const Quaternion tilted = Quaternion::Euler(10, 20, 0);
    Frame({InputEvent::GyroAttitude(tilted), InputEvent::GyroRate({0, 1.5f, 0}),
           InputEvent::GyroGravity({0, -1, 0})});
    EXPECT_FALSE(Input::Gyro().Enabled());
    EXPECT_EQ(Input::Gyro().Attitude(), Quaternion::Identity);
    EXPECT_EQ(Input::Gyro().RotationRateUnbiased(), Vector3::Zero);

    // No frame runs after enabling, so these values come from the events taken in while the
    // gyroscope was off: readings are stored regardless and only hidden until it is enabled.
    Input::Gyro().SetEnabled(true);
    EXPECT_TRUE(Input::Gyro().Enabled());
    EXPECT_EQ(Input::Gyro().Attitude(), tilted);
    EXPECT_EQ(Input::Gyro().RotationRateUnbiased(), Vector3(0, 1.5f, 0));
    EXPECT_EQ(Input::Gyro().Gravity(), Vector3(0, -1, 0));
}

TEST_F(InputTest, PauseLetsGoOfEverythingHeld) {
    Frame({InputEvent::KeyDown(KeyCode::Escape), InputEvent::MouseButton(0, true),
           InputEvent::TouchBegin(3, {5, 5})});
    // Gets the first press and touch-begin frame out of the way, so the pause acts on input that
    // is merely held.
    Frame();
    // Pausing and resuming with no step between must still release everything. The next frame
    // reports it as key-up, button-up and a canceled touch, and the touch is gone one frame later.
    engine.SetPaused(true);
    engine.SetPaused(false);
    Frame();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    ASSERT_EQ(Input::TouchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    Frame();
    EXPECT_EQ(Input::TouchCount(), 0);
}

TEST(InputWithoutModuleTest, NothingIsPressed) {
    Engine engine;
    engine.Step(1.0 / 60.0);
    LogCapture capture;
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::InputString(), "");
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(Input::TouchCount(), 0);
    // Without a module there is nothing to switch on, so the request is dropped silently and
    // Enabled stays false.
    Input::Gyro().SetEnabled(true);
    EXPECT_FALSE(Input::Gyro().Enabled());
    EXPECT_EQ(Input::Gyro().Attitude(), Quaternion::Identity);
    EXPECT_EQ(capture.CountLevel(LogLevel::Warning), 0);
}

}  // namespace
}  // namespace engine
