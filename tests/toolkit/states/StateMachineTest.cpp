/*
 * Drives a state machine through its start, direct switches and flag transitions, and checks the
 * order in which states and events report. The fixture builds an object with three child states,
 * two of them listed in the machine and one left out on purpose. States and event handlers write
 * to one shared list of notes, so a single comparison covers their relative order. A test first
 * calls Wake, which finishes the build and subscribes to the events, and then Step, which enters
 * the default state. Transitions that must be present from the start are added before Wake.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"
#include "toolkit/states/FlagStateTransition.h"
#include "toolkit/states/StateMachine.h"

using namespace Corvane::Utilities::States;
using engine::SceneObject;

namespace statemachinetest {

// A state that notes when it is entered and left, and whether its object was active then.
class NotingState : public State {
public:
    // Has to be set before the state is first started or stopped, since both overrides write
    // through it unchecked; AddState does so.
    std::vector<std::string>* notes = nullptr;
    // The note is taken before the base class runs, so it shows what the machine had already done
    // to the object by the time it made the call.
    void StartState(StateMachine* machine, State* prev) override {
        notes->push_back("start " + Name() + (GetSceneObject().ActiveSelf() ? " (on)" : " (off)"));
        State::StartState(machine, prev);
    }
    void StopState(StateMachine* machine, State* next) override {
        notes->push_back("stop " + Name() + (GetSceneObject().ActiveSelf() ? " (on)" : " (off)"));
        State::StopState(machine, next);
    }
};

class StateMachineTest : public testsupport::EngineTest {
protected:
    StateMachineTest() {
        root = &SceneObject::Create("Flow");
        a = &AddState("A");
        b = &AddState("B");
        stray = &AddState("Stray");
        // The machine is added inside a build scope so that its default state and list are filled
        // in before Wake finishes the build.
        engine::World::BuildScope scope(engine::World::Current());
        machine = &root->AddComponent<StateMachine>();
        std::string error;
        // References such as "#A" are resolved by looking up the object of that name, so the
        // states must exist before this call.
        EXPECT_TRUE(testsupport::SetFields(*machine, engine::Json{{"defaultState", "#A"}, {"states", {"#A", "#B"}}},
                                           error, [](std::string_view id) { return SceneObject::Find(id); }))
            << error;
    }
    NotingState& AddState(const std::string& name) {
        SceneObject& object = SceneObject::Create(name);
        object.GetTransform().SetParent(&root->GetTransform());
        auto& state = object.AddComponent<NotingState>();
        state.notes = &notes;
        return state;
    }
    // Subscribes after the build is finished but before any Step. The default state is entered on
    // the first Step, so the handlers still hear that first change.
    void Wake() {
        engine::World::Current().FinishBuild(*root);
        machine->CurrentStateWillChange += [this](StateMachine*, State* from, State* to) {
            notes.push_back("will " + Named(from) + "->" + Named(to));
        };
        // This event passes the new state first and the old one second, the reverse of the event
        // above.
        machine->CurrentStateChanged += [this](StateMachine*, State* now, State* previous) {
            notes.push_back("changed " + Named(now) + " from " + Named(previous));
        };
    }
    static std::string Named(State* state) { return state != nullptr ? state->Name() : "none"; }

    SceneObject* root = nullptr;
    NotingState* a = nullptr;
    NotingState* b = nullptr;
    NotingState* stray = nullptr;
    StateMachine* machine = nullptr;
    std::vector<std::string> notes;
};

TEST_F(StateMachineTest, StartsWithEveryStateOffThenEntersTheDefault) {
    Wake();
    EXPECT_FALSE(a->GetSceneObject().ActiveSelf());
    EXPECT_FALSE(b->GetSceneObject().ActiveSelf());
    EXPECT_TRUE(stray->GetSceneObject().ActiveSelf()) << "only listed states are switched off";
    EXPECT_EQ(machine->CurrentState(), nullptr);
    // Waking leaves the machine without a current state; the first frame enters the default, with
    // no previous state to stop.
    Step();
    EXPECT_EQ(machine->CurrentState(), a);
    EXPECT_EQ(notes, (std::vector<std::string>{"will none->A", "start A (on)", "changed A from none"}));
}

TEST_F(StateMachineTest, ASwitchStopsTheOldStateBeforeStartingTheNew) {
    Wake();
    Step();
    notes.clear();
    machine->SetCurrentState(b);
    // The old object is still on when its state is stopped, and the new one is already on when its
    // state is started. The two events enclose the whole switch.
    EXPECT_EQ(notes, (std::vector<std::string>{"will A->B", "stop A (on)", "start B (on)", "changed B from A"}));
    EXPECT_FALSE(a->GetSceneObject().ActiveSelf());
    EXPECT_TRUE(b->GetSceneObject().ActiveSelf());
}

TEST_F(StateMachineTest, TheCurrentStateAndUnlistedStatesAreIgnored) {
    Wake();
    Step();
    notes.clear();
    machine->SetCurrentState(a);
    EXPECT_TRUE(notes.empty()) << "the current state raises nothing";
    // Choosing the current state again is quietly ignored, while an unlisted state below is
    // ignored with a log message.
    EXPECT_FALSE(log.Contains("StateMachine"));
    machine->SetCurrentState(stray);
    machine->SetCurrentState(nullptr);
    EXPECT_TRUE(notes.empty());
    EXPECT_EQ(machine->CurrentState(), a);
    EXPECT_TRUE(log.Contains("StateMachine 'Flow': 'Stray' is not one of its states"));
}

TEST_F(StateMachineTest, ASetFlagSwitchesOnTheNextFrameAndAgainOnLaterVisits) {
    auto& toB = testsupport::AddAuthored<FlagStateTransition>(a->GetSceneObject(),
                                                             "Corvane.Utilities.States.FlagStateTransition",
                                                             engine::Json{{"nextState", "#B"}});
    Wake();
    Step();
    // Setting the flag alone changes nothing at once; the transition is looked at during the next
    // frame.
    toB.SetFlag(true);
    EXPECT_EQ(machine->CurrentState(), a);
    Step();
    EXPECT_EQ(machine->CurrentState(), b);
    // A direct switch ignores the flag, but the following frame finds it still set and moves on to
    // B again.
    machine->SetCurrentState(a);
    Step();
    EXPECT_EQ(machine->CurrentState(), b) << "the flag stayed set";
    toB.SetFlag(false);
    machine->SetCurrentState(a);
    // Several frames pass so that a transition acting late would be seen too.
    Step(3);
    EXPECT_EQ(machine->CurrentState(), a);
}

TEST_F(StateMachineTest, ATransitionToAMissingOrUnlistedStateWarnsOnceAndDoesNothing) {
    auto& toStray = testsupport::AddAuthored<FlagStateTransition>(
        a->GetSceneObject(), "Corvane.Utilities.States.FlagStateTransition", engine::Json{{"nextState", "#Stray"}});
    // The flag is set before the machine wakes, so the transition is ready to fire as soon as A
    // has been entered.
    toStray.SetFlag(true);
    Wake();
    Step(5);
    EXPECT_EQ(machine->CurrentState(), a);
    // The flag stays set for all five frames, yet the unlisted target is reported once, not once
    // per frame.
    EXPECT_EQ(log.CountLevel(engine::LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains("'Stray' is not one of the machine's states"));
    engine::DestroyImmediate(&stray->GetSceneObject());
    Step(5);
    EXPECT_EQ(machine->CurrentState(), a) << "a destroyed next state counts as none";
}

}  // namespace statemachinetest
