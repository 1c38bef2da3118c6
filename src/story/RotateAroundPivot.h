#pragma once
// Keeps an object circling a pivot about the world's up axis, turning as it goes.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"

namespace engine {
class Transform;
}

namespace Corvane::Brambleton {

class RotateAroundPivot : public engine::Component {
    REFLECTED_TYPE(RotateAroundPivot);

public:
    void Update() override;

private:
    engine::Ref<engine::Transform> pivot;
    float rotationSpeed = 4;  // degrees per second of game time
};

}  // namespace Corvane::Brambleton
