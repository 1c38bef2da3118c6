#pragma once
// Makes its own scene object survive scene changes.

#include "engine/core/Component.h"
#include "engine/reflection/TypeRegistry.h"

namespace Corvane::Utilities {

class PersistAcrossScenes : public engine::Component {
    REFLECTED_TYPE(PersistAcrossScenes);

public:
    void Awake() override;
    // Destroys its own scene object; for event hooks in content.
    void DestroySelf();
};

}  // namespace Corvane::Utilities
