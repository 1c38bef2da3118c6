#pragma once
// Draws the mesh of its object's MeshFilter with its materials, one per sub-mesh slot.

#include "engine/reflection/Registration.h"
#include "engine/render/Renderer.h"

namespace engine {

class MeshRenderer final : public Renderer {
    REFLECTED_TYPE(MeshRenderer);

public:
    // The mesh's box, or an empty box at the origin when the object has no mesh.
    Bounds LocalBounds() const override;
};

}  // namespace engine
