#pragma once
// The fox: swaps its mouth for an expression and switches the two-sided mouth on for the
// expressions drawn on both sides of the mouth plane.

#include <string>
#include <vector>

#include "characters/MouthExpressionFile.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"

namespace engine {
class Material;
class Renderer;
}  // namespace engine

namespace Corvane::Brambleton {

class DoubleMouthMaterialController;

class Fox : public engine::Component {
    REFLECTED_TYPE(Fox);

public:
    // Puts the expression's mouth in the mouth slot and enables the two-sided mouth when it needs it.
    void SetMouthExpression(MouthExpression expression);
    void SetHappyMouth() { SetMouthExpression(MouthExpression::Happy); }
    void SetAstonishedMouth() { SetMouthExpression(MouthExpression::Astonished); }
    // The renderer's own material copies, read on first use.
    const std::vector<engine::Material*>& Materials();

private:
    engine::Ref<MouthExpressionFile> _expressionFile;
    engine::Ref<DoubleMouthMaterialController> _doubleMouthController;
    engine::Ref<engine::Renderer> _renderer;
    int _mouthMaterialIndex = 1;
    std::vector<engine::Material*> materials;  // the renderer's copies, which live as long as it does
    bool materialsRead = false;
    bool reportedSlot = false;
};

}  // namespace Corvane::Brambleton
