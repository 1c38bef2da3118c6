/*
 * Pins down the frame and the phase in which a waiting routine goes on, and how routines end. The
 * small coroutines at the top wait for one thing and then push a mark or a line of text into a
 * vector that belongs to the test. A test starts them on a host component, moves the engine on
 * with Step and compares the vector with what it expects. The coroutines hold plain pointers to
 * those vectors, flags and counters, so these must outlive the routine's last step. Frame numbers
 * rest on 60 frames to a second of game time: 0.1 seconds are 6 frames.
 */
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <stdexcept>

#include "engine/core/World.h"
#include "engine/routines/AsyncOperation.h"
#include "engine/time/Time.h"
#include "support/EngineFixture.h"

using engine::FramePhase;
using engine::Routine;
using engine::SceneObject;

namespace {

// The defaulted comparison takes in both members, so whole vectors of marks can be compared at
// once, and a routine that resumes in the right frame but the wrong phase still fails.
struct Mark {
    std::int64_t frame;
    FramePhase phase;
    friend bool operator==(const Mark&, const Mark&) = default;
};

Mark Now() { return Mark{engine::Time::FrameCount(), engine::Engine::Current().Phase()}; }

// Adds nothing to Component; the tests need an object that routines can belong to.
class Host : public engine::Component {};

// Sets a flag when destroyed, to see when a routine's locals go.
struct Guard {
    // Not owned. The destructor writes through it when the coroutine's locals are destroyed, so
    // the bool must still exist then.
    bool* destroyed;
    ~Guard() { *destroyed = true; }
};

// Never waits, so its whole body runs in the first step. The co_return is what makes it a
// coroutine, as it has no co_await.
Routine Mark1(std::vector<Mark>* marks) {
    marks->push_back(Now());
    co_return;
}
Routine AfterNextFrame(std::vector<Mark>* marks) {
    co_await engine::NextFrame();
    marks->push_back(Now());
}
Routine AfterSeconds(std::vector<Mark>* marks, double s) {
    co_await engine::Seconds(s);
    marks->push_back(Now());
}
Routine AfterRealSeconds(std::vector<Mark>* marks, double s) {
    co_await engine::RealSeconds(s);
    marks->push_back(Now());
}
Routine AfterEndOfFrameTwice(std::vector<Mark>* marks) {
    co_await engine::EndOfFrame();
    marks->push_back(Now());
    co_await engine::EndOfFrame();  // begun in step 11: the next frame's
    marks->push_back(Now());
}
// The flag comes as a pointer and is read anew at each test of the condition; a bool by value
// would stay as it was at the start.
Routine AfterUntil(std::vector<Mark>* marks, const bool* flag) {
    co_await engine::Until([flag] { return *flag; });
    marks->push_back(Now());
}
// The operation is passed by value, yet the test completes its own object and this one resumes, so
// copies must share their state.
Routine AfterOperation(std::vector<Mark>* marks, engine::AsyncOperation op) {
    co_await op;
    marks->push_back(Now());
}
// Counts before it waits, so after the start and n frames the counter is n + 1. The loop has no
// exit: the guard's flag can be set only when the routine is stopped from outside.
Routine Forever(bool* destroyed, int* steps) {
    Guard guard{destroyed};
    while (true) {
        ++*steps;
        co_await engine::NextFrame();
    }
}

class RoutineTest : public testsupport::EngineTest {
protected:
    // Made by a member initializer, which runs after the base fixture is built, so the engine is
    // there to create objects in.
    Host& host = SceneObject::Create("Host").AddComponent<Host>();
    std::vector<Mark> marks;
};

// Two frames have passed and the engine is between frames, hence {2, Idle}. A first step put off
// to the next frame would give frame 3 and another phase.
TEST_F(RoutineTest, FirstStepRunsInsideStartRoutine) {
    Step(2);
    host.StartRoutine(Mark1(&marks));
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0], (Mark{2, FramePhase::Idle}));
}

