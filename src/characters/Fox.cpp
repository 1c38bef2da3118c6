/*
 * Changes the fox's mouth by replacing one entry in a cached list of the renderer's materials and
 * handing the whole list back. The same call turns the two-sided mouth controller on or off to
 * suit the expression. Both choices come from the expression file.
 */
#include "characters/Fox.h"

#include "characters/DoubleMouthMaterialController.h"
#include "engine/log/Log.h"
#include "engine/reflection/Registration.h"
#include "engine/render/Renderer.h"

namespace Corvane::Brambleton {

const std::vector<engine::Material*>& Fox::Materials() {
    if (!materialsRead) {
        // Later calls return the cached list, including any mouth already swapped into it.
        materialsRead = true;
        if (engine::Renderer* renderer = _renderer.Get()) materials = renderer->GetMaterials();
    }
    return materials;
}

void Fox::SetMouthExpression(MouthExpression expression) {
    const MouthExpressionFile* file = _expressionFile.Get();
    // Called for its side effect: it fills the list before the index is checked against its size.
    Materials();
    engine::Renderer* renderer = _renderer.Get();
    if (_mouthMaterialIndex >= 0 && static_cast<std::size_t>(_mouthMaterialIndex) < materials.size() &&
        renderer != nullptr) {
        // Without a file, or when the file has no entry for the expression, the slot receives null
        // rather than keeping the previous mouth.
        materials[static_cast<std::size_t>(_mouthMaterialIndex)] =
            file != nullptr ? file->GetMaterialForExpression(expression) : nullptr;
        renderer->SetMaterials(materials);
    } else if (!reportedSlot) {
        reportedSlot = true;
        engine::Log::Warning("Fox: the renderer has no material slot " + std::to_string(_mouthMaterialIndex) +
                                 ", so the mouth does not change; set '_renderer' and '_mouthMaterialIndex' "
                                 "to the mouth's slot",
                             this);
    }
    if (DoubleMouthMaterialController* controller = _doubleMouthController.Get()) {
        // Runs even when the slot was not changed. A missing file or unlisted expression disables
        // the controller, so it stops updating the mouth's plane.
        controller->SetEnabled(file != nullptr && file->IsExpressionBiMouth(expression));
    }
}

REGISTER_COMPONENT(Fox, "Corvane.Brambleton.Fox") {
    type.Field("_expressionFile", &Fox::_expressionFile)
        .Field("_doubleMouthController", &Fox::_doubleMouthController)
        .Field("_renderer", &Fox::_renderer)
        .Field("_mouthMaterialIndex", &Fox::_mouthMaterialIndex)
        .Operation("SetMouthExpression", &Fox::SetMouthExpression)
        .Operation("SetHappyMouth", &Fox::SetHappyMouth)
        .Operation("SetAstonishedMouth", &Fox::SetAstonishedMouth);
}

}  // namespace Corvane::Brambleton
