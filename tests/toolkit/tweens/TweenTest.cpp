/*
 * Checks how tweens turn time into progress, progress into an eased value, and that value into a
 * change on an object. The first tests use a probe that records its samples, covering easing,
 * curves, delays, repetition styles and finish callbacks. The later ones cover Begin, which reuses
 * or adds a tween on an object, and the concrete kinds that write alpha, colour, volume, text,
 * position or size. Timing tests count frames of a sixtieth of a second, and starting a play
 * already takes one step, so expected counts are often one below duration times 60. Value tests
 * call Sample directly and so need no frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/Light.h"
#include "engine/time/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/PanelGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "support/Authoring.h"
#include "support/EngineFixture.h"
#include "toolkit/tweens/TweenAlpha.h"
#include "toolkit/tweens/TweenAnchoredSize.h"
#include "toolkit/tweens/TweenColor.h"
#include "toolkit/tweens/TweenPosition.h"
#include "toolkit/tweens/TweenRotation.h"
#include "toolkit/tweens/TweenScale.h"
#include "toolkit/tweens/TweenText.h"
#include "toolkit/tweens/TweenTransform.h"
#include "toolkit/tweens/TweenVolume.h"

using namespace Corvane::Utilities::Tweens;
using engine::SceneObject;

namespace tweentest {

// Keeps every sample it is handed, so tests see the eased factor and the finished flag.
class ProbeTween : public Tween {
public:
    struct Seen {
        float value;
        bool finished;
    };
    std::vector<Seen> samples;
    // Raw progress from 0 to 1, before easing or a curve is applied, unlike the values in samples.
    float Factor() const { return factor; }
    bool Started() const { return started; }

protected:
    void OnUpdate(float value, bool isFinished) override { samples.push_back({value, isFinished}); }
};

class TweenTest : public testsupport::EngineTest {
protected:
    TweenTest() {
        Step();  // every later frame has the fixed delta
    }
    // The time scale is global, so a test that changes it would otherwise slow down the tests run
    // after it.
    ~TweenTest() override { engine::Time::SetTimeScale(1); }

    // A probe that is idle until played, as a tween authored disabled is.
    ProbeTween& Probe(float duration, Tween::Style style = Tween::Style::Once) {
        ProbeTween& probe = SceneObject::Create("Probe").AddComponent<ProbeTween>();
        // A new component starts enabled and would play by itself on the next frame; PlayForward
        // and PlayReverse switch it on again.
        probe.SetEnabled(false);
        probe.duration = duration;
        probe.style = style;
        return probe;
    }
    // A tween switches itself off when it finishes, so this counts the frames to the finish. It
    // steps before looking, so a tween that is already off gives 1, and one still on after the
    // limit gives -1.
    int FramesUntilDisabled(Tween& tween, int limit) {
        for (int frame = 1; frame <= limit; ++frame) {
            Step();
            if (!tween.Enabled()) return frame;
        }
        return -1;
    }
};

struct EaseCase {
    Tween::Method method;
    // Selects the stronger variant of the sine based methods; the linear and bounce rows leave it
    // false.
    bool steeper;
    float input;
    float expected;
};

TEST_F(TweenTest, EasingFormulasGiveKnownValues) {
    // The sine rows can be checked by hand. EaseIn at 0.5 is 1 - sin(45 degrees) = 0.2929, and its
    // steeper form is the square, 0.0858. EaseOut at 0.5 is sin(45 degrees) = 0.7071, and steeper
    // is 1 - 0.2929 squared = 0.9142. EaseInOut at 0.25 is 0.25 - 1 / (2 pi) = 0.0908. BounceOut
    // mirrors BounceIn: at 0.8 it is 1 - 0.30274 = 0.69726.
    const EaseCase cases[] = {
        {Tween::Method::Linear, false, 0.3f, 0.3f},
        {Tween::Method::Linear, false, 1.5f, 1.0f},  // the input is clamped first
        {Tween::Method::Linear, false, -0.5f, 0.0f},
        {Tween::Method::EaseIn, false, 0.5f, 0.2928932f},
        {Tween::Method::EaseIn, true, 0.5f, 0.0857864f},
        {Tween::Method::EaseOut, false, 0.5f, 0.7071068f},
        {Tween::Method::EaseOut, true, 0.5f, 0.9142136f},
        {Tween::Method::EaseInOut, false, 0.25f, 0.0908451f},
        {Tween::Method::EaseInOut, false, 0.5f, 0.5f},
        {Tween::Method::EaseInOut, true, 0.25f, 0.0165055f},
        {Tween::Method::EaseInOut, true, 0.75f, 0.9834945f},
        {Tween::Method::BounceIn, false, 0.2f, 0.30274f},
        {Tween::Method::BounceIn, false, 0.363f, 0.9972936f},  // just under 1 at the end of the first arc
        {Tween::Method::BounceIn, false, 0.5f, 0.765625f},
        {Tween::Method::BounceIn, false, 0.8f, 0.94f},
        {Tween::Method::BounceIn, false, 0.95f, 0.9845313f},
        {Tween::Method::BounceOut, false, 0.8f, 0.69726f},
    };
    ProbeTween& probe = Probe(1);
    for (const EaseCase& c : cases) {
        probe.method = c.method;
        probe.steeperCurves = c.steeper;
        // One probe serves all the cases, so old samples are dropped to show that one Sample call
        // gives exactly one update.
        probe.samples.clear();
        probe.Sample(c.input, false);
        ASSERT_EQ(probe.samples.size(), 1u);
        EXPECT_NEAR(probe.samples[0].value, c.expected, 2e-6f)
            << "method " << static_cast<int>(c.method) << " steeper " << c.steeper << " at " << c.input;
    }
    // The next arc starts at 1 (the first one ends slightly above it).
    EXPECT_NEAR(Tween::BounceLogic(0.363636f), 1.0f, 1e-4f);
    // Just below the border the first arc gives about 1.0008, so code that uses a bounce value
    // must not assume it stays within 0 and 1.
    EXPECT_GT(Tween::BounceLogic(0.3636359f), 1.0f);
}

TEST_F(TweenTest, TheCurveShapesTheEasedValue) {
    ProbeTween& probe = Probe(1);
    probe.method = Tween::Method::EaseInOut;
    // This curve doubles its input. Easing 0.25 first and then doubling gives 0.1817; reading the
    // raw 0.25 would give 0.5.
    probe.animationCurve = engine::AnimationCurve::Linear(0, 0, 1, 2);
    probe.Sample(0.25f, false);
    EXPECT_NEAR(probe.samples.back().value, 2 * 0.0908451f, 1e-5f) << "the curve reads the eased value";
    probe.animationCurve = engine::AnimationCurve();
    probe.Sample(0.25f, false);
    EXPECT_NEAR(probe.samples.back().value, 0.0908451f, 1e-6f) << "a curve without keys is no curve";
}

TEST_F(TweenTest, AOncePlayOnRealTimeRunsItsDurationAndFinishesExactlyOnce) {
    ProbeTween& probe = Probe(2);
    int listenerRuns = 0;
    probe.AddOnFinished([&] { ++listenerRuns; });
    engine::Time::SetTimeScale(0.25f);  // real time ignores the time scale
    probe.PlayForward(false);
    Step(59);
    // The play took one step and 59 frames followed, so 60 steps of 1/120 make 0.5. The tolerance
    // is a little over one step.
    EXPECT_NEAR(probe.Factor(), 0.5f, 0.01f) << "half way after a second";
    Step(59);
    // After 118 frames the two seconds are not yet over.
    EXPECT_TRUE(probe.Enabled());
    const int frames = FramesUntilDisabled(probe, 3);
    EXPECT_GE(frames, 1);
    EXPECT_LE(frames, 2) << "finishes two seconds after the play";
    ASSERT_FALSE(probe.samples.empty());
    EXPECT_FLOAT_EQ(probe.samples.back().value, 1.0f);
    EXPECT_TRUE(probe.samples.back().finished);
    EXPECT_EQ(std::count_if(probe.samples.begin(), probe.samples.end(), [](auto s) { return s.finished; }), 1);
    EXPECT_EQ(listenerRuns, 1);
    EXPECT_EQ(probe.FinishedListenerCount(), 0) << "run-time listeners go after the finish";
    // A second full play finishes as well, but the listener was dropped after the first finish and
    // is not called again.
    probe.PlayForward(true);
    FramesUntilDisabled(probe, 200);
    EXPECT_EQ(listenerRuns, 1);
}

TEST_F(TweenTest, OnGameTimeTheTimeScaleStretchesThePlay) {
    ProbeTween& probe = Probe(1);
    probe.ignoreTimeScale = false;
    engine::Time::SetTimeScale(0.5f);
    // A play's first step uses the delta of the last frame, so one frame at the new scale has to
    // pass before it starts.
    Step();
    probe.PlayForward(false);
    const int frames = FramesUntilDisabled(probe, 200);
    // At half speed a frame adds 1/120, so one second of game time takes 120 steps, the first of
    // them taken by the play itself.
    EXPECT_GE(frames, 119);
    EXPECT_LE(frames, 120);
}

TEST_F(TweenTest, ADelayShowsTheStartAtOnceAndHoldsItForTheDelay) {
    // The delay is checked on both clocks, since each tween measures it on the clock it plays on.
    for (const bool realTime : {true, false}) {
        ProbeTween& probe = Probe(1);
        probe.delay = 1;
        probe.ignoreTimeScale = realTime;
        probe.PlayForward(false);
        ASSERT_FALSE(probe.samples.empty());
        EXPECT_FLOAT_EQ(probe.samples.front().value, 0.0f) << "the starting end is shown at once";
        Step(59);
        EXPECT_FLOAT_EQ(probe.Factor(), 0.0f) << "nothing moves during the delay";
        // The delay of one second is 60 frames: nothing moves in the first 59, and the next one
        // brings the first progress.
        Step();
        EXPECT_GT(probe.Factor(), 0.0f) << "moves once the delay is over (real time " << realTime << ")";
        // Switched off so that the first probe does not go on playing beside the second.
        probe.GetSceneObject().SetActive(false);
    }
}

TEST_F(TweenTest, PlayingInReverseMidPlayJumpsToTheEndAndRunsBack) {
    ProbeTween& probe = Probe(1);
    probe.PlayForward(false);
    Step(20);
    // Progress was about a third at this point. Reversing does not continue from there but starts
    // over at the far end.
    probe.PlayReverse(false);
    EXPECT_EQ(probe.PlayingDirection(), Tween::Direction::Reverse);
    EXPECT_NEAR(probe.Factor(), 1.0f - 1.0f / 60, 1e-5f) << "from the end, one step taken";
    // One of the 60 steps is already taken, which leaves about 59 frames.
    const int frames = FramesUntilDisabled(probe, 200);
    EXPECT_GE(frames, 58);
    EXPECT_LE(frames, 60);
    EXPECT_FLOAT_EQ(probe.samples.back().value, 0.0f);
    EXPECT_TRUE(probe.samples.back().finished);
}

TEST_F(TweenTest, RepetitionStylesTurnAndWrapAtTheEnds) {
    {
        ProbeTween& probe = Probe(1, Tween::Style::PingPong);
        probe.PlayForward(false);
        Step();  // past the first frame, which steps twice
        probe.SetTweenFactor(0.9f);
        // A single long frame of 0.3 seconds goes from 0.9 to 1.2; the 0.2 beyond the end is
        // turned back to give 0.8.
        engine.RunFrames(1, 0.3);
        EXPECT_NEAR(probe.Factor(), 0.8f, 1e-5f) << "overshooting by 0.2 continues from 0.8";
        EXPECT_EQ(probe.PlayingDirection(), Tween::Direction::Reverse);
        probe.SetTweenFactor(0.1f);
        // Going down from 0.1 by 0.3 gives -0.2, which is turned back to 0.2.
        engine.RunFrames(1, 0.3);
        EXPECT_NEAR(probe.Factor(), 0.2f, 1e-5f) << "and turns again at the start";
        EXPECT_EQ(probe.PlayingDirection(), Tween::Direction::Forward);
        EXPECT_TRUE(probe.Enabled()) << "a ping-pong never finishes by itself";
    }
    {
        ProbeTween& probe = Probe(1, Tween::Style::Loop);
        probe.PlayForward(false);
        Step();
        // Setting the factor also discards whatever the play's first steps added, including one
        // with the long delta of the block above.
        probe.SetTweenFactor(1.0f);
        engine.RunFrames(1, 0.3);
        EXPECT_NEAR(probe.Factor(), 0.3f, 1e-5f) << "1.3 wraps to 0.3";
        EXPECT_EQ(probe.PlayingDirection(), Tween::Direction::Forward);
    }
    {
        Step();  // a play's first step takes the last frame's delta: a normal one again
        ProbeTween& probe = Probe(0.5f, Tween::Style::PingPongOnce);
        probe.PlayForward(false);
        // Half a second up and half a second down are about 60 frames in total.
        const int frames = FramesUntilDisabled(probe, 200);
        EXPECT_GE(frames, 58) << "there and back";
        EXPECT_LE(frames, 61);
        float highest = 0;
        // The last sample is 0, so the highest one is needed to show that the tween really reached
        // the far end in between.
        for (auto s : probe.samples) highest = std::max(highest, s.value);
        EXPECT_GT(highest, 0.98f);
        EXPECT_FLOAT_EQ(probe.samples.back().value, 0.0f);
        EXPECT_TRUE(probe.samples.back().finished);
    }
}

TEST_F(TweenTest, AZeroDurationFinishesOnTheFirstStep) {
    ProbeTween& probe = Probe(0);
    int runs = 0;
    probe.AddOnFinished([&] { ++runs; });
    probe.PlayForward(false);
    // No frame has passed since the play: the finish and its listener run inside PlayForward
    // itself.
    EXPECT_FALSE(probe.Enabled());
    EXPECT_EQ(runs, 1);
    EXPECT_FLOAT_EQ(probe.samples.back().value, 1.0f);
}

TEST_F(TweenTest, ATweenFinishedInsideAnotherTweensCallbacksSkipsItsOwn) {
    ProbeTween& outer = Probe(0);
    ProbeTween& inner = Probe(0);
    std::vector<std::string> calls;
    inner.AddOnFinished([&] { calls.push_back("inner"); });
    outer.AddOnFinished([&] {
        calls.push_back("outer");
        EXPECT_EQ(Tween::current, &outer);
        // With no duration, inner finishes right here, while outer is still running its listeners
        // and is the current tween. That is what makes inner skip its own.
        inner.PlayForward(false);
    });
    outer.PlayForward(false);
    EXPECT_EQ(calls, std::vector<std::string>{"outer"});
    EXPECT_EQ(Tween::current, nullptr);
    EXPECT_EQ(inner.FinishedListenerCount(), 1) << "its listener is neither run nor removed";
    // Played outside any callback, inner finishes normally and now runs the listener it had kept.
    inner.PlayForward(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(TweenTest, AListenerMayDestroyItsTween) {
    ProbeTween& probe = Probe(0);
    // Taken before the play, because the listener destroys the object, and the probe with it, in
    // the middle of the finish.
    SceneObject& object = probe.GetSceneObject();
    probe.AddOnFinished([&] { engine::DestroyImmediate(&object); });
    probe.PlayForward(false);
    // A further frame must pass without touching the destroyed tween, and the current tween must
    // have been cleared even though its owner is gone.
    Step();
    EXPECT_EQ(Tween::current, nullptr);
}

TEST_F(TweenTest, SetOnFinishedKeepsAuthoredCallsAndReplacesListeners) {
    SceneObject& object = SceneObject::Create("Fader");
    auto& recorder = object.AddComponent<testsupport::Recorder>();
    // With a duration of 0 a play finishes at once, so the test can count calls without stepping
    // frames.
    auto& tween = testsupport::AddAuthored<TweenAlpha>(
        object, "Corvane.Utilities.Tweens.TweenAlpha",
        engine::Json{{"duration", 0}, {"onFinished", {{{"call", "#Fader/Tests.Recorder.Ping"}}}}});
    int first = 0;
    int second = 0;
    tween.AddOnFinished([&] { ++first; });
    // Drops the listener added just before, while the call that came with the authored data stays.
    tween.SetOnFinished([&] { ++second; });
    tween.PlayForward(true);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(recorder.pings, 1);
    tween.PlayForward(true);
    // The listener went away after the first finish, so it stays at 1 while the authored call is
    // counted again.
    EXPECT_EQ(second, 1);
    EXPECT_EQ(recorder.pings, 2) << "authored calls run at every finish";
}

TEST_F(TweenTest, BeginReusesGroupZeroTweensAndAddsBesideGroupedOnes) {
    SceneObject& object = SceneObject::Create("Panel");
    object.AddComponent<engine::PanelGroup>().SetAlpha(0.2f);
    TweenAlpha* first = TweenAlpha::Begin(&object, 1, 1.0f);
    ASSERT_NE(first, nullptr);
    // Begin takes the object's present value as the start, here the panel's alpha of 0.2.
    EXPECT_FLOAT_EQ(first->from, 0.2f);
    EXPECT_TRUE(first->Enabled());
    first->style = Tween::Style::Loop;
    first->method = Tween::Method::EaseOut;
    // Reuse returns the same component, so settings changed on it earlier can carry over. The
    // style is reset to Once, but the method is not.
    EXPECT_EQ(TweenAlpha::Begin(&object, 2, 0.0f), first) << "reused";
    EXPECT_EQ(first->style, Tween::Style::Once);
    EXPECT_EQ(first->method, Tween::Method::EaseOut) << "the method is kept";
    // Progress per second is one over the duration: 1 / 2 = 0.5.
    EXPECT_FLOAT_EQ(first->AmountPerDelta(), 0.5f);
    // Once it belongs to another group it is no longer picked for reuse, so the next Begin adds a
    // second component.
    first->tweenGroup = 3;
    TweenAlpha* second = TweenAlpha::Begin(&object, 1, 1.0f);
    EXPECT_NE(second, first);
    EXPECT_EQ(object.GetComponents<TweenAlpha>().size(), 2u);
}

TEST_F(TweenTest, BeginWithoutDurationJumpsAndRunsNoCallbacks) {
    SceneObject& object = SceneObject::Create("Panel");
    auto& group = object.AddComponent<engine::PanelGroup>();
    group.SetAlpha(0);
    // With no duration the target is written inside Begin, and the tween comes back already
    // switched off.
    TweenAlpha* tween = TweenAlpha::Begin(&object, 0, 1.0f);
    ASSERT_NE(tween, nullptr);
    EXPECT_FLOAT_EQ(group.Alpha(), 1.0f);
    EXPECT_FALSE(tween->Enabled());
    int runs = 0;
    tween->AddOnFinished([&] { ++runs; });
    // The listener is added after the jump, so these frames show that the tween does not finish
    // again later.
    Step(5);
    EXPECT_EQ(runs, 0);
}

TEST_F(TweenTest, BeginOnAMissingOrDyingObjectLogsAndReturnsNothing) {
    EXPECT_EQ(TweenScale::Begin(nullptr, 1, engine::Vector3::One), nullptr);
    EXPECT_TRUE(log.Contains("Unable to add Corvane.Utilities.Tweens.TweenScale"));
    SceneObject& parent = SceneObject::Create("Menu");
    SceneObject& child = SceneObject::Create("Title");
    child.GetTransform().SetParent(&parent.GetTransform());
    // The parent is marked for destruction but still exists for now. A child of a dying object is
    // refused too, although the child itself was not marked.
    engine::Destroy(&parent);
    EXPECT_EQ(TweenScale::Begin(&child, 1, engine::Vector3::One), nullptr);
    EXPECT_TRUE(log.Contains("Unable to add Corvane.Utilities.Tweens.TweenScale to Menu\\Title"));
}

TEST_F(TweenTest, KindsWithoutTheirTargetReadZeroAndWriteNothing) {
    SceneObject& bare = SceneObject::Create("Bare");
    // Begin still returns a tween when the object has nothing to fade; reading gives 0 and writing
    // has no effect.
    TweenAlpha* alpha = TweenAlpha::Begin(&bare, 0, 0.5f);
    ASSERT_NE(alpha, nullptr);
    EXPECT_FLOAT_EQ(alpha->Value(), 0.0f);
    TweenColor* color = TweenColor::Begin(&bare, 0, engine::Color::Red);
    EXPECT_EQ(color->Value(), engine::Color::Black);
    // A short real duration instead of a jump, so that a whole play of about six frames runs
    // without a source.
    TweenVolume* volume = TweenVolume::Begin(&bare, 0.1f, 1.0f);
    Step(10);
    EXPECT_FLOAT_EQ(volume->Value(), 0.0f);
    TweenText* text = TweenText::Begin(&bare, 0, "hello");
    EXPECT_EQ(text->Value(), "");
}

TEST_F(TweenTest, AlphaWritesEveryTargetAndReadsTheGraphicFirst) {
    SceneObject& object = SceneObject::Create("Panel");
    auto& image = object.AddComponent<engine::Image>();
    auto& group = object.AddComponent<engine::PanelGroup>();
    image.SetColor(engine::Color(1, 0, 0, 0.25f));
    group.SetAlpha(0.75f);
    TweenAlpha* tween = TweenAlpha::Begin(&object, 0, 0.5f);
    // The image has alpha 0.25 and the panel 0.75, so the start shows which of them was read. Both
    // are written.
    EXPECT_FLOAT_EQ(tween->from, 0.25f);
    EXPECT_FLOAT_EQ(image.Color().a, 0.5f);
    // The fade changes just the alpha; the red of the image is kept.
    EXPECT_FLOAT_EQ(image.Color().r, 1.0f);
    EXPECT_FLOAT_EQ(group.Alpha(), 0.5f);
}

TEST_F(TweenTest, ColourToBlackSwitchesALightOff) {
    SceneObject& object = SceneObject::Create("Lamp");
    auto& light = object.AddComponent<engine::Light>();
    // The colour channels add up to 0.009 here and to 0.02 in the second call. The alpha is 1 in
    // both, so it does not keep the light on.
    TweenColor::Begin(&object, 0, engine::Color(0.004f, 0.004f, 0.001f, 1));
    EXPECT_FALSE(light.Enabled());
    TweenColor::Begin(&object, 0, engine::Color(0.02f, 0, 0, 1));
    // The second call also shows that a light switched off this way comes back on with a brighter
    // colour.
    EXPECT_TRUE(light.Enabled());
}

TEST_F(TweenTest, AVolumeFadeStartsTheSourceAndSwitchesItOffWhenSilent) {
    SceneObject& object = SceneObject::Create("Music");
    auto& source = object.AddComponent<engine::AudioSource>();
    source.SetVolume(0);
    source.SetEnabled(false);
    TweenVolume* up = TweenVolume::Begin(&object, 0.5f, 1.0f);
    EXPECT_TRUE(source.Enabled()) << "a target above 0 switches the source on";
    EXPECT_FLOAT_EQ(source.Volume(), 0.0f) << "no jump, even the kind that fades from silence";
    // Half a second is about 30 frames, so a limit of 60 leaves ample room for the fade to finish.
    FramesUntilDisabled(*up, 60);
    EXPECT_FLOAT_EQ(source.Volume(), 1.0f);
    TweenVolume* down = TweenVolume::Begin(&object, 0.5f, 0.0f);
    FramesUntilDisabled(*down, 60);
    EXPECT_FALSE(source.Enabled());
}

TEST_F(TweenTest, TextRevealsWholeLettersRoundingHalvesToEven) {
    SceneObject& object = SceneObject::Create("Caption");
    auto& label = object.AddComponent<engine::Text>();
    // Switched off first, because the hidden part of the text is wrapped in a color tag that would
    // otherwise be shown as plain text.
    label.SetSupportRichText(false);
    TweenText* tween = TweenText::Begin(&object, 1, "abcdefghij");
    EXPECT_TRUE(label.SupportRichText()) << "switched on when enabled";
    const struct {
        float factor;
        const char* text;
    } cases[] = {
        {0.0f, ""},
        {0.25f, "ab<color=#00000000>cdefghij</color>"},  // 2.5 rounds to 2
        {0.75f, "abcdefgh<color=#00000000>ij</color>"},  // 7.5 rounds to 8
        {1.0f, "abcdefghij"},
    };
    for (const auto& c : cases) {
        tween->Sample(c.factor, false);
        EXPECT_EQ(label.GetText(), c.text) << c.factor;
    }
    // Begin reuses the component, so the pointer from above stays valid. The text has six
    // characters, and half of them are the first three.
    TweenText::Begin(&object, 1, "é{0}ab");
    tween->Sample(0.5f, false);
    EXPECT_EQ(label.GetText(), "é{0<color=#00000000>}ab</color>") << "cut between characters, braces kept";
}

TEST_F(TweenTest, SpatialKindsMoveTheirObject) {
    SceneObject& object = SceneObject::Create("Thing");
    SceneObject& parent = SceneObject::Create("Parent");
    parent.GetTransform().SetPosition({10, 0, 0});
    // Keeps the local position, so the object moves along with its parent to x = 10 in world
    // space.
    object.GetTransform().SetParent(&parent.GetTransform(), false);

    // The last argument selects world space. The parent stands at x = 10, so a local position of
    // the same numbers would end up elsewhere.
    TweenPosition* world = TweenPosition::Begin(&object, 0, {1, 2, 3}, true);
    EXPECT_EQ(object.GetTransform().Position(), engine::Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(world->from.x, 10.0f) << "the start is read in the chosen space";
    TweenPosition::Begin(&object, 0, {1, 0, 0}, false);
    EXPECT_EQ(object.GetTransform().LocalPosition(), engine::Vector3(1, 0, 0));

    TweenScale* scale = TweenScale::Begin(&object, 1, {3, 3, 3});
    scale->method = Tween::Method::BounceIn;
    scale->Sample(0.2f, false);
    // The scale goes from 1 to 3, so the result is the start plus twice the eased value, about
    // 1.605.
    EXPECT_NEAR(object.GetTransform().LocalScale().x, 1 + 2 * 0.30274f, 1e-5f);
    scale->Sample(0.3636359f, false);
    EXPECT_FLOAT_EQ(object.GetTransform().LocalScale().x, 3.0f) << "Begin's identity curve clamps the bounce";
    scale->animationCurve = engine::AnimationCurve();
    // At this input the bounce is about 1.0008, which gives a scale of about 3.0016 once the curve
    // no longer limits it.
    scale->Sample(0.3636359f, false);
    EXPECT_GT(object.GetTransform().LocalScale().x, 3.0f) << "without a curve an unclamped kind overshoots";

    TweenRotation* rotation = TweenRotation::Begin(&object, 1, engine::Quaternion::Euler(0, 90, 0));
    rotation->Sample(0.5f, false);
    // The object was not rotated before, so half way to 90 degrees is 45.
    EXPECT_NEAR(object.GetTransform().LocalEulerAngles().y, 45.0f, 1e-3f);

    SceneObject& target = SceneObject::Create("Perch");
    target.GetTransform().SetPosition({0, 5, 0});
    TweenTransform* move = TweenTransform::Begin(&object, 1, &target.GetTransform());
    move->parentWhenFinished = true;
    move->Sample(0.5f, false);
    // The object stands at height 0 and the target at 5, so half way is 2.5.
    EXPECT_NEAR(object.GetTransform().Position().y, 2.5f, 1e-5f);
    // The new parent is set on a sample marked as finished; the half-way sample above was not
    // marked.
    move->Sample(1, true);
    EXPECT_EQ(object.GetTransform().Parent(), &target.GetTransform());
}

TEST_F(TweenTest, AnchoredSizeSetsTheChosenAxis) {
    SceneObject& object = SceneObject::Create("Bar");
    auto& rect = object.AddComponent<engine::RectTransform>();
    rect.SetSizeDelta({100, 40});
    auto& tween = testsupport::AddAuthored<TweenAnchoredSize>(object, "Corvane.Utilities.Tweens.TweenAnchoredSize",
                                                              engine::Json{{"axis", "Vertical"}, {"to", 80}});
    // The value is read along the authored axis: the height of 40, not the width of 100.
    EXPECT_FLOAT_EQ(tween.Value(), 40.0f);
    tween.Sample(1, true);
    EXPECT_FLOAT_EQ(rect.GetRect().height, 80.0f);
    // The other axis has to keep its size while the chosen one changes.
    EXPECT_FLOAT_EQ(rect.GetRect().width, 100.0f);
}

}  // namespace tweentest
