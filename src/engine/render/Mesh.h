#pragma once
// Triangle meshes: positions, normals, texture coordinates and triangles, with their bounds.
// The engine generates the usual primitives; front faces wind clockwise seen from outside
// (the left-handed convention), so a quad faces a camera looking along +z.
//
//   Cube      1 x 1 x 1, centred
//   Sphere    radius 0.5
//   Capsule   radius 0.5, height 2 along y
//   Cylinder  radius 0.5, height 2 along y
//   Plane     10 x 10 in the xz plane, facing +y
//   Quad      1 x 1 in the xy plane, facing -z

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Asset.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Bounds.h"

namespace engine {

enum class PrimitiveType : std::uint8_t { None, Cube, Sphere, Capsule, Cylinder, Plane, Quad };

class Mesh final : public Asset {
public:
    Mesh() = default;
    // A new mesh of a primitive shape; null for PrimitiveType::None.
    static std::unique_ptr<Mesh> CreatePrimitive(PrimitiveType type);

    const std::vector<Vector3>& Vertices() const { return vertices_; }
    const std::vector<Vector3>& Normals() const { return normals_; }
    const std::vector<Vector2>& UV() const { return uv_; }
    // Three vertex indices per triangle.
    const std::vector<int>& Triangles() const { return triangles_; }
    // Replaces the positions and recomputes the bounds; normals and coordinates of another
    // length are dropped.
    void SetVertices(std::vector<Vector3> vertices);
    void SetNormals(std::vector<Vector3> normals) { normals_ = std::move(normals); }
    void SetUV(std::vector<Vector2> uv) { uv_ = std::move(uv); }
    // Replaces the triangles; indices outside the vertex list are refused with a warning.
    void SetTriangles(std::vector<int> triangles);
    // Recomputes each vertex normal as the average of the faces around it.
    void RecalculateNormals();
    void RecalculateBounds();
    // The box around the vertices, in the mesh's own space.
    const Bounds& GetBounds() const { return bounds_; }
    int VertexCount() const { return static_cast<int>(vertices_.size()); }

private:
    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<Vector2> uv_;
    std::vector<int> triangles_;
    Bounds bounds_;
};

}  // namespace engine
