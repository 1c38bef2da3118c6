#pragma once
// Feeds the two-sided mouth shader the plane that separates its two faces: every frame the
// mouth material learns a point of the plane and its normal, and the shader picks the face
// from the viewing direction.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"

namespace engine {
class Renderer;
class Shader;
class Transform;
}  // namespace engine

namespace Corvane::Brambleton {

class DoubleMouthMaterialController : public engine::Component {
    REFLECTED_TYPE(DoubleMouthMaterialController);

public:
    // The shader whose materials this feeds.
    static constexpr const char* TargetShaderName = "Brambleton/MouthCameraAngleDependant";

    void Awake() override;
    void Update() override;

private:
    engine::Ref<engine::Transform> _forwardPlane;
    engine::Ref<engine::Renderer> _renderer;
    int _matIndex = 1;
    std::string _forwardPointName;
    std::string _forwardNormalName;
    const engine::Shader* _targetShader = nullptr;
    bool reportedSlot = false;
};

}  // namespace Corvane::Brambleton