TEST_F(RoutineTest, EachWaitResumesInItsFrameAndStep) {
    struct Case {
        const char* name;
        std::function<Routine(std::vector<Mark>*)> make;
        std::vector<Mark> expected;  // frames counted from the frame the wait began in (between frames)
    };
    // Seconds become frames at 60 to the second: 1.0 gives 60, 0.5 gives 30 and 0.1 gives 6. Zero
    // and negative waits still take one frame.
    const std::vector<Case> cases = {
        {"next frame", AfterNextFrame, {{1, FramePhase::Routines}}},
        {"seconds 0 still waits a frame", [](auto* m) { return AfterSeconds(m, 0.0); }, {{1, FramePhase::Routines}}},
        {"negative seconds", [](auto* m) { return AfterSeconds(m, -1.0); }, {{1, FramePhase::Routines}}},
        {"one second at 60 fps", [](auto* m) { return AfterSeconds(m, 1.0); }, {{60, FramePhase::Routines}}},
        {"a tenth", [](auto* m) { return AfterSeconds(m, 0.1); }, {{6, FramePhase::Routines}}},
        {"real seconds", [](auto* m) { return AfterRealSeconds(m, 0.5); }, {{30, FramePhase::Routines}}},
        {"end of frame", AfterEndOfFrameTwice, {{1, FramePhase::EndOfFrame}, {2, FramePhase::EndOfFrame}}},
    };
    // Makes the first case begin in frame 3 and not in 0, so a wait that mistook a frame count for
    // an absolute frame number would show.
    Step(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Mark> got;
        const std::int64_t began = engine::Time::FrameCount();
        host.StartRoutine(c.make(&got));
        // Must be longer than the longest wait, 60 frames, or that case would have no mark.
        Step(70);
        // Turns absolute frames into frames since the start. The first case begins in 3 and
        // resumes in 4, which becomes 1.
        for (Mark& m : got) m.frame -= began;
        EXPECT_EQ(got, c.expected);
    }
}

// Here the wait begins in Update, before the end of frame 2 has come, so it resumes in frame 2
// itself. The second wait begins in that end-of-frame phase and so falls to frame 3.
TEST_F(RoutineTest, EndOfFrameBegunDuringTheFrameResumesInThatFrame) {
    class Starter : public engine::Component {
    public:
        std::vector<Mark>* marks = nullptr;
        void Update() override {
            if (engine::Time::FrameCount() == 2) StartRoutine(AfterEndOfFrameTwice(marks));
        }
    };
    auto& starter = SceneObject::Create("S").AddComponent<Starter>();
    starter.marks = &marks;
    Step(4);
    EXPECT_EQ(marks, (std::vector<Mark>{{2, FramePhase::EndOfFrame}, {3, FramePhase::EndOfFrame}}));
}

// With scale 0 the real wait of 0.5 seconds ends in frame 30 while the game-time wait has not
// moved after 60. Scale 2 then gives 1/30 second of game time a frame, so 0.5 seconds need 15 more
// frames: 60 + 15 = 75.
TEST_F(RoutineTest, TimeScaleZeroFreezesGameTimeWaitsOnly) {
    std::vector<Mark> real;
    host.StartRoutine(AfterSeconds(&marks, 0.5));
    host.StartRoutine(AfterRealSeconds(&real, 0.5));
    engine::Time::SetTimeScale(0);
    Step(60);
    EXPECT_TRUE(marks.empty());
    EXPECT_EQ(real, (std::vector<Mark>{{30, FramePhase::Routines}}));
    engine::Time::SetTimeScale(2);
    Step(15);
    EXPECT_EQ(marks, (std::vector<Mark>{{75, FramePhase::Routines}}));
}

// The flag and the operation change between frames 3 and 4. Neither change resumes a routine by
// itself; both are noticed in the routines phase of frame 4.
TEST_F(RoutineTest, UntilAndOperationsAreTestedOnceAFrameInStepSeven) {
    bool flag = false;
    engine::AsyncOperation op;
    std::vector<Mark> opMarks;
    host.StartRoutine(AfterUntil(&marks, &flag));
    host.StartRoutine(AfterOperation(&opMarks, op));
    Step(3);
    flag = true;
    op.Complete();
    EXPECT_TRUE(marks.empty());
    Step();
    EXPECT_EQ(marks, (std::vector<Mark>{{4, FramePhase::Routines}}));
    EXPECT_EQ(opMarks, (std::vector<Mark>{{4, FramePhase::Routines}}));
}

// With frames at 0 the loop never waits, and the child ends in the step it began in.
Routine Child(std::vector<std::string>* log, int frames) {
    log->push_back("child begins");
    for (int i = 0; i < frames; ++i) co_await engine::NextFrame();
    log->push_back("child ends " + std::to_string(engine::Time::FrameCount()));
}
Routine Parent(std::vector<std::string>* log, int childFrames) {
    log->push_back("parent begins");
    co_await Child(log, childFrames);
    log->push_back("parent continues " + std::to_string(engine::Time::FrameCount()));
}

// The first run needs no Step at all: the four lines are written inside StartRoutine, in frame 0.
// In the second the child waits two frames, and the parent goes on in frame 2, the same frame the
// child ends in.
TEST_F(RoutineTest, AwaitingARoutineRunsItAsPartOfTheCaller) {
    std::vector<std::string> steps;
    host.StartRoutine(Parent(&steps, 0));
    EXPECT_THAT(steps, testing::ElementsAre("parent begins", "child begins", "child ends 0", "parent continues 0"))
        << "a child that ends in its first step does not suspend its parent";
    steps.clear();
    host.StartRoutine(Parent(&steps, 2));
    Step(3);
    EXPECT_THAT(steps, testing::ElementsAre("parent begins", "child begins", "child ends 2", "parent continues 2"));
}

