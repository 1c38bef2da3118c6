/*
 * Advances a factor between 0 and 1 at a signed rate, shapes it with an easing and a curve and
 * passes it to the subclass's OnUpdate. Step does the work of a frame and is also called straight
 * from Play: it waits out the delay, moves the factor, folds it back by style and ends in Sample
 * or Finish. The sign of amountPerDelta is the direction, shared by Play, Toggle, the ping-pong
 * styles and the resets. Finish takes the last sample, disables the component and runs the
 * callbacks.
 */
#include "toolkit/tweens/Tween.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/math/MathUtil.h"
#include "engine/reflection/Registration.h"
#include "engine/time/Time.h"

namespace Corvane::Utilities::Tweens {

namespace {

// Single-precision constants of the easing formulas; authored tweens were tuned with these.
constexpr float kHalfPi = 1.5707964f;
constexpr float kTwoPi = 6.2831855f;

// Clock values are sums of frame deltas in single precision: a start time reached exactly on
// paper may read a rounding step short, which would cost a whole frame.
constexpr float kStartTolerance = 1e-5f;

// Built once on first use, so the comparisons in Sample and Arm do not construct a curve each
// time.
const engine::AnimationCurve& IdentityCurve() {
    static const engine::AnimationCurve identity = engine::AnimationCurve::Identity();
    return identity;
}

// Walks up from the object and puts each parent in front, giving a path such as Root\Panel\Button.
std::string HierarchyPath(const engine::SceneObject& go) {
    std::string path = go.Name();
    for (const engine::Transform* parent = go.GetTransform().Parent(); parent != nullptr; parent = parent->Parent()) {
        path = parent->GetSceneObject().Name() + "\\" + path;
    }
    return path;
}

}  // namespace

Tween* Tween::current = nullptr;

// mDuration remembers the duration the rate was computed for. A new duration changes only the size
// of the rate and keeps its sign: 0.5 s gives 2, or -2 in a reverse play. A duration of zero or
// less gives 1000, which crosses the whole range within a millisecond.
float Tween::AmountPerDelta() {
    if (mDuration != duration) {
        mDuration = duration;
        const float rate = std::fabs(duration > 0 ? 1.0f / duration : 1000.0f);
        amountPerDelta = amountPerDelta >= 0 ? rate : -rate;
    }
    return amountPerDelta;
}

void Tween::SetTweenFactor(float value) { factor = engine::Clamp01(value); }

Tween::Direction Tween::PlayingDirection() { return AmountPerDelta() < 0 ? Direction::Reverse : Direction::Forward; }

void Tween::Start() {
    Step();
}

void Tween::Update() { Step(); }

// Only the start time is given up; the factor stays, so an enabled tween waits its delay again and
// goes on from the same progress.
void Tween::OnDisable() { started = false; }

void Tween::Step() {
    const float delta = ignoreTimeScale ? engine::Time::UnscaledDeltaTime() : engine::Time::DeltaTime();
    const float now = ignoreTimeScale ? engine::Time::RealTime() : engine::Time::GameTime();
    if (!started) {
        started = true;
        startTime = now + delay;
        // Shows the end the play starts from while the delay runs; the factor itself is not
        // changed.
        if (delay > 0) Sample(AmountPerDelta() < 0 ? 1.0f : 0.0f, false);
    }
    if (now < startTime - kStartTolerance) return;
    factor += AmountPerDelta() * delta;
    switch (style) {
        case Style::Once:
            // The duration test ends an instant play on its first step after the delay, even if
            // the frame delta is zero. A factor of exactly 1 is not past the end, so that play
            // finishes one step later.
            if (duration == 0 || factor > 1 || factor < 0) {
                Finish();
                return;
            }
            break;
        case Style::Loop:
            // Keeps the overshoot so no time is lost at the wrap: 1.25 goes on from 0.25.
            if (factor > 1) factor -= std::floor(factor);
            break;
        case Style::PingPong:
            if (factor > 1) {
                // Reflects the overshoot at the end and turns round: 1.25 becomes 0.75, now
                // falling.
                factor = 1 - (factor - std::floor(factor));
                amountPerDelta = -amountPerDelta;
            } else if (factor < 0) {
                // The same at the beginning: -0.25 becomes 0.25, now rising.
                factor = -factor - std::floor(-factor);
                amountPerDelta = -amountPerDelta;
            }
            break;
        case Style::PingPongOnce:
            // The first passing of 1 only turns the play round, and the folded factor is above 0,
            // so the finish below waits for the way back. A play that starts in reverse has just
            // that one leg.
            if (factor > 1) {
                factor = 1 - (factor - std::floor(factor));
                amountPerDelta = -amountPerDelta;
            }
            if (factor < 0) {
                Finish();
                return;
            }
            break;
    }
    Sample(factor, false);
}

void Tween::Finish() {
    // The last step usually overshoots, say to 1.03; clamping makes the final sample land exactly
    // on the end.
    factor = engine::Clamp01(factor);
    Sample(factor, true);
    // Disabled before the callbacks, because a listener may play this tween again and disabling it
    // afterwards would cancel that play.
    SetEnabled(false);
    // A tween finishing inside another's callbacks (played there with no duration) would run its
    // callbacks in the middle of that list; it skips them instead.
    if (current != nullptr) return;
    current = this;
    // The listeners of this finish are taken out before they run: a listener that starts the
    // next play and listens to it (a sequence whose steps end on the same tween) is kept for that
    // play, and a listener that destroys this tween leaves the list being walked intact.
    const std::vector<engine::Delegate<>> listeners = std::move(finishedListeners);
    finishedListeners.clear();
    // Authored calls run first and stay for later finishes; a run-time listener they add here
    // waits for the next finish.
    onFinished.Invoke();
    for (const engine::Delegate<>& listener : listeners) listener();
    current = nullptr;
}

void Tween::Sample(float value, bool isFinished) {
    float v = engine::Clamp01(value);
    switch (method) {
        case Method::Linear:
            break;
        case Method::EaseIn:
            // A quarter sine that starts flat: 0.5 becomes about 0.293, and the steeper form
            // squares that to about 0.086.
            v = 1 - std::sin((1 - v) * kHalfPi);
            if (steeperCurves) v = v * v;
            break;
        case Method::EaseOut:
            // The mirror image, which ends flat: 0.5 becomes about 0.707, or about 0.914 when
            // steeper.
            v = std::sin(v * kHalfPi);
            if (steeperCurves) v = 1 - (1 - v) * (1 - v);
            break;
        case Method::EaseInOut:
            // Flat at both ends and unchanged at 0.5: 0.25 becomes about 0.091.
            v = v - std::sin(v * kTwoPi) / kTwoPi;
            if (steeperCurves) {
                // Stretches the value to -1..1 so both halves are steepened alike around the
                // middle; a is the distance left to the nearer end. The 0.091 from above gives b
                // of about -0.818 and a of about 0.182, and ends near 0.017.
                const float b = v * 2 - 1;
                const float sign = b >= 0 ? 1.0f : -1.0f;
                const float a = 1 - std::fabs(b);
                v = sign * (1 - a * a) * 0.5f + 0.5f;
            }
            break;
        case Method::BounceIn:
            // Used directly, the arcs touch 1 and bounce at the end of a forward play; BounceOut
            // below turns them round, so its bounces come at the beginning.
            v = BounceLogic(v);
            break;
        case Method::BounceOut:
            v = 1 - BounceLogic(1 - v);
            break;
    }
    // The default curve maps 0..1 to itself and clamps outside (so it holds back an overshooting
    // bounce); comparing with it costs a fraction of evaluating it, and most tweens keep it.
    if (animationCurve.KeyCount() > 0) {
        // A curve without keys skips this step, so the eased value then reaches OnUpdate
        // unclamped.
        v = animationCurve == IdentityCurve() ? engine::Clamp01(v) : animationCurve.Evaluate(v);
    }
    OnUpdate(v, isFinished);
}

float Tween::BounceLogic(float val) {
    // The first arc's 7.5685 (not 7.5625) makes it end a little above 1; kept as authored
    // bounces look.
    if (val < 0.363636f) return 7.5685f * val * val;
    // The later arcs subtract the position of their own lowest point, where the value dips to
    // 0.75, 0.9375 and 0.984375. For 0.5 this gives 7.5625 * 0.045454 squared + 0.75, about 0.766.
    if (val < 0.727272f) {
        val -= 0.545454f;
        return 7.5625f * val * val + 0.75f;
    }
    if (val < 0.90909f) {
        val -= 0.818181f;
        return 7.5625f * val * val + 0.9375f;
    }
    val -= 0.9545454f;
    return 7.5625f * val * val + 0.984375f;
}

void Tween::Play(bool forward, bool resetBeforePlaying) {
    // AmountPerDelta takes in a changed duration before the sign is set; the sign must be set
    // before ResetToBeginning, which picks the starting end from it.
    amountPerDelta = std::fabs(AmountPerDelta());
    if (!forward) {
        amountPerDelta = -amountPerDelta;
        // Only a reverse play moves the factor; a forward one without a reset goes on from where
        // it stands.
        factor = 1;
    }
    if (resetBeforePlaying) ResetToBeginning();
    SetEnabled(true);
    // An instant play without a delay can finish here, so its callbacks may run before Play
    // returns.
    Step();
}

void Tween::Toggle() {
    // At factor 0 there is nothing to go back through, so the play always goes forward; at 0.4 it
    // turns round.
    amountPerDelta = factor > 0 ? -AmountPerDelta() : std::fabs(AmountPerDelta());
    SetEnabled(true);
}

void Tween::Stop() {
    ResetToBeginning();
    SetEnabled(false);
}

void Tween::ResetToBeginning() {
    started = false;
    factor = AmountPerDelta() < 0 ? 1.0f : 0.0f;
    Sample(factor, false);
}

void Tween::PrepareForPlay(bool forward) {
    started = false;
    // Takes the end from the argument and leaves the rate's sign and the enabled state alone, so
    // Play must still be called with the direction.
    factor = forward ? 0.0f : 1.0f;
    Sample(factor, false);
}

void Tween::SetOnFinished(const engine::Delegate<>& callback) {
    finishedListeners.clear();
    AddOnFinished(callback);
}

void Tween::AddOnFinished(const engine::Delegate<>& callback) {
    if (callback) finishedListeners.push_back(callback);
}

void Tween::RemoveOnFinished(const engine::Delegate<>& callback) {
    // Searches from the back, so of equal listeners the one added last goes. A reverse iterator's
    // base lies one element further on, hence the std::next before the erase.
    const auto last = std::find(finishedListeners.rbegin(), finishedListeners.rend(), callback);
    if (last != finishedListeners.rend()) finishedListeners.erase(std::next(last).base());
}

void Tween::JumpWhenInstant(float seconds) {
    if (seconds > 0) return;
    // Samples the end without moving the factor and bypasses Finish, so waiting listeners are
    // kept.
    Sample(1, true);
    SetEnabled(false);
}

void Tween::Reset() {
    // Once a play has started the value is somewhere in between, so the authored ends are left
    // alone.
    if (started) return;
    SetStartToCurrentValue();
    SetEndToCurrentValue();
}

void Tween::Play(Tween* tweener, bool forward) {
    if (tweener != nullptr) tweener->Play(forward, false);
}

void Tween::ResetToBeginning(const std::vector<Tween*>& tweens) {
    for (Tween* tween : tweens) {
        if (tween != nullptr) tween->ResetToBeginning();
    }
}

void Tween::PrepareForPlay(const std::vector<Tween*>& tweens, bool forward) {
    for (Tween* tween : tweens) {
        if (tween != nullptr) tween->PrepareForPlay(forward);
    }
}

void Tween::Arm(float seconds) {
    started = false;
    duration = seconds;
    // The delay, easing method and waiting listeners are not reset, so a reused tween keeps them.
    // Nothing is sampled here either; the caller can still set the ends before the first step.
    factor = 0;
    amountPerDelta = std::fabs(AmountPerDelta());
    style = Style::Once;
    // Assigning only when it differs keeps a restart through Begin free of allocation.
    if (!(animationCurve == IdentityCurve())) animationCurve = IdentityCurve();
    SetEnabled(true);
}

bool Tween::CanAddTo(const engine::SceneObject* go, const std::string& typeName) {
    // The null test comes first because the next one, and the path in its message, read the
    // object.
    if (go == nullptr) {
        engine::Log::Error("Unable to add " + typeName + " to a missing scene object");
        return false;
    }
    if (go->IsDestroyPending()) {
        engine::Log::Error("Unable to add " + typeName + " to " + HierarchyPath(*go), go);
        return false;
    }
    return true;
}

REGISTER_ENUM(Tween::Method, "Corvane.Utilities.Tweens.Tween.Method") {
    type.Doc("The easing of a tween.")
        .Value("Linear", Tween::Method::Linear)
        .Value("EaseIn", Tween::Method::EaseIn)
        .Value("EaseOut", Tween::Method::EaseOut)
        .Value("EaseInOut", Tween::Method::EaseInOut)
        .Value("BounceIn", Tween::Method::BounceIn)
        .Value("BounceOut", Tween::Method::BounceOut);
}

REGISTER_ENUM(Tween::Style, "Corvane.Utilities.Tweens.Tween.Style") {
    type.Doc("How a tween repeats.")
        .Value("Once", Tween::Style::Once)
        .Value("Loop", Tween::Style::Loop)
        .Value("PingPong", Tween::Style::PingPong)
        .Value("PingPongOnce", Tween::Style::PingPongOnce);
}

REGISTER_ENUM(Tween::Direction, "Corvane.Utilities.Tweens.Tween.Direction") {
    type.Doc("The direction of a tween's play.")
        .Value("Reverse", Tween::Direction::Reverse)
        .Value("Toggle", Tween::Direction::Toggle)
        .Value("Forward", Tween::Direction::Forward);
}

// ResetToBeginning and PrepareForPlay also have static overloads for lists; the casts select the
// member versions.
REGISTER_COMPONENT(Tween, "Corvane.Utilities.Tweens.Tween") {
    type.Doc("The base of every tween: timing, easing, repetition and the finished hook.")
        .Field("method", &Tween::method)
        .Field("style", &Tween::style)
        .Field("animationCurve", &Tween::animationCurve)
        .Field("ignoreTimeScale", &Tween::ignoreTimeScale)
        .Field("delay", &Tween::delay)
        .Field("duration", &Tween::duration)
        .Field("steeperCurves", &Tween::steeperCurves)
        .Field("tweenGroup", &Tween::tweenGroup)
        .Field("onFinished", &Tween::onFinished)
        .Operation("PlayForward", &Tween::PlayForward)
        .Operation("PlayReverse", &Tween::PlayReverse)
        .Operation("Toggle", &Tween::Toggle)
        .Operation("Stop", &Tween::Stop)
        .Operation("ResetToBeginning", static_cast<void (Tween::*)()>(&Tween::ResetToBeginning))
        .Operation("PrepareForPlay", static_cast<void (Tween::*)(bool)>(&Tween::PrepareForPlay))
        .Operation("SetStartToCurrentValue", &Tween::SetStartToCurrentValue)
        .Operation("SetEndToCurrentValue", &Tween::SetEndToCurrentValue)
        .Operation("Reset", &Tween::Reset);
}

}  // namespace Corvane::Utilities::Tweens
