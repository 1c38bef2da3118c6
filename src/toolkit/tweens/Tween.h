#pragma once
// The base of every tween: moves one property of its scene object from a start to an end
// value over a duration, with an easing, a delay, a repetition style and a direction, and
// tells listeners when a play has finished. A kind only maps the eased factor to its
// property (OnUpdate).

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/animation/AnimationCurve.h"
#include "engine/core/Component.h"
#include "engine/events/Delegate.h"
#include "engine/events/EventHook.h"
#include "engine/reflection/TypeRegistry.h"

namespace Corvane::Utilities::Tweens {

class Tween : public engine::Component {
    REFLECTED_TYPE(Tween);

public:
    enum class Method : std::int32_t { Linear = 0, EaseIn = 1, EaseOut = 2, EaseInOut = 3, BounceIn = 4, BounceOut = 5 };
    enum class Style : std::int32_t { Once = 0, Loop = 1, PingPong = 2, PingPongOnce = 3 };
    enum class Direction : std::int32_t { Reverse = -1, Toggle = 0, Forward = 1 };

    // The tween whose finished callbacks are running at this moment; null otherwise.
    static Tween* current;

    // The signed change of the factor per second; recomputed only when `duration` changed.
    float AmountPerDelta();
    // The raw progress; setting it clamps to 0..1 and samples nothing.
    float TweenFactor() const { return factor; }
    void SetTweenFactor(float value);
    // Reverse when the rate is negative, otherwise Forward.
    Direction PlayingDirection();

    // Starts a play in the direction (a reverse play starts from the end), optionally from the
    // beginning, and takes its first step at once.
    void Play(bool forward, bool resetBeforePlaying);
    void PlayForward(bool resetBeforePlaying) { Play(true, resetBeforePlaying); }
    void PlayReverse(bool resetBeforePlaying) { Play(false, resetBeforePlaying); }
    // Turns the direction round and lets the next frame continue the play.
    void Toggle();
    // Back to the beginning, then disabled.
    void Stop();
    // Clears the play and shows the end it starts from.
    virtual void ResetToBeginning();
    // Clears the play and shows the starting state of a play in that direction.
    void PrepareForPlay(bool forward);

    // Eases the factor, applies the curve and hands the result to the kind.
    void Sample(float value, bool isFinished);
    // Four parabolic arcs, as a bounce.
    static float BounceLogic(float val);

    // Replaces every run-time finished listener by this one; authored calls stay.
    void SetOnFinished(const engine::Delegate<>& callback);
    // Adds or removes one run-time finished listener.
    void AddOnFinished(const engine::Delegate<>& callback);
    void RemoveOnFinished(const engine::Delegate<>& callback);
    // Run-time finished listeners waiting for the next finish.
    int FinishedListenerCount() const { return static_cast<int>(finishedListeners.size()); }

    // What Begin does without a duration: the last sample at once, disabled, no callbacks.
    void JumpWhenInstant(float duration);

    // Authoring-time reset: takes the start and end from the current value when not playing.
    void Reset();
    virtual void SetStartToCurrentValue() {}
    virtual void SetEndToCurrentValue() {}

    // Plays `tweener` without resetting it; nothing for an absent one.
    static void Play(Tween* tweener, bool forward);
    // The same for every element, in list order.
    template <class TweenerType>
    static void Play(const std::vector<TweenerType*>* tweeners, bool forward) {
        if (tweeners == nullptr) return;
        for (TweenerType* tweener : *tweeners) Play(static_cast<Tween*>(tweener), forward);
    }
    static void ResetToBeginning(const std::vector<Tween*>& tweens);
    static void PrepareForPlay(const std::vector<Tween*>& tweens, bool forward);

    // Finds (a group-0 tween of kind T) or adds a tween of kind T on `go` and arms it for a
    // forward Once play of `duration`; null, with an error, when none can be added.
    template <class T>
    static T* Begin(engine::SceneObject* go, float duration);

    Method method = Method::Linear;
    Style style = Style::Once;
    engine::AnimationCurve animationCurve = engine::AnimationCurve::Identity();
    bool ignoreTimeScale = true;
    float delay = 0;
    float duration = 1;
    bool steeperCurves = false;
    std::int32_t tweenGroup = 0;

protected:
    void Start() override;
    void Update() override;
    void OnDisable() override;
    // Writes the property for the eased factor; `isFinished` on the last sample of a play.
    virtual void OnUpdate(float eased, bool isFinished) = 0;

    engine::EventHook<> onFinished;  // authored calls
    std::vector<engine::Delegate<>> finishedListeners;  // run-time, one finish each
    bool started = false;
    float startTime = 0;
    float mDuration = 0;
    float amountPerDelta = 1000;
    float factor = 0;

private:
    void Step();
    void Finish();
    void Arm(float duration);
    // Whether a tween can be added to `go`; logs "Unable to add ..." when it cannot.
    static bool CanAddTo(const engine::SceneObject* go, const std::string& typeName);
};

template <class T>
T* Tween::Begin(engine::SceneObject* go, float duration) {
    // The first tween of the kind is reused unless it belongs to a group; then the first of
    // group 0 is, and without one a new tween joins the others.
    T* reusable = nullptr;
    if (go != nullptr) {
        for (const auto& component : go->Components()) {
            T* tween = engine::ComponentAs<T>(component.get());
            if (tween != nullptr && tween->tweenGroup == 0) {
                reusable = tween;
                break;
            }
        }
    }
    if (reusable == nullptr) {
        if (!CanAddTo(go, engine::TypeStorage<T>().Name())) return nullptr;
        reusable = &go->template AddComponent<T>();
    }
    reusable->Arm(duration);
    return reusable;
}

}  // namespace Corvane::Utilities::Tweens
