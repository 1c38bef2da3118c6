#pragma once
// Mouse look for working on the story at a desk: locked unless the app runs inside the
// editor, with the escape key toggling the lock (except on Android, where it is the back key).

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"

namespace engine {
class Camera;
}

namespace Corvane::Brambleton {

class MouseControl : public engine::Component {
    REFLECTED_TYPE(MouseControl);

public:
    bool Locked() const { return _locked; }
    // The accumulated pitch in degrees, -90 (up) to 90 (down).
    float Pitch() const { return _xRotation; }

    void Awake() override;
    void Update() override;

private:
    engine::Camera* TheCamera();

    engine::Ref<engine::Camera> _camera;
    float _sensitivity = 2;
    float _xRotation = 0;
    bool _locked = true;
};

}  // namespace Corvane::Brambleton
