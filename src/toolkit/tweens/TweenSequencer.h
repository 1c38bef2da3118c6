#pragma once
// Plays an authored list of steps one after the other, forwards or backwards. Each step
// prepares and plays a group of tweens after a delay and ends when its reference tween
// finishes, or after a fixed time; then the next step starts.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/events/Callback.h"
#include "engine/events/EventHook.h"
#include "engine/reflection/TypeRegistry.h"
#include "toolkit/tweens/Tween.h"

namespace Corvane::Utilities::Tweens {

class TweenSequencer : public engine::Component {
    REFLECTED_TYPE(TweenSequencer);

public:
    // One tween of a step and whether it plays against the sequencer's direction.
    class TweenPlayConfig {
        REFLECTED_TYPE(TweenPlayConfig);

    public:
        Corvane::Utilities::Tweens::Tween* Tween() const { return tween.Get(); }
        void SetTween(Corvane::Utilities::Tweens::Tween* value) { tween = value; }
        bool PlayReverse() const { return playReverse; }
        void SetPlayReverse(bool value) { playReverse = value; }
        bool PlayForward() const { return !playReverse; }

        engine::Ref<Corvane::Utilities::Tweens::Tween> tween;
        bool playReverse = false;
    };

    // One step: its tweens, its delay and how it ends.
    class StepConfig {
        REFLECTED_TYPE(StepConfig);

    public:
        const std::vector<TweenPlayConfig>& TweenConfigs() const { return tweenConfigs; }
        float Delay() const { return delay; }
        bool PrepareOnly() const { return prepareOnly; }
        // The authored reference tween, else the tween of the first entry.
        Corvane::Utilities::Tweens::Tween* ReferenceTween() const;
        bool HasFixedDuration() const { return hasFixedDuration; }
        float FixedDuration() const { return fixedDuration; }
        const engine::EventHook<>& FinishedEvent() const { return finishedEvent; }

        // Shows every tween at the end it will start from.
        void PrepareTweens(bool sequencerPlayForward) const;
        // Plays every tween; false when nothing was to be played (a prepare-only step).
        bool PlayTweens(bool sequencerPlayForward) const;

        std::vector<TweenPlayConfig> tweenConfigs;
        float delay = 0;
        bool prepareOnly = false;
        engine::Ref<Corvane::Utilities::Tweens::Tween> referenceTween;
        bool hasFixedDuration = false;
        float fixedDuration = 0;
        engine::EventHook<> finishedEvent;
    };

    std::vector<StepConfig>& Steps() { return steps; }
    int CurrentStepIndex() const { return currentStepIndex; }
    // The step at the current index, or null outside the list.
    StepConfig* CurrentStepConfig();
    bool PlayingForward() const { return playingForward; }
    int PlayDirection() const { return playingForward ? 1 : -1; }

    // Starts a run from the first step (forward) or the last (backward).
    void Play(bool forward);
    // Announces and starts the current step.
    void PlayCurrentStep();
    // Moves to the next step in the run's direction and plays it; false past the end.
    bool PlayNextStep();
    // Ends the current step and goes on with the next, or ends the run.
    void StepAnimationFinished();
    // Attaches or detaches the step-end callback of a step.
    void AddListener(StepConfig& step, const engine::Delegate<>& callback);
    void RemoveListener(StepConfig& step, const engine::Delegate<>& callback);

    void OnWillBeginPlaying() { WillBeginPlaying(this); }
    void OnWillPlayStep() { WillPlayStep(this, currentStepIndex); }
    void OnDidPlayStep() { DidPlayStep(this, currentStepIndex); }
    void OnDidFinishPlaying() { DidFinishPlaying(this); }

    engine::Callback<TweenSequencer*> WillBeginPlaying;
    engine::Callback<TweenSequencer*> DidFinishPlaying;
    engine::Callback<TweenSequencer*, int> WillPlayStep;
    engine::Callback<TweenSequencer*, int> DidPlayStep;

private:
    engine::Routine StepRoutine();
    engine::Routine FixedDurationRoutine(float seconds, engine::Delegate<> callback);
    engine::Delegate<> StepEnd() { return engine::Bind<>(this, &TweenSequencer::StepAnimationFinished); }

    std::vector<StepConfig> steps;
    int currentStepIndex = -1;
    bool playingForward = false;
};

}  // namespace Corvane::Utilities::Tweens
