#pragma once
// Triangle meshes: positions, normals, texture coordinates and triangles, with their bounds.
// The triangles come in sub-meshes, one per material slot of the renderer that draws the mesh
// (a mesh made with one triangle list has one sub-mesh).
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
    // Three vertex indices per triangle, every sub-mesh's in order.
    const std::vector<int>& Triangles() const { return triangles_; }
    // Where one sub-mesh's indices lie in Triangles().
    struct SubMesh {
        int first = 0;
        int count = 0;
    };
    // How many sub-meshes the mesh has (one once it has triangles, zero before).
    int SubMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    // The range of a sub-mesh; an empty range for an index out of range.
    SubMesh GetSubMesh(int index) const;
    // A copy of one sub-mesh's indices (empty when out of range).
    std::vector<int> GetTriangles(int subMesh) const;
    // Sets the number of sub-meshes; new ones are empty, dropped ones lose their triangles.
    void SetSubMeshCount(int count);
    // Replaces one sub-mesh's triangles (growing the count to reach it); the same checks as
    // SetTriangles.
    void SetTriangles(std::vector<int> triangles, int subMesh);
    // Counts every change to the vertices, normals, coordinates or triangles, so a drawing
    // backend knows when to upload the mesh again.
    std::uint64_t Version() const { return version_; }
    // Replaces the positions and recomputes the bounds; normals and coordinates of another
    // length are dropped.
    void SetVertices(std::vector<Vector3> vertices);
    void SetNormals(std::vector<Vector3> normals) {
        normals_ = std::move(normals);
        ++version_;
    }
    void SetUV(std::vector<Vector2> uv) {
        uv_ = std::move(uv);
        ++version_;
    }
    // Replaces the triangles with one sub-mesh; indices outside the vertex list are refused
    // with a warning.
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
    // Checks a triangle list against the vertices; false with a warning.
    bool Acceptable(const std::vector<int>& triangles) const;

    std::vector<int> triangles_;
    std::vector<SubMesh> subMeshes_;
    Bounds bounds_;
    std::uint64_t version_ = 1;
};

}  // namespace engine
