/*
 * Plays sequences of scale tweens and checks which steps are announced, in which order and on
 * about which frame. The fixture subscribes to the sequencer's four events and stores each as a
 * note with the current frame number in front. Run advances that number together with the engine,
 * so tests use it instead of calling Step directly. Tests add steps, start a forward or backward
 * run with Play, let frames pass, and then compare notes and object scales.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "support/EngineFixture.h"
#include "toolkit/tweens/TweenScale.h"
#include "toolkit/tweens/TweenSequencer.h"

using namespace Corvane::Utilities::Tweens;
using engine::SceneObject;

namespace tweensequencertest {

class TweenSequencerTest : public testsupport::EngineTest {
protected:
    TweenSequencerTest() {
        // One frame passes first so that the frames counted later have the fixed delta the timing
        // checks rely on.
        Step();
        sequencer = &SceneObject::Create("Sequencer").AddComponent<TweenSequencer>();
        sequencer->WillBeginPlaying += [this](TweenSequencer*) { Note("begin"); };
        sequencer->WillPlayStep += [this](TweenSequencer*, int i) { Note("will " + std::to_string(i)); };
        sequencer->DidPlayStep += [this](TweenSequencer*, int i) { Note("did " + std::to_string(i)); };
        sequencer->DidFinishPlaying += [this](TweenSequencer*) { Note("end"); };
    }
    // A note looks like "30: did 0". Tests cut it at the colon to compare the text, or read the
    // number in front for timing. Notes made inside Play before any Run carry frame 0.
    void Note(std::string what) { notes.push_back(std::to_string(frame) + ": " + std::move(what)); }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            // Counted before the step, so that events raised during it carry its own number.
            ++frame;
            Step();
        }
    }
    // A scale tween from 1 to 2, idle until played.
    TweenScale& Tween(const std::string& name, float duration) {
        SceneObject& object = SceneObject::Create(name);
        auto& tween = object.AddComponent<TweenScale>();
        // Switched off so that it does not start playing by itself before the sequencer reaches
        // its step.
        tween.SetEnabled(false);
        tween.duration = duration;
        tween.from = engine::Vector3::One;
        tween.to = {2, 2, 2};
        return tween;
    }
    // The full type name is needed because the fixture's own Tween function hides it. The returned
    // reference points into the step list, and adding another step may move that list, so finish
    // changing one step before adding the next.
    TweenSequencer::StepConfig& AddStep(Corvane::Utilities::Tweens::Tween* tween, bool reverse = false) {
        TweenSequencer::StepConfig step;
        if (tween != nullptr) {
            TweenSequencer::TweenPlayConfig config;
            config.tween = tween;
            config.playReverse = reverse;
            step.tweenConfigs.push_back(config);
        }
        sequencer->Steps().push_back(step);
        return sequencer->Steps().back();
    }
    static float Scale(const TweenScale& tween) { return tween.GetTransform().LocalScale().x; }

    TweenSequencer* sequencer = nullptr;
    std::vector<std::string> notes;
    int frame = 0;
};

TEST_F(TweenSequencerTest, StepsRunInOrderEachAfterThePreviousEnded) {
    TweenScale& a = Tween("A", 0.5f);
    TweenScale& b = Tween("B", 0.5f);
    TweenScale& c = Tween("C", 0.5f);
    AddStep(&a);
    AddStep(&b).delay = 0.5f;
    AddStep(&c);
    sequencer->Play(true);
    EXPECT_FLOAT_EQ(Scale(b), 1.0f) << "only the first step is prepared";
    // Three tweens and one delay of half a second each take about 120 frames; the extra ten leave
    // room for the handover between steps.
    Run(120);
    Run(10);
    const std::vector<std::string> expected = {": begin", ": will 0", ": did 0", ": will 1",
                                               ": did 1", ": will 2", ": did 2",  ": end"};
    // Each step plays its tweens at the first step 7 after its delay (at least one frame), and a
    // 0.5 s tween finishes in its 30th frame (the first-frame step counts twice).
    ASSERT_EQ(notes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::string got = notes[i].substr(notes[i].find(':'));
        EXPECT_EQ(got, expected[i]) << i;
    }
    // The conversion stops at the colon, which leaves the frame number.
    const int didZero = std::stoi(notes[2]);
    // Notes 3 and 4 are "will 1" and "did 1", so this is the full length of step 1: about 30
    // frames of delay and 30 of tween.
    const int willTwoAfterDelay = std::stoi(notes[4]) - std::stoi(notes[3]);
    EXPECT_GE(didZero, 29);
    EXPECT_LE(didZero, 32);
    EXPECT_GE(willTwoAfterDelay, 58) << "the half-second delay comes before the step's own half second";
    EXPECT_LE(willTwoAfterDelay, 63);
    EXPECT_FLOAT_EQ(Scale(c), 2.0f);
}

TEST_F(TweenSequencerTest, ABackwardRunStartsAtTheLastStepAndPlaysEachTweenTheOtherWay) {
    TweenScale& a = Tween("A", 0.25f);
    TweenScale& b = Tween("B", 0.25f);
    AddStep(&a);
    // The reverse setting is combined with the direction of the run: reversed on a backward run
    // plays forwards, and the plain tween of step 0 plays backwards.
    AddStep(&b, true);
    sequencer->Play(false);
    EXPECT_FLOAT_EQ(Scale(b), 1.0f) << "b plays forwards on a backward run, so it is shown at its start";
    Run(60);
    // Begin, two notes for each of the two steps, and end make six.
    ASSERT_GE(notes.size(), 6u);
    EXPECT_EQ(notes[1].substr(notes[1].find(':')), ": will 1");
    EXPECT_EQ(notes.back().substr(notes.back().find(':')), ": end");
    EXPECT_FLOAT_EQ(Scale(b), 2.0f);
    EXPECT_FLOAT_EQ(Scale(a), 1.0f) << "a ran in reverse, from its end to its start";
}

TEST_F(TweenSequencerTest, APrepareOnlyStepShowsTheStartAndEndsAfterItsDelay) {
    TweenScale& a = Tween("A", 1);
    // A scale unlike either end of the tween, so that reading 1 afterwards proves the start was
    // applied.
    a.GetTransform().SetLocalScale({5, 5, 5});
    AddStep(&a).prepareOnly = true;
    sequencer->Play(true);
    EXPECT_FLOAT_EQ(Scale(a), 1.0f);
    Run(1);
    EXPECT_EQ(notes.back().substr(notes.back().find(':')), ": end");
    EXPECT_FALSE(a.Enabled()) << "nothing played";
}

TEST_F(TweenSequencerTest, AFixedDurationEndsTheStepCountedFromItsStartAndTheNextOverlaps) {
    TweenScale& a = Tween("A", 5);
    TweenScale& b = Tween("B", 0.25f);
    TweenSequencer::StepConfig& step = AddStep(&a);
    step.delay = 0.5f;
    // The fixed second includes the half-second delay, so the step ends near frame 60. Counted
    // from the end of the delay it would be near frame 90.
    step.hasFixedDuration = true;
    step.fixedDuration = 1;
    AddStep(&b);
    sequencer->Play(true);
    Run(59);
    EXPECT_EQ(notes.back().substr(notes.back().find(':')), ": will 0");
    Run(2);
    EXPECT_EQ(notes.back().substr(notes.back().find(':')), ": will 1") << "one second after the step began";
    // About frame 66: b needs some 15 frames and began around frame 60, so both tweens are
    // running.
    Run(5);
    EXPECT_TRUE(a.Enabled()) << "the first step's tween goes on";
    EXPECT_TRUE(b.Enabled()) << "while the next step's plays";
    Run(30);
    EXPECT_EQ(notes.back().substr(notes.back().find(':')), ": end");
    // Five seconds are about 300 frames, so a is still under way at frame 96. The end of the run
    // does not stop it.
    EXPECT_TRUE(a.Enabled());
}

TEST_F(TweenSequencerTest, StepsSharingAReferenceTweenEachWaitForItsFinish) {
    TweenScale& a = Tween("A", 0.25f);
    AddStep(&a);
    // The second step plays the same tween backwards, so the final scale of 1 shows that both
    // steps really played.
    AddStep(&a, true);
    sequencer->Play(true);
    Run(60);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().substr(notes.back().find(':')), ": end") << "the second step was not left waiting";
    EXPECT_FLOAT_EQ(Scale(a), 1.0f);
}

TEST_F(TweenSequencerTest, WithoutStepsNothingIsAnnounced) {
    sequencer->Play(true);
    sequencer->Play(false);
    Run(2);
    EXPECT_TRUE(notes.empty());
}

TEST_F(TweenSequencerTest, AStepWithNothingToWaitForStallsTheRun) {
    // A step without tweens and without a fixed duration has no event that could end it.
    AddStep(nullptr);
    sequencer->Play(true);
    Run(30);
    EXPECT_EQ(notes.size(), 2u) << "begin and will 0, then nothing";
    // The run is still open at this point, so the sequencer is switched off before the test ends.
    sequencer->SetEnabled(false);
}

}  // namespace tweensequencertest
