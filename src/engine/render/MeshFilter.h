#pragma once
// Gives its object's mesh renderer a mesh: a mesh set in code or named in content ("mesh":
// a model template's "#mesh/0"), or a primitive shape named in content ("primitive": "Cube"),
// generated when the component wakes and owned by it.

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/reflection/Registration.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshFilter final : public Component {
    REFLECTED_TYPE(MeshFilter);

public:
    // The mesh drawn; meshes are shared, there are no per-object copies.
    Mesh* SharedMesh() const { return mesh_.Get(); }
    // Sets a mesh made in code; the filter no longer generates a primitive.
    void SetSharedMesh(Mesh* mesh) {
        mesh_ = mesh;
        primitive_ = PrimitiveType::None;
    }
    // Replaces the mesh by a new primitive shape owned by this filter.
    void SetPrimitive(PrimitiveType type);
    PrimitiveType Primitive() const { return primitive_; }

    void Awake() override;

private:
    Ref<Mesh> mesh_;
    PrimitiveType primitive_ = PrimitiveType::None;
    std::unique_ptr<Mesh> owned_;
};

}  // namespace engine
