/*
 * Runs the popup through two routines, one that flips sprites and one that fades, and keeps a
 * handle to each so that a later call can tell whether it still runs. Show(true) starts both,
 * Show(false) only the fade. The fade waits on fadeFinished, which its alpha tween sets through
 * OnFadeFinished, while the frame's scale runs beside it in two tweens chained by
 * OnStretchFinished. InstantShow cuts both routines short and writes the end state itself. Awake
 * must run first, as it fills the canvas reference that both paths use.
 */
#include "clap/ClapPopup.h"

#include "engine/core/Transform.h"
#include "engine/events/Delegate.h"
#include "engine/log/Log.h"
#include "engine/math/Vector3.h"
#include "engine/reflection/Registration.h"
#include "engine/time/Time.h"
#include "toolkit/tweens/TweenAlpha.h"
#include "toolkit/tweens/TweenScale.h"

namespace Corvane::Brambleton {

using Utilities::Tweens::Tween;
using Utilities::Tweens::TweenAlpha;
using Utilities::Tweens::TweenScale;

// Without a PanelGroup, FadeCanvas ends at once and InstantShow skips the alpha, yet Show(true)
// still flips the sprites.
void ClapPopup::Awake() {
    canvas = GetComponent<engine::PanelGroup>();
    if (canvas.IsAbsent()) {
        engine::Log::Warning("ClapPopup on '" + GetSceneObject().Name() +
                                 "' has no PanelGroup on its object, so it cannot fade; add one beside it.",
                             this);
    }
}

// Hiding leaves the sprites moving, because FadeCanvas stops them once the panel has faded out.
void ClapPopup::Show(bool show) {
    if (show) {
        StopRoutine(imageAnimation);
        imageAnimation = StartRoutine(AnimateImage());
    }
    if (!fade.IsRunning()) {
        // A fade that has nothing to do ends inside this call, leaving the handle idle.
        engine::RoutineHandle started = StartRoutine(FadeCanvas(show));
        if (started.IsRunning()) fade = started;
    }
}

void ClapPopup::InstantShow(bool show) {
    StopRoutine(imageAnimation);
    StopRoutine(fade);
    imageAnimation = {};
    fade = {};
    // The alpha tween of a fade cut short would otherwise carry on and undo the jump.
    for (const auto& component : GetSceneObject().Components()) {
        TweenAlpha* alpha = engine::ComponentAs<TweenAlpha>(component.get());
        if (alpha != nullptr && alpha->tweenGroup == 0) {
            alpha->SetEnabled(false);
            break;
        }
    }
    if (engine::PanelGroup* group = canvas.Get()) {
        group->SetAlpha(show ? 1.0f : 0.0f);
        group->SetBlocksRaycasts(show);
    }
}

// Never ends by itself, so its handle has to be stopped. The timer restarts from 0 and drops what
// ran over: at 0.2 s per sprite and 0.03 s per frame, a sprite stays for seven frames, 0.21 s.
engine::Routine ClapPopup::AnimateImage() {
    float timer = 0;
    while (true) {
        if (timer >= secondsPerImage) {
            timer = 0;
            ShowNextSprite();
        }
        co_await engine::EndOfFrame();
        timer += engine::Time::DeltaTime();
    }
}

void ClapPopup::ShowNextSprite() {
    engine::Image* image = clapImage.Get();
    if (image == nullptr) return;
    if (animationSequence.empty()) {
        if (!warnedEmpty) {
            warnedEmpty = true;
            engine::Log::Warning("ClapPopup on '" + GetSceneObject().Name() +
                                     "' has no sprites in animationSequence, so its hands do not move; "
                                     "list the frames of the clapping animation.",
                                 this);
        }
        return;
    }
    std::size_t next = 0;  // a sprite that is not in the list is followed by the first one
    // The place in the sequence comes from the sprite on show, not from a counter, so the list
    // relies on distinct sprites. With three of them, index 2 leads to (2 + 1) % 3 = 0.
    for (std::size_t i = 0; i < animationSequence.size(); ++i) {
        if (animationSequence[i] == image->Sprite()) {
            next = (i + 1) % animationSequence.size();
            break;
        }
    }
    image->SetSprite(animationSequence[next].Get());
}

engine::Routine ClapPopup::FadeCanvas(bool fadeIn) {
    engine::PanelGroup* group = canvas.Get();
    if (group == nullptr) co_return;
    // The exact comparison works because a finished fade and InstantShow both set alpha to exactly
    // 0 or 1.
    if ((fadeIn && group->Alpha() == 1.0f) || (!fadeIn && group->Alpha() == 0.0f)) co_return;

    if (engine::Image* frame = popupImage.Get()) {
        engine::SceneObject& frameObject = frame->GetSceneObject();
        frameObject.GetTransform().SetLocalScale(fadeIn ? engine::Vector3::Zero : engine::Vector3::One);
        // Set before the stretch begins, since OnStretchFinished reads it. Stretch and settle take
        // 0.25 s + 0.2 s = 0.45 s, inside the default 0.6 s fade.
        settleScale = fadeIn ? 1.0f : 0.0f;
        if (TweenScale* stretch =
                TweenScale::Begin(&frameObject, 0.25f, engine::Vector3(0.25f, 2.5f, 1.0f))) {
            stretch->method = Tween::Method::EaseIn;
            // The listener of an earlier fade that was cut short may still wait on this tween.
            const auto settle = engine::Delegate<>::Bind(this, &ClapPopup::OnStretchFinished);
            stretch->RemoveOnFinished(settle);
            stretch->AddOnFinished(settle);
        }
    }

    group->SetBlocksRaycasts(true);
    // Cleared before the tween begins, or a true left by the last fade would end the wait at once.
    fadeFinished = false;
    if (TweenAlpha* alpha = TweenAlpha::Begin(&GetSceneObject(), fadeTime, fadeIn ? 1.0f : 0.0f)) {
        const auto finished = engine::Delegate<>::Bind(this, &ClapPopup::OnFadeFinished);
        alpha->RemoveOnFinished(finished);
        alpha->AddOnFinished(finished);
        // A fade time of 0 or less has already jumped to the end without callbacks.
        if (!alpha->Enabled()) fadeFinished = true;
    } else {
        fadeFinished = true;
    }
    while (!fadeFinished)
        co_await engine::NextFrame();

    group->SetBlocksRaycasts(fadeIn);
    group->SetAlpha(fadeIn ? 1.0f : 0.0f);
    if (!fadeIn) {
        StopRoutine(imageAnimation);
        imageAnimation = {};
    }
    fade = {};
}

void ClapPopup::OnStretchFinished() {
    engine::Image* frame = popupImage.Get();
    if (frame == nullptr) return;
    if (TweenScale* settle = TweenScale::Begin(&frame->GetSceneObject(), 0.2f,
                                               engine::Vector3(settleScale, settleScale, settleScale))) {
        settle->method = Tween::Method::EaseIn;
    }
}

REGISTER_COMPONENT(ClapPopup, "Corvane.Brambleton.ClapPopup") {
    type.Doc("The panel that asks the child to clap: clapping hands in a frame that pops in and out.")
        .Field("clapImage", &ClapPopup::clapImage)
        .Field("popupImage", &ClapPopup::popupImage)
        .Field("animationSequence", &ClapPopup::animationSequence)
        .Field("fadeTime", &ClapPopup::fadeTime)
        .Field("secondsPerImage", &ClapPopup::secondsPerImage)
        .Operation("Show", &ClapPopup::Show)
        .Operation("InstantShow", &ClapPopup::InstantShow);
}

}  // namespace Corvane::Brambleton
