/*
 * Drives the alpha of one image with a single routine at a time, tracked in runningFade. The
 * public fades all lead to StartFade, which stops the current routine, starts Fade and keeps its
 * handle while it runs. Start also listens to the XR manager's close hook, so a close request
 * first runs a fade to black, and the callback that leaves VR is called only after it; OnDestroy
 * takes the listener back.
 */
#include "story/SceneFade.h"

#include "engine/math/MathUtil.h"
#include "engine/reflection/Registration.h"
#include "engine/time/Time.h"
#include "engine/ui/Image.h"
#include "shell/XRManager.h"

namespace Corvane::Brambleton {

// Nothing in this class lifts the cover on its own; a caller has to fade it out or set the alpha.
void SceneFade::Awake() { SetAlphaTo(1); }

void SceneFade::Start() {
    XRManager* manager = XRManager::Instance();
    manager->callbackOnClose.AddListener(engine::Bind<engine::Callback<>>(this, &SceneFade::OnViewerClose));
    // Remembers which manager got the listener, so OnDestroy can remove it from that one without
    // asking Instance() again.
    closeSource = manager;
}

void SceneFade::OnDestroy() {
    // A scene that is gone must never be asked to fade.
    if (XRManager* manager = closeSource.Get()) {
        manager->callbackOnClose.RemoveListener(engine::Bind<engine::Callback<>>(this, &SceneFade::OnViewerClose));
    }
    closeSource = {};
}

void SceneFade::OnViewerClose(engine::Callback<> leaveVr) { FadeToBlack(std::move(leaveVr), fadeTime); }

// Only the alpha changes, so the cover keeps whatever colour the image was given, also in the
// fades named after black.
void SceneFade::SetAlpha(float alpha) {
    if (engine::Image* image = fadeImage.Get()) {
        engine::Color color = image->Color();
        color.a = alpha;
        image->SetColor(color);
    }
}

void SceneFade::SetAlphaTo(float newAlpha) {
    const float alpha = engine::Clamp01(newAlpha);
    // The routine has to stop first, or its next step would overwrite the alpha set here.
    if (runningFade) StopRoutine(runningFade);
    runningFade = {};
    SetAlpha(alpha);
}

void SceneFade::FadeToBlack() { FadeToBlack(nullptr, fadeTime); }
void SceneFade::FadeToBlack(float timer) { FadeToBlack(nullptr, timer); }
engine::RoutineHandle SceneFade::FadeToBlack(engine::Callback<> callback) { return FadeToBlack(std::move(callback), fadeTime); }
engine::RoutineHandle SceneFade::FadeToBlack(engine::Callback<> callback, float timer) {
    return StartFade(1, std::move(callback), timer);
}
void SceneFade::FadeToTransparent() { FadeToTransparent(nullptr, fadeTime); }
void SceneFade::FadeToTransparent(float timer) { FadeToTransparent(nullptr, timer); }
engine::RoutineHandle SceneFade::FadeToTransparent(engine::Callback<> callback, float timer) {
    return StartFade(0, std::move(callback), timer);
}

engine::RoutineHandle SceneFade::StartFade(float finalAlpha, engine::Callback<> callback, float timer) {
    if (runningFade) StopRoutine(runningFade);
    runningFade = {};
    // Recorded before the first step runs: a fade of no length ends (and clears it) inside the call.
    engine::RoutineHandle handle = StartRoutine(Fade(finalAlpha, std::move(callback), timer));
    // Without this test the handle of a fade that already ended would be put back after Fade had
    // cleared the field.
    if (handle.IsRunning()) runningFade = handle;
    return handle;
}

engine::Routine SceneFade::Fade(float finalAlpha, engine::Callback<> callback, float maxtimer) {
    const engine::Image* image = fadeImage.Get();
    // Starting from the present alpha lets a new fade take over from an interrupted one without a
    // jump. Without an image the routine still waits its time and calls back.
    const float startingAlpha = image != nullptr ? image->Color().a : 0.0f;
    float timer = 0;
    // A maxtimer of 0 skips the loop, so the division below never sees it and the callback comes
    // at once.
    while (timer < maxtimer) {
        // Going from 1 to 0 over 3 seconds, at timer 0.75 the alpha is 1 + (0 - 1) * 0.25 = 0.75.
        SetAlpha(startingAlpha + (finalAlpha - startingAlpha) * engine::Clamp01(timer / maxtimer));
        timer += engine::Time::DeltaTime();
        co_await engine::EndOfFrame();
    }
    if (callback) callback();
    runningFade = {};
}

// Of the fades, only the forms without a callback are offered as operations; the casts pick the
// overload meant.
REGISTER_COMPONENT(SceneFade, "Corvane.Brambleton.SceneFade") {
    type.Doc("Covers the view with a full-screen image and fades its alpha.")
        .Field("fadeImage", &SceneFade::fadeImage)
        .Field("fadeTime", &SceneFade::fadeTime)
        .Operation("SetAlphaTo", &SceneFade::SetAlphaTo)
        .Operation("FadeToBlack", static_cast<void (SceneFade::*)()>(&SceneFade::FadeToBlack))
        .Operation("FadeToBlack", static_cast<void (SceneFade::*)(float)>(&SceneFade::FadeToBlack))
        .Operation("FadeToTransparent", static_cast<void (SceneFade::*)()>(&SceneFade::FadeToTransparent))
        .Operation("FadeToTransparent", static_cast<void (SceneFade::*)(float)>(&SceneFade::FadeToTransparent));
}

}  // namespace Corvane::Brambleton
