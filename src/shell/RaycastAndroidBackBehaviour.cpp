/*
 * Turns a release of the Escape key into a press of the button on the same object, in two steps of
 * one frame. Update casts a UI ray at the button's own screen point and stores the verdict in
 * _execute; LateUpdate uses up that flag and hands the button to BackKey. Update writes the flag
 * on each of its paths, so an old verdict never outlives the next Update.
 */
#include "shell/RaycastAndroidBackBehaviour.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/log/Log.h"
#include "engine/math/MathUtil.h"
#include "engine/reflection/Registration.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransformUtility.h"
#include "shell/BackKey.h"

namespace Corvane::Utilities {

void RaycastAndroidBackBehaviour::Awake() {
    // A camera set through the registered field wins; the main camera is only the fallback.
    if (_camera.IsAbsent()) _camera = engine::Camera::Main();
    _target = GetComponent<engine::Button>();
    _graphicRaycaster = GetComponentInParent<engine::GraphicRaycaster>();
}

bool RaycastAndroidBackBehaviour::IsVisible(engine::Button& target, engine::GraphicRaycaster& raycaster) {
    const engine::Camera* camera = _camera.Get();
    engine::Log::Info(camera != nullptr ? camera->DisplayName() : "null");
    // An overlay canvas's world x, y are already screen pixels: seen through a camera they would
    // name another point, and the key would never find its button.
    const bool overlay = raycaster.EventCamera() == nullptr;
    // Without a camera a non-overlay canvas gives no screen point to test, so the button counts as
    // unreachable and the key does nothing.
    if (!overlay && camera == nullptr) return false;
    engine::PointerEventData data(engine::EventSystem::Current());
    data.position = engine::RectTransformUtility::WorldToScreenPoint(
        overlay ? nullptr : camera, target.GetSceneObject().GetTransform().Position());
    // The vector is shared by successive tests, so hits of the previous one must not be left in
    // it.
    results.clear();
    raycaster.Raycast(data, results);
    const engine::Transform& button = target.GetSceneObject().GetTransform();
    // The first hit that is not a child of the button decides, so the order of the results
    // matters. With label, button, panel the label is skipped and the button answers; with panel,
    // button the panel ends the walk with false.
    for (const engine::RaycastResult& result : results) {
        const engine::SceneObject* hit = result.GameObject();
        if (hit == &target.GetSceneObject()) return result.IsValid();
        // The button's own label or icon lies on top of it and is part of it.
        if (hit != nullptr && hit->GetTransform().IsChildOf(button)) continue;
        return false;
    }
    // Reached when there were no hits, or only children of the button and never the button itself.
    return false;
}

void RaycastAndroidBackBehaviour::Update() {
    engine::Button* target = _target.Get();
    engine::GraphicRaycaster* raycaster = _graphicRaycaster.Get();
    if (target == nullptr || raycaster == nullptr || !engine::Input::GetKeyUp(engine::KeyCode::Escape)) {
        _execute = false;
        return;
    }
    const bool visible = IsVisible(*target, *raycaster);
    const engine::Vector3 scale = target->GetSceneObject().GetTransform().LossyScale();
    // Being flat on one axis is enough to rule the button out: a scale of (0, 1, 1) fails although
    // y is fine. z plays no part.
    const bool usable = target->Enabled() && target->Interactable() &&
                        !engine::Approximately(scale.x, 0.0f) && !engine::Approximately(scale.y, 0.0f);
    _execute = visible && usable && engine::Device::GetPlatform() == engine::Platform::Android;
}

void RaycastAndroidBackBehaviour::LateUpdate() {
    if (!_execute) return;
    // Cleared before the press, so whatever the press sets off finds the request already spent.
    _execute = false;
    if (engine::Button* target = _target.Get()) BackKey::Submit(*target);
}

REGISTER_COMPONENT(RaycastAndroidBackBehaviour, "Corvane.Utilities.RaycastAndroidBackBehaviour") {
    type.Doc(
            "Presses the button on its object when Android's back key is released and nothing covers it "
            "(Android only).")
        .Field("_camera", &RaycastAndroidBackBehaviour::_camera)
        .State("_execute", &RaycastAndroidBackBehaviour::_execute);
}

}  // namespace Corvane::Utilities