// The child would wait 100 frames, so it is still waiting when its parent is stopped. A count of 0
// shows that it did not stay behind in the scheduler.
TEST_F(RoutineTest, StoppingTheParentStopsItsChild) {
    std::vector<std::string> steps;
    auto handle = host.StartRoutine(Parent(&steps, 100));
    Step();
    host.StopRoutine(handle);
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_EQ(engine.Routines().Count(), 0u);
}

// The handle is taken by value, so the coroutine keeps its own copy across the wait; a reference
// could outlive what it names.
Routine WaitFor(engine::RoutineHandle other, std::vector<Mark>* marks) {
    co_await other;
    marks->push_back(Now());
}

// 0.1 seconds end in frame 6, and the waiting routine resumes in that same frame, not one later.
TEST_F(RoutineTest, AwaitingAHandleContinuesWhenThatRoutineEnds) {
    std::vector<Mark> inner;
    auto handle = host.StartRoutine(AfterSeconds(&inner, 0.1));
    host.StartRoutine(WaitFor(handle, &marks));
    Step(10);
    EXPECT_EQ(marks, (std::vector<Mark>{{6, FramePhase::Routines}}));
}

TEST_F(RoutineTest, StopByHandleDisableAndDestroyEndTheRoutineAtOnce) {
    struct Case {
        const char* name;
        std::function<void(Host&, engine::RoutineHandle&)> stop;
    };
    // Each entry ends the routine another way. After "destroy immediately" the component is gone,
    // so the checks below use the handle and the locals and not h.
    const std::vector<Case> cases = {
        {"handle", [](Host& h, engine::RoutineHandle& r) { h.StopRoutine(r); }},
        {"disable", [](Host& h, engine::RoutineHandle&) { h.SetEnabled(false); }},
        {"deactivate", [](Host& h, engine::RoutineHandle&) { h.GetSceneObject().SetActive(false); }},
        {"destroy immediately", [](Host& h, engine::RoutineHandle&) { engine::DestroyImmediate(&h); }},
        {"stop all", [](Host& h, engine::RoutineHandle&) { h.StopAllRoutines(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host& h = SceneObject::Create("H").AddComponent<Host>();
        bool destroyed = false;
        int steps = 0;
        auto handle = h.StartRoutine(Forever(&destroyed, &steps));
        Step(2);
        // One step inside StartRoutine and one in each of the two frames.
        EXPECT_EQ(steps, 3);
        c.stop(h, handle);
        EXPECT_TRUE(destroyed) << "locals are destroyed at once";
        EXPECT_FALSE(handle.IsRunning());
        Step(2);
        EXPECT_EQ(steps, 3);
    }
}

// Destroy waits for the end of the frame, unlike DestroyImmediate. The routine has had its first
// step and gets one more, so steps is 2.
TEST_F(RoutineTest, DeferredDestroyStopsRoutinesAtTheEndOfTheFrame) {
    bool destroyed = false;
    int steps = 0;
    host.StartRoutine(Forever(&destroyed, &steps));
    engine::Destroy(&host.GetSceneObject());
    EXPECT_FALSE(destroyed);
    Step();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(steps, 2) << "it still ran in step 7 of the frame its object was destroyed in";
}

// Takes a pointer to the handle because the handle gets its value after StartRoutine returns. The
// first wait comes before *self is read for that reason.
Routine StopsItself(engine::RoutineHandle* self, bool* destroyed, int* after) {
    Guard guard{destroyed};
    co_await engine::NextFrame();
    engine::RoutineScheduler::Current().Stop(*self);
    ++*after;  // the current step still finishes
    co_await engine::NextFrame();
    ++*after;
}

// Stop cannot cut off the step it is called from, so the first increment runs. The next co_await
// is where the routine ends, which leaves after at 1 and destroys the guard.
TEST_F(RoutineTest, ARoutineStoppingItselfEndsAfterItsCurrentStep) {
    engine::RoutineHandle handle;
    bool destroyed = false;
    int after = 0;
    handle = host.StartRoutine(StopsItself(&handle, &destroyed, &after));
    Step(3);
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(after, 1);
}

// Waits first, so the exception rises while the scheduler resumes the routine and not inside
// StartRoutine.
Routine Throws() {
    co_await engine::NextFrame();
    throw std::runtime_error("boom");
}

TEST_F(RoutineTest, AnErrorInARoutineIsLoggedAndEndsIt) {
    auto handle = host.StartRoutine(Throws());
    Step();
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "boom"), 1);
}

// Mark1 writes its mark in its first step, so an empty vector shows that not even that step ran.
TEST_F(RoutineTest, StartingOnAnInactiveObjectIsRefused) {
    host.GetSceneObject().SetActive(false);
    auto handle = host.StartRoutine(Mark1(&marks));
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_TRUE(marks.empty());
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "inactive"), 1);
}

