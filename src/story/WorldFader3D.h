#pragma once
// A black cube around the camera that fades between transparent and opaque: in VR the
// view cannot be covered by a flat overlay, so scene swaps hide behind it.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/events/Callback.h"
#include "engine/reflection/TypeRegistry.h"
#include "engine/routines/Routine.h"

namespace engine {
class Camera;
class MeshRenderer;
}  // namespace engine

namespace Corvane::Brambleton {

class WorldFader3D : public engine::Component {
    REFLECTED_TYPE(WorldFader3D);

public:
    // The cube's size in units of the camera's near clip distance: its corners stay beyond the near plane.
    static constexpr float NEAR_PLANE_TO_CUBE_FACTOR = 5.657f;

    // Each fade stops the running one (without its callback) and returns the new fade's handle.
    engine::RoutineHandle FadeToBlack();
    engine::RoutineHandle FadeToBlack(engine::Callback<> callback);
    engine::RoutineHandle FadeToBlack(float timer);
    engine::RoutineHandle FadeToBlack(float timer, engine::Callback<> callback);
    engine::RoutineHandle FadeToTransparent();
    engine::RoutineHandle FadeToTransparent(engine::Callback<> callback);
    engine::RoutineHandle FadeToTransparent(float timer);
    engine::RoutineHandle FadeToTransparent(float timer, engine::Callback<> callback);
    // Opaque within the call.
    engine::RoutineHandle InstantBlack();
    // Transparent within the call.
    engine::RoutineHandle InstantTransparent();
    // Moves the cube onto the camera (rotation and scale stay).
    void AlignToCamera();
    // The fade routine: towards opaque when `fadeIn`, over `time` scaled by the distance to go.
    engine::Routine Fade(bool fadeIn, float time, engine::Callback<> callback);

    void Awake() override;
    void Update() override;

private:
    engine::RoutineHandle InternalFade(bool fadeIn, float time, engine::Callback<> callback);
    engine::MeshRenderer* TheRenderer();
    engine::Camera* TheCamera();

    float _defaultFadeTime = 0.3f;
    engine::Ref<engine::MeshRenderer> _renderer;
    engine::Ref<engine::Camera> _camera;
    engine::RoutineHandle fadeRoutine;
};

}  // namespace Corvane::Brambleton
