#pragma once
// Presses the button on its own scene object when Android's back key goes down, so a screen's
// back or close button and the device's back key do the same thing. Does nothing on other
// platforms.

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/TypeRegistry.h"

namespace engine {
class Button;
}

namespace Corvane::Utilities {

class AndroidBackBehaviour : public engine::Component {
    REFLECTED_TYPE(AndroidBackBehaviour);

public:
    void Awake() override;
    void Update() override;

private:
    engine::Ref<engine::Button> _target;
};

}  // namespace Corvane::Utilities
