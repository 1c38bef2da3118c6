#pragma once
// Covers the view with a full-screen image and fades that image's alpha between
// transparent (0) and opaque (1). Every story scene starts opaque.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/events/Callback.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/routines/Routine.h"

namespace engine {
class Image;
}

namespace Corvane::Brambleton {

class XRManager;

class SceneFade : public engine::Component {
    REFLECTED_TYPE(SceneFade);

public:
    float FadeTime() const { return fadeTime; }
    void SetFadeTime(float seconds) { fadeTime = seconds; }

    // Stops a running fade (without its callback) and sets the alpha at once, clamped to 0..1.
    void SetAlphaTo(float newAlpha);

    void FadeToBlack();
    void FadeToBlack(float timer);
    engine::RoutineHandle FadeToBlack(engine::Callback<> callback);
    // Fades to opaque over `timer` seconds, then calls `callback`; a running fade stops first.
    engine::RoutineHandle FadeToBlack(engine::Callback<> callback, float timer);
    void FadeToTransparent();
    void FadeToTransparent(float timer);
    // Fades to transparent over `timer` seconds, then calls `callback`; a running fade stops first.
    engine::RoutineHandle FadeToTransparent(engine::Callback<> callback, float timer);

    // The fade itself: linear in game time from the current alpha; calls back at the end.
    engine::Routine Fade(float finalAlpha, engine::Callback<> callback, float maxtimer);
    // The fade running now, whoever started it; empty when the fader is idle.
    engine::RoutineHandle RunningFade() const { return runningFade; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    // The viewer's close control was pressed: fade out, then let VR mode go.
    void OnViewerClose(engine::Callback<> leaveVr);

    void SetAlpha(float alpha);
    engine::RoutineHandle StartFade(float finalAlpha, engine::Callback<> callback, float timer);

    engine::Ref<engine::Image> fadeImage;
    float fadeTime = 3.0f;
    engine::RoutineHandle runningFade;
    engine::Ref<XRManager> closeSource;  // whose close hook carries our listener
};

}  // namespace Corvane::Brambleton
