/*
 * Each frame, copies the position and right axis of a plane's transform into two vector properties
 * of one material slot. Awake looks up the target shader once, and Update writes only while the
 * slot's material uses that shader. Other materials can therefore pass through the slot untouched.
 */
#include "characters/DoubleMouthMaterialController.h"

#include "engine/core/Transform.h"
#include "engine/log/Log.h"
#include "engine/math/Vector4.h"
#include "engine/reflection/Registration.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/Shader.h"

namespace Corvane::Brambleton {

void DoubleMouthMaterialController::Awake() {
    _targetShader = engine::Shader::Find(TargetShaderName);
}

void DoubleMouthMaterialController::Update() {
    engine::Renderer* renderer = _renderer.Get();
    const engine::Transform* plane = _forwardPlane.Get();
    if (renderer == nullptr || plane == nullptr) return;
    // The index must lie within the renderer's slots: with the default of 1, a renderer holding a
    // single material fails here because 1 >= 1. The flag limits the warning to one, since Update
    // would otherwise log it every frame.
    if (_matIndex < 0 || _matIndex >= renderer->MaterialCount()) {
        if (!reportedSlot) {
            reportedSlot = true;
            engine::Log::Warning("DoubleMouthMaterialController: the renderer has no material slot " +
                                     std::to_string(_matIndex) + "; set '_matIndex' to the mouth's slot",
                                 this);
        }
        return;
    }
    engine::Material* mouth = renderer->SharedMaterialAt(_matIndex);  // no copy of the list, every frame
    // Checked every frame because the slot's material can be swapped at run time. The null shader
    // test also stops a failed lookup in Awake from matching a material that has no shader.
    if (mouth == nullptr || mouth->GetShader() == nullptr || mouth->GetShader() != _targetShader) return;
    const engine::Vector3 point = plane->Position();
    // The normal is the transform's right axis, so the plane object must be oriented with that
    // axis across the mouth plane.
    const engine::Vector3 normal = plane->Right();
    mouth->SetVector(_forwardPointName, engine::Vector4(point.x, point.y, point.z, 1));
    mouth->SetVector(_forwardNormalName, engine::Vector4(normal.x, normal.y, normal.z, 0));
}

REGISTER_COMPONENT(DoubleMouthMaterialController, "Corvane.Brambleton.DoubleMouthMaterialController") {
    type.Field("_forwardPlane", &DoubleMouthMaterialController::_forwardPlane)
        .Field("_renderer", &DoubleMouthMaterialController::_renderer)
        .Field("_matIndex", &DoubleMouthMaterialController::_matIndex)
        .Field("_forwardPointName", &DoubleMouthMaterialController::_forwardPointName)
        .Field("_forwardNormalName", &DoubleMouthMaterialController::_forwardNormalName);
}

}  // namespace Corvane::Brambleton
