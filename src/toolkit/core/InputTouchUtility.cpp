/*
 * Answers two separate questions about the current touches. Whether one is over UI is worked out
 * once per Update and stored in a flag, so readers get the result of the latest check. Whether
 * touches lie on a collider is worked out at each call, by projecting the touch through the main
 * camera into the 2D world.
 */
#include "toolkit/core/InputTouchUtility.h"

#include "engine/input/Input.h"
#include "engine/physics/Physics2D.h"
#include "engine/reflection/Registration.h"

namespace Corvane::Utilities {

engine::Camera* InputTouchUtility::MainCamera() {
    // Looked up again whenever the remembered camera is gone, for example after it was destroyed.
    if (mainCamera.IsAbsent()) mainCamera = engine::Camera::Main();
    return mainCamera.Get();
}

void InputTouchUtility::Update() {
    // The raycasters are the ones enabled now, so UI loaded with a later scene counts too.
    for (int i = 0; i < engine::Input::TouchCount(); ++i) {
        const engine::Vector2 position = engine::Input::GetTouch(i).position;
        for (const engine::Ref<engine::GraphicRaycaster>& raycaster :
             engine::GraphicRaycaster::AllEnabled()) {
            engine::GraphicRaycaster* caster = raycaster.Get();
            if (caster == nullptr) continue;
            caster->Raycast(position, hits);
            // One hit settles the answer, so the remaining raycasters and touches are skipped. The
            // shared list is emptied before leaving so that no results linger until the next
            // check.
            if (!hits.empty()) {
                hits.clear();
                isTouchInterceptingUI = true;
                return;
            }
        }
    }
    isTouchInterceptingUI = false;
}

engine::Collider2D* InputTouchUtility::TouchedCollider(int touchIndex) {
    engine::Camera* camera = MainCamera();
    if (camera == nullptr) return nullptr;
    const engine::Vector2 screen = engine::Input::GetTouch(touchIndex).position;
    // Only x and y of the projected point are used below, as the 2D query has no depth.
    const engine::Vector3 world = camera->ScreenToWorldPoint({screen.x, screen.y, 0});
    return engine::Physics2D::OverlapPoint({world.x, world.y});
}

bool InputTouchUtility::IsEveryTouchTouchingMe(const engine::Collider2D* collider) {
    const int count = engine::Input::TouchCount();
    // Without this check the loop would not run when there are no touches, and the answer would be
    // true.
    if (count == 0 || collider == nullptr) return false;
    for (int i = 0; i < count; ++i) {
        if (TouchedCollider(i) != collider) return false;
    }
    return true;
}

bool InputTouchUtility::IsAtLeastOneTouchTouchingMe(const engine::Collider2D* collider) {
    // TouchedCollider gives null for a touch on nothing or without a camera, so a null collider
    // would otherwise count as touched.
    if (collider == nullptr) return false;
    for (int i = 0; i < engine::Input::TouchCount(); ++i) {
        if (TouchedCollider(i) == collider) return true;
    }
    return false;
}

REGISTER_COMPONENT(InputTouchUtility, "Corvane.Utilities.InputTouchUtility") {
    type.Doc("Tells whether touches are over UI and whether they touch a 2D collider.");
}

}  // namespace Corvane::Utilities
