/*
 * Runs a list of steps as a chain of callbacks and timed routines. Play sets the index and
 * direction; PlayCurrentStep announces the step, attaches its end callback, prepares its tweens
 * and starts StepRoutine, which plays them after the delay. StepAnimationFinished then closes the
 * step and PlayNextStep starts the following one. The index and direction are the state shared
 * between these calls, so code resuming after a wait or an announcement looks the step up again.
 */
#include "toolkit/tweens/TweenSequencer.h"

#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::Tweens {

Tween* TweenSequencer::StepConfig::ReferenceTween() const {
    if (Corvane::Utilities::Tweens::Tween* reference = referenceTween.Get()) return reference;
    return tweenConfigs.empty() ? nullptr : tweenConfigs.front().tween.Get();
}

void TweenSequencer::StepConfig::PrepareTweens(bool sequencerPlayForward) const {
    for (const TweenPlayConfig& config : tweenConfigs) {
        Corvane::Utilities::Tweens::Tween* tween = config.tween.Get();
        if (tween == nullptr) continue;
        // Backwards, a tween that will play is shown at the end it starts from.
        const bool forward =
            sequencerPlayForward || (prepareOnly ? config.PlayForward() : config.PlayReverse());
        tween->PrepareForPlay(forward);
    }
}

bool TweenSequencer::StepConfig::PlayTweens(bool sequencerPlayForward) const {
    // False tells StepRoutine to end the step itself, as no tween is started whose finish could do
    // it.
    if (prepareOnly) return false;
    for (const TweenPlayConfig& config : tweenConfigs) {
        if (Corvane::Utilities::Tweens::Tween* tween = config.tween.Get()) {
            // On a backward run the choice is inverted: an entry with playReverse set plays
            // forward.
            tween->Play(sequencerPlayForward ? config.PlayForward() : !config.PlayForward(), false);
        }
    }
    return true;
}

TweenSequencer::StepConfig* TweenSequencer::CurrentStepConfig() {
    if (currentStepIndex < 0 || currentStepIndex >= static_cast<int>(steps.size())) return nullptr;
    return &steps[static_cast<std::size_t>(currentStepIndex)];
}

void TweenSequencer::Play(bool forward) {
    // With three steps, a backward run starts at index 2. An empty list gives 0 or -1, both out of
    // range, so Play returns without raising a callback.
    currentStepIndex = forward ? 0 : static_cast<int>(steps.size()) - 1;
    playingForward = forward;
    if (CurrentStepConfig() == nullptr) return;
    OnWillBeginPlaying();
    PlayCurrentStep();
}

void TweenSequencer::PlayCurrentStep() {
    StepConfig* step = CurrentStepConfig();
    if (step == nullptr) return;
    OnWillPlayStep();
    // A listener may have started another run; the step announced is the one played.
    step = CurrentStepConfig();
    if (step == nullptr) return;
    // Attached before any tween plays, so that its finish is not missed. A fixed duration also
    // starts counting here and so includes the delay: with delay 1 and duration 3, the tweens
    // start at 1 second and the step ends at 3.
    AddListener(*step, StepEnd());
    step->PrepareTweens(playingForward);
    StartRoutine(StepRoutine());
}

engine::Routine TweenSequencer::StepRoutine() {
    StepConfig* step = CurrentStepConfig();
    if (step == nullptr) co_return;
    co_await engine::Seconds(step->delay);
    // The steps list may have been changed while waiting; look the step up again.
    step = CurrentStepConfig();
    if (step == nullptr) co_return;
    if (!step->PlayTweens(playingForward)) StepAnimationFinished();
}

// The callback is taken by value so that it lives in the coroutine frame during the wait; a
// reference would outlast the caller's temporary delegate.
engine::Routine TweenSequencer::FixedDurationRoutine(float seconds, engine::Delegate<> callback) {
    co_await engine::Seconds(seconds);
    callback();
}

void TweenSequencer::AddListener(StepConfig& step, const engine::Delegate<>& callback) {
    if (step.hasFixedDuration) {
        StartRoutine(FixedDurationRoutine(step.fixedDuration, callback));
    } else if (Tween* reference = step.ReferenceTween()) {
        reference->AddOnFinished(callback);
    }
}

void TweenSequencer::RemoveListener(StepConfig& step, const engine::Delegate<>& callback) {
    if (step.hasFixedDuration) return;  // a running timer is left to run
    if (Tween* reference = step.ReferenceTween()) reference->RemoveOnFinished(callback);
}

void TweenSequencer::StepAnimationFinished() {
    StepConfig* step = CurrentStepConfig();
    if (step == nullptr) return;
    // Detached so that a later run of the same tween does not end whichever step is current by
    // then.
    RemoveListener(*step, StepEnd());
    step->finishedEvent.Invoke();
    // Raised before PlayNextStep moves the index, so listeners are given the index of the step
    // that ended.
    OnDidPlayStep();
    if (PlayNextStep()) return;
    OnDidFinishPlaying();
}

bool TweenSequencer::PlayNextStep() {
    // After the last of three steps the index becomes 3, or -1 when going backwards; both are out
    // of range, which ends the run.
    currentStepIndex += playingForward ? 1 : -1;
    if (CurrentStepConfig() == nullptr) return false;
    PlayCurrentStep();
    return true;
}

REGISTER_RECORD(TweenSequencer::TweenPlayConfig, "Corvane.Utilities.Tweens.TweenSequencer.TweenPlayConfig") {
    type.Doc("A tween of a sequencer step, and whether it plays against the sequencer's direction.")
        .Field("tween", &TweenSequencer::TweenPlayConfig::tween)
        .Field("playReverse", &TweenSequencer::TweenPlayConfig::playReverse);
}

REGISTER_RECORD(TweenSequencer::StepConfig, "Corvane.Utilities.Tweens.TweenSequencer.StepConfig") {
    type.Doc("A sequencer step: its tweens, delay, how it ends and its finished hook.")
        .Field("tweenConfigs", &TweenSequencer::StepConfig::tweenConfigs)
        .Field("delay", &TweenSequencer::StepConfig::delay)
        .Field("prepareOnly", &TweenSequencer::StepConfig::prepareOnly)
        .Field("referenceTween", &TweenSequencer::StepConfig::referenceTween)
        .Field("hasFixedDuration", &TweenSequencer::StepConfig::hasFixedDuration)
        .Field("fixedDuration", &TweenSequencer::StepConfig::fixedDuration)
        .Field("finishedEvent", &TweenSequencer::StepConfig::finishedEvent);
}

REGISTER_COMPONENT(TweenSequencer, "Corvane.Utilities.Tweens.TweenSequencer") {
    type.Doc("Plays authored steps of tweens one after the other, forwards or backwards.")
        .Field("steps", &TweenSequencer::steps)
        .Operation("Play", &TweenSequencer::Play)
        .Operation("StepAnimationFinished", &TweenSequencer::StepAnimationFinished);
}

}  // namespace Corvane::Utilities::Tweens
