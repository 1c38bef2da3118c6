#pragma once
// Chooses, once per scene, how the view is steered: by the viewer's head tracking in VR
// mode, or by the phone's gyroscope otherwise. In VR mode every camera culls against a
// volume reaching far in front of and behind it, because the viewer renders each eye
// with a view the camera's own frustum does not describe.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/render/RenderContext.h"

namespace engine {
class Camera;
}

namespace Corvane::Brambleton {

class GyroCamera;

class CameraManager : public engine::Component {
    REFLECTED_TYPE(CameraManager);

public:
    // Whether the viewer steers the view (the gyroscope camera is switched off).
    bool IsVrCameraOn() const;

    // Widens the camera's culling volume to everything within about 50 000 units of it.
    void OnBeginCameraRendering(engine::RenderContext& context, engine::Camera& camera);

    void Awake() override;
    void OnDestroy() override;

private:
    engine::Ref<GyroCamera> standardCamera;
};

}  // namespace Corvane::Brambleton
