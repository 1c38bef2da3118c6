/*
 * Covers the view by driving one number, the alpha of the cube's material, which also carries the
 * progress from one fade to the next. The FadeTo and Instant calls differ only in their arguments
 * and meet in InternalFade, which lets one fade run at a time and keeps its handle in fadeRoutine.
 * Fade then steps the alpha frame by frame, while Update holds the cube on the camera.
 */
#include "story/WorldFader3D.h"

#include <cmath>

#include "engine/log/Log.h"
#include "engine/math/MathUtil.h"
#include "engine/reflection/Registration.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/time/Time.h"

namespace Corvane::Brambleton {

engine::MeshRenderer* WorldFader3D::TheRenderer() {
    if (_renderer.IsAbsent()) _renderer = GetComponent<engine::MeshRenderer>();
    return _renderer.Get();
}

// Looked up again on each call while the reference is absent, so a camera that appears later is
// still found.
engine::Camera* WorldFader3D::TheCamera() {
    if (_camera.IsAbsent()) _camera = engine::Camera::Main();
    return _camera.Get();
}

void WorldFader3D::Awake() {
    if (const engine::Camera* camera = TheCamera()) {
        // A near distance of 0.1 gives a scale of 0.5657 on each axis. It is set once, here;
        // without a camera at this point the authored scale stays.
        const float size = camera->NearClipPlane() * NEAR_PLANE_TO_CUBE_FACTOR;
        GetSceneObject().GetTransform().SetLocalScale(engine::Vector3(size, size, size));
    }
}

void WorldFader3D::Update() { AlignToCamera(); }

void WorldFader3D::AlignToCamera() {
    if (const engine::Camera* camera = TheCamera()) {
        GetSceneObject().GetTransform().SetPosition(camera->GetSceneObject().GetTransform().Position());
    }
}

engine::RoutineHandle WorldFader3D::FadeToBlack() { return InternalFade(true, _defaultFadeTime, nullptr); }
engine::RoutineHandle WorldFader3D::FadeToBlack(engine::Callback<> callback) {
    return InternalFade(true, _defaultFadeTime, std::move(callback));
}
engine::RoutineHandle WorldFader3D::FadeToBlack(float timer) { return InternalFade(true, timer, nullptr); }
engine::RoutineHandle WorldFader3D::FadeToBlack(float timer, engine::Callback<> callback) {
    return InternalFade(true, timer, std::move(callback));
}
engine::RoutineHandle WorldFader3D::FadeToTransparent() { return InternalFade(false, _defaultFadeTime, nullptr); }
engine::RoutineHandle WorldFader3D::FadeToTransparent(engine::Callback<> callback) {
    return InternalFade(false, _defaultFadeTime, std::move(callback));
}
engine::RoutineHandle WorldFader3D::FadeToTransparent(float timer) { return InternalFade(false, timer, nullptr); }
engine::RoutineHandle WorldFader3D::FadeToTransparent(float timer, engine::Callback<> callback) {
    return InternalFade(false, timer, std::move(callback));
}
// With a time of 0 the routine reaches its end without a wait.
engine::RoutineHandle WorldFader3D::InstantBlack() { return InternalFade(true, 0, nullptr); }
engine::RoutineHandle WorldFader3D::InstantTransparent() { return InternalFade(false, 0, nullptr); }

engine::RoutineHandle WorldFader3D::InternalFade(bool fadeIn, float time, engine::Callback<> callback) {
    // Two fades at once would write the alpha in turn. The handle is cleared too, so that a new
    // fade ending within the call does not leave the stopped one recorded.
    if (fadeRoutine) StopRoutine(fadeRoutine);
    fadeRoutine = {};
    engine::RoutineHandle handle = StartRoutine(Fade(fadeIn, time, std::move(callback)));
    // A fade that ended inside the call has cleared nothing yet to record.
    if (handle.IsRunning()) fadeRoutine = handle;
    return handle;
}

engine::Routine WorldFader3D::Fade(bool fadeIn, float time, engine::Callback<> callback) {
    // Read through the renderer on every step: a renderer gone mid-fade leaves nothing to write.
    const auto material = [this]() -> engine::Material* {
        const engine::MeshRenderer* renderer = TheRenderer();
        return renderer != nullptr ? renderer->SharedMaterial() : nullptr;
    };
    const auto setAlpha = [&material](float alpha) {
        if (engine::Material* m = material()) m->SetColor(engine::Color(0, 0, 0, alpha));
    };
    // The callback is not called when there is nothing to fade.
    if (material() == nullptr) {
        engine::Log::Error("No material to fade");
        co_return;
    }
    const float startAlpha = material()->Color().a;
    const float endAlpha = fadeIn ? 1.0f : 0.0f;
    // A fade from partway takes its share of the time: from alpha 0.25 to black with a time of 0.3
    // takes 0.75 * 0.3 = 0.225. At the end alpha already, the time becomes 0 and the loop is
    // skipped.
    if (time > 0) time *= std::fabs(endAlpha - startAlpha);
    if (time > 0) {
        float timer = 0;
        while (timer <= time) {
            setAlpha(startAlpha + (endAlpha - startAlpha) * engine::Clamp01(timer / time));
            co_await engine::NextFrame();
            timer += engine::Time::DeltaTime();
        }
    }
    // The last frame can pass the end time: from clear to black with a time of 0.3 and frames of
    // 0.2, the loop writes 0 and 0.667, then leaves at 0.4. This sets the exact end value.
    setAlpha(endAlpha);
    // Cleared before the callback, which may start another fade; InternalFade would otherwise stop
    // the routine that is still running the callback.
    fadeRoutine = {};
    if (callback) callback();
}

REGISTER_COMPONENT(WorldFader3D, "Corvane.Brambleton.WorldFader3D") {
    type.Doc("A black cube around the camera that fades between transparent and opaque.")
        .Field("_defaultFadeTime", &WorldFader3D::_defaultFadeTime)
        .Field("_renderer", &WorldFader3D::_renderer)
        .Field("_camera", &WorldFader3D::_camera)
        .Operation("FadeToBlack", static_cast<engine::RoutineHandle (WorldFader3D::*)()>(&WorldFader3D::FadeToBlack))
        .Operation("FadeToBlack", static_cast<engine::RoutineHandle (WorldFader3D::*)(float)>(&WorldFader3D::FadeToBlack))
        .Operation("FadeToTransparent",
                   static_cast<engine::RoutineHandle (WorldFader3D::*)()>(&WorldFader3D::FadeToTransparent))
        .Operation("FadeToTransparent",
                   static_cast<engine::RoutineHandle (WorldFader3D::*)(float)>(&WorldFader3D::FadeToTransparent))
        .Operation("InstantBlack", &WorldFader3D::InstantBlack)
        .Operation("InstantTransparent", &WorldFader3D::InstantTransparent)
        .Operation("AlignToCamera", &WorldFader3D::AlignToCamera);
}

}  // namespace Corvane::Brambleton
