#include "engine/render/MeshFilter.h"

namespace engine {

void MeshFilter::SetPrimitive(PrimitiveType type) {
    primitive_ = type;
    owned_ = Mesh::CreatePrimitive(type);
    mesh_ = owned_.get();
}

void MeshFilter::Awake() {
    // A copy of another object holds that object's generated mesh; it makes its own instead.
    if (primitive_ != PrimitiveType::None && owned_ == nullptr) SetPrimitive(primitive_);
}

REGISTER_COMPONENT(MeshFilter, "MeshFilter") {
    type.Doc("Gives its object's mesh renderer a mesh: a primitive shape named in content (\"primitive\": \"Cube\"), a mesh asset (\"mesh\"), or one set in code.");
    type.Field("primitive", &MeshFilter::primitive_).Field("mesh", &MeshFilter::mesh_);
}

}  // namespace engine
