#pragma once
// Points the child to what the story wants them to see: once enabled and after a
// countdown, an arrow at the edge of the view points towards the target for as long as the
// target is out of a visible window of the view; seeing it hides the arrow and restarts
// the countdown. Window and padding differ between VR and hand-held play.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/reflection/TypeRegistry.h"

namespace engine {
class Camera;
class Canvas;
class Image;
class RectTransform;
class SceneObject;
}  // namespace engine

namespace Corvane::Brambleton {

class ArrowHelper : public engine::Component {
    REFLECTED_TYPE(ArrowHelper);

public:
    bool HelperEnabled() const { return helperEnabled; }
    // Stores the flag and restarts the countdown; turning it off also hides the arrow.
    void SetHelperEnabled(bool enabled);
    // Points to another object from now on.
    void ChangeTarget(engine::SceneObject* newTarget);

    // Whether a world point lies inside the visible window of the camera's view.
    bool IsObjectVisible(const engine::Camera& camera, engine::Vector3 p) const;
    // The point's screen position in the local space of `area` (mirrored when behind the camera).
    static engine::Vector3 CalculateScreenPosition(engine::Vector3 p, const engine::Camera& camera,
                                                   const engine::RectTransform& area, bool overlay);
    // The arrow's angle in degrees about z that points it at the target.
    float RotatePointerTowardsTargetPosition(const engine::Camera& camera) const;
    // Hides the arrow when the target is visible, otherwise places and turns it on the border.
    void PointToObject(const engine::Camera& camera);

    void Update() override;

private:
    static bool InVr();
    void ShowArrow(bool shown);

    engine::Ref<engine::Canvas> canvas;
    engine::Ref<engine::Image> arrow;
    engine::Ref<engine::SceneObject> objectToPointTo;
    float countdownShowHelp = 5;
    engine::Vector2 minNonVRVisibleValues{-0.08f, -0.65f};
    engine::Vector2 maxNonVRVisibleValues{1, 1.05f};
    float borderPadding = 0.9f;
    engine::Vector2 minVRVisibleValues{-0.08f, -0.65f};
    engine::Vector2 maxVRVisibleValues{1, 1.05f};
    float vrBorderPadding = 0.6f;
    bool helperEnabled = false;
    float timer = 0;
};

}  // namespace Corvane::Brambleton
