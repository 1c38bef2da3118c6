#pragma once
// Tells whether the current touches are over UI, and whether they touch a given 2D collider.

#include <vector>

#include "engine/core/Ref.h"
#include "engine/physics/Collider2D.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/ui/GraphicRaycaster.h"
#include "toolkit/core/LazySingleIstanceBehaviour.h"

namespace Corvane::Utilities {

class InputTouchUtility : public LazySingleIstanceBehaviour<InputTouchUtility> {
    REFLECTED_TYPE(InputTouchUtility);

public:
    // The main camera, looked up on first use.
    engine::Camera* MainCamera();
    // Whether a touch was over a UI element at this frame's check.
    bool IsTouchInterceptingUI() const { return isTouchInterceptingUI; }
    // Whether there are touches and every one of them is on `collider` (and nothing above it).
    bool IsEveryTouchTouchingMe(const engine::Collider2D* collider);
    // Whether at least one touch is on `collider`.
    bool IsAtLeastOneTouchTouchingMe(const engine::Collider2D* collider);

protected:
    void Update() override;

private:
    engine::Collider2D* TouchedCollider(int touchIndex);

    std::vector<engine::RaycastResult> hits;
    engine::Ref<engine::Camera> mainCamera;
    bool isTouchInterceptingUI = false;
};

}  // namespace Corvane::Utilities