// Started in the order 0.3, 0.1, 0.2, so that start order and due order differ: the waits end in
// frames 18, 6 and 12.
TEST_F(RoutineTest, ManyTimedWaitsResumeInDueOrder) {
    std::vector<Mark> a, b, c;
    host.StartRoutine(AfterSeconds(&a, 0.3));
    host.StartRoutine(AfterSeconds(&b, 0.1));
    host.StartRoutine(AfterSeconds(&c, 0.2));
    Step(20);
    EXPECT_EQ(a[0].frame, 18);
    EXPECT_EQ(b[0].frame, 6);
    EXPECT_EQ(c[0].frame, 12);
}

// The name is taken by value so that the coroutine holds its own string during the wait. It is not
// needed after the push, so it can be moved out.
Routine NoteAfterSeconds(std::vector<std::string>* order, std::string name, double s) {
    co_await engine::Seconds(s);
    order->push_back(std::move(name));
}

TEST_F(RoutineTest, EqualDueTimesResumeInTheOrderTheyBegan) {
    // "a" and "b" begin long waits; "c" and "d" begin short ones 61 frames later that fall due at
    // the very same time, so the long waits reach the near-due heap after the short ones.
    std::vector<std::string> order;
    host.StartRoutine(NoteAfterSeconds(&order, "a", 2.0));
    host.StartRoutine(NoteAfterSeconds(&order, "b", 2.0));
    Step(61);
    // After 61 frames now is a little over 1, within a factor of two of 2.0, so 2.0 - now has no
    // rounding error and adding it back gives exactly 2.0. A due time off by the last bit would
    // make this a test of times, not of ties.
    const double now = engine::Time::GameTimeExact();
    ASSERT_EQ(now + (2.0 - now), 2.0) << "the short waits must fall due at exactly the same time";
    host.StartRoutine(NoteAfterSeconds(&order, "c", 2.0 - now));
    host.StartRoutine(NoteAfterSeconds(&order, "d", 2.0 - now));
    Step(58);
    EXPECT_TRUE(order.empty()) << "frame 119";
    Step();
    EXPECT_THAT(order, testing::ElementsAre("a", "b", "c", "d")) << "all in frame 120, in begun order";
}

// --- Delayed named calls ---

TEST_F(RoutineTest, InvokeCallsTheNamedOperationWhenDue) {
    auto& r = testsupport::AddRecorder(SceneObject::Create("R"), "r");
    // Half a second is 30 frames: nothing after 29, the call in the 30th, and then the call is no
    // longer pending.
    r.Invoke("Ping", 0.5f);
    EXPECT_TRUE(r.IsInvoking("Ping"));
    Step(29);
    EXPECT_EQ(r.pings, 0);
    Step();
    EXPECT_EQ(r.pings, 1);
    EXPECT_FALSE(r.IsInvoking("Ping"));
}

TEST_F(RoutineTest, InvokeRules) {
    struct Case {
        const char* name;
        std::function<void(testsupport::Recorder&)> between;
        int expectedPings;
    };
    // The call is due after 6 frames, each change is made before the first of them, and 10 frames
    // are run. Disabling the component keeps the pending call, while deactivating its object means
    // it is not made.
    const std::vector<Case> cases = {
        {"cancelled by name", [](auto& r) { r.CancelInvoke("Ping"); }, 0},
        {"cancelled all", [](auto& r) { r.CancelInvoke(); }, 0},
        {"disabled receivers still get it", [](auto& r) { r.SetEnabled(false); }, 1},
        {"inactive objects do not", [](auto& r) { r.GetSceneObject().SetActive(false); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& r = testsupport::AddRecorder(SceneObject::Create("R"), "r");
        r.Invoke("Ping", 0.1f);
        c.between(r);
        Step(10);
        EXPECT_EQ(r.pings, c.expectedPings);
    }
}

// Both errors are counted without a Step, so a bad name is refused when Invoke is called and not
// when the call falls due. SetValue fails because it takes an argument.
TEST_F(RoutineTest, InvokeOfAnUnknownOperationIsAnError) {
    auto& r = testsupport::AddRecorder(SceneObject::Create("R"), "r");
    r.Invoke("Pong", 0.1f);
    r.Invoke("SetValue", 0.1f);
    EXPECT_EQ(log.Count(engine::LogLevel::Error, "is not an operation without arguments"), 2);
    EXPECT_FALSE(r.IsInvoking("Pong"));
}

}  // namespace
