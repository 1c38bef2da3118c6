#pragma once
// Presses the button on its own scene object when Android's back key is released, but only when
// the button can really be reached where it stands on screen: nothing else of the UI lies on top
// of it there (its own children aside), it is enabled and interactable, and it is not scaled to
// nothing. The press comes in the late step of the same frame. Does nothing on other platforms.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/ui/EventData.h"

namespace engine {
class Button;
class Camera;
class GraphicRaycaster;
}  // namespace engine

namespace Corvane::Utilities {

class RaycastAndroidBackBehaviour : public engine::Component {
    REFLECTED_TYPE(RaycastAndroidBackBehaviour);

public:
    void Awake() override;
    void Update() override;
    void LateUpdate() override;

private:
    // Whether the first thing of the UI at the button's screen point is the button itself.
    bool IsVisible(engine::Button& target, engine::GraphicRaycaster& raycaster);

    engine::Ref<engine::Camera> _camera;
    engine::Ref<engine::Button> _target;
    engine::Ref<engine::GraphicRaycaster> _graphicRaycaster;
    bool _execute = false;
    std::vector<engine::RaycastResult> results;  // reused by every test
};

}  // namespace Corvane::Utilities
