/*
 * Supplies a mesh renderer's local box by looking up the MeshFilter on every call, so a swapped
 * mesh counts at once; without a filter or mesh it is a default box.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/render/MeshFilter.h"

namespace engine {

Bounds MeshRenderer::LocalBounds() const {
    const MeshFilter* filter = GetComponent<MeshFilter>();
    const Mesh* mesh = filter != nullptr ? filter->SharedMesh() : nullptr;
    return mesh != nullptr ? mesh->GetBounds() : Bounds();
}

REGISTER_COMPONENT(MeshRenderer, "MeshRenderer") {
    type.Doc("Draws the mesh of its object's MeshFilter with its materials, one per sub-mesh slot.");
    type.Base<Renderer>();
}

}  // namespace engine
