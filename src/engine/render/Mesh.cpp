/*
 * Builds the primitive shapes and edits the data of a mesh: vertices, normals, texture
 * coordinates, and one index list split into sub-mesh ranges. CreatePrimitive collects a shape in
 * a Builder and hands it over through the ordinary setters. Vertices have to be set before
 * triangles, since indices are checked against the vertex count. Sub-mesh ranges follow one
 * another in the index list, so resizing one shifts those after it. Changes to vertices, triangles
 * or sub-meshes raise version_.
 */
#include "engine/render/Mesh.h"

#include <algorithm>

#include <cmath>

#include "engine/log/Log.h"
#include "engine/math/MathUtil.h"
#include "engine/reflection/Registration.h"

namespace engine {

namespace {

constexpr int kSegments = 24;  // around the y axis
constexpr int kRings = 16;     // from pole to pole

// Collects a shape in three parallel vertex arrays and an index list. The shape methods append, so
// several can be combined in one mesh; each offsets its indices by the vertices already present.
class Builder {
public:
    int Add(Vector3 p, Vector3 n, Vector2 uv) {
        vertices.push_back(p);
        normals.push_back(n);
        uvs.push_back(uv);
        return static_cast<int>(vertices.size()) - 1;
    }
    // A triangle whose front faces along the vertex normals: clockwise seen from there.
    void Triangle(int a, int b, int c) {
        const auto ua = static_cast<std::size_t>(a);
        const Vector3 front = Vector3::Cross(vertices[static_cast<std::size_t>(b)] - vertices[ua],
                                             vertices[static_cast<std::size_t>(c)] - vertices[ua]);
        // The sum of the corner normals stands for the outward side. For corners (0,0,0), (1,0,0),
        // (0,1,0) the cross product is (0,0,1): with normals (0,0,1) the order stays, with
        // (0,0,-1) the dot product is -3 and b and c swap. Callers therefore need not care about
        // winding, only about correct normals.
        const Vector3 outward =
            normals[ua] + normals[static_cast<std::size_t>(b)] + normals[static_cast<std::size_t>(c)];
        if (Vector3::Dot(front, outward) < 0) std::swap(b, c);
        triangles.insert(triangles.end(), {a, b, c});
    }
    // The corners must run around the edge of the quad, because it is split along the diagonal
    // from a to c.
    void QuadFaces(int a, int b, int c, int d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    // A flat square of side `size` centred at `centre`, facing `normal`, divided `cells` times.
    void Face(Vector3 centre, Vector3 normal, Vector3 up, float size, int cells) {
        // `normal` and `up` must be unit length and perpendicular, or the square is skewed or
        // shrunk. A normal of Up with an up of Forward gives Right.
        const Vector3 right = Vector3::Cross(normal, up);
        const int first = static_cast<int>(vertices.size());
        // Both loops include the far edge: 10 cells need 11 by 11, or 121, vertices.
        for (int j = 0; j <= cells; ++j) {
            for (int i = 0; i <= cells; ++i) {
                const float s = static_cast<float>(i) / static_cast<float>(cells);
                const float t = static_cast<float>(j) / static_cast<float>(cells);
                Add(centre + right * ((s - 0.5f) * size) + up * ((t - 0.5f) * size), normal, {s, t});
            }
        }
        for (int j = 0; j < cells; ++j) {
            for (int i = 0; i < cells; ++i) {
                // Rows are cells + 1 vertices long. With 10 cells, row 1 and column 2 give a =
                // first + 13, and the quad is 13, 24, 25, 14 counted from first.
                const int a = first + j * (cells + 1) + i;
                QuadFaces(a, a + cells + 1, a + cells + 2, a + 1);
            }
        }
    }
    // Rings of a surface of revolution around y: each ring has a height, a radius and a normal slope.
    struct Ring {
        float y;
        float radius;
        Vector2 normal;  // (outward, up) of the surface normal
        float v;
    };
    void Revolve(const std::vector<Ring>& rings) {
        const int first = static_cast<int>(vertices.size());
        for (const Ring& ring : rings) {
            // The last vertex lies where the first does but has u = 1 instead of 0. Sharing one
            // vertex would squeeze the whole texture backwards into the last segment.
            for (int s = 0; s <= kSegments; ++s) {
                const float u = static_cast<float>(s) / static_cast<float>(kSegments);
                const float angle = u * 2.0f * kPi;
                const Vector3 out(std::cos(angle), 0, std::sin(angle));
                Add(Vector3(out.x * ring.radius, ring.y, out.z * ring.radius),
                    (out * ring.normal.x + Vector3::Up * ring.normal.y).Normalized(), {u, ring.v});
            }
        }
        // Written as r + 1 < size because size - 1 would wrap around for an empty list.
        for (std::size_t r = 0; r + 1 < rings.size(); ++r) {
            for (int s = 0; s < kSegments; ++s) {
                const int a = first + static_cast<int>(r) * (kSegments + 1) + s;
                const int b = a + kSegments + 1;
                // At a pole the ring's vertices coincide, so one triangle of each quad has no area
                // and is left out. The sphere's 16 bands of 24 quads thus give 768 - 48 = 720
                // triangles. The test relies on Arc making pole radii exactly 0.
                if (rings[r].radius > 0) Triangle(a, b, a + 1);
                if (rings[r + 1].radius > 0) Triangle(a + 1, b, b + 1);
            }
        }
    }
    // A flat disc at height y facing up or down.
    void Cap(float y, float radius, bool up) {
        const Vector3 n = up ? Vector3::Up : Vector3::Down;
        // The cap has its own vertices, even where its rim meets the side of a cylinder, because
        // the normals differ there and the edge must stay sharp.
        const int centre = Add(Vector3(0, y, 0), n, {0.5f, 0.5f});
        for (int s = 0; s <= kSegments; ++s) {
            const float angle = static_cast<float>(s) / static_cast<float>(kSegments) * 2.0f * kPi;
            Add(Vector3(std::cos(angle) * radius, y, std::sin(angle) * radius), n,
                {0.5f + std::cos(angle) * 0.5f, 0.5f + std::sin(angle) * 0.5f});
        }
        for (int s = 0; s < kSegments; ++s)
            Triangle(centre, centre + 1 + s, centre + 2 + s);
    }
    // Rings over a half circle of `radius` centred at height `centreY`, from angle a0 to a1
    // (radians from the equator, positive up).
    static void Arc(std::vector<Ring>& rings, float centreY, float radius, float a0, float a1, int steps,
                    float v0, float v1) {
        // Gives steps + 1 rings, both ends included; steps must be above 0. For the sphere, i = 8
        // of 16 gives angle 0, the full radius 0.5 and v = 0.5.
        for (int i = 0; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            const float a = a0 + (a1 - a0) * t;
            // cos(±pi/2) is not quite zero in floats; poles must have no radius.
            const float ringRadius = std::abs(std::cos(a)) < 1e-6f ? 0.0f : std::cos(a) * radius;
            rings.push_back(Ring{
                centreY + std::sin(a) * radius, ringRadius, {std::cos(a), std::sin(a)}, v0 + (v1 - v0) * t});
        }
    }

    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<int> triangles;
};

}  // namespace

std::unique_ptr<Mesh> Mesh::CreatePrimitive(PrimitiveType type) {
    Builder b;
    switch (type) {
        case PrimitiveType::None:
            return nullptr;
        case PrimitiveType::Cube:
            // Each face has its own four vertices, 24 in all, so the normals stay flat and every
            // face shows the full texture.
            b.Face({0.5f, 0, 0}, Vector3::Right, Vector3::Up, 1, 1);
            b.Face({-0.5f, 0, 0}, Vector3::Left, Vector3::Up, 1, 1);
            b.Face({0, 0, 0.5f}, Vector3::Forward, Vector3::Up, 1, 1);
            b.Face({0, 0, -0.5f}, Vector3::Back, Vector3::Up, 1, 1);
            // Up cannot serve as the in-plane direction here: it is parallel to the normal and
            // their cross product would be zero.
            b.Face({0, 0.5f, 0}, Vector3::Up, Vector3::Forward, 1, 1);
            b.Face({0, -0.5f, 0}, Vector3::Down, Vector3::Back, 1, 1);
            break;
        case PrimitiveType::Sphere: {
            std::vector<Builder::Ring> rings;
            Builder::Arc(rings, 0, 0.5f, -kPi / 2, kPi / 2, kRings, 0, 1);
            b.Revolve(rings);
            break;
        }
        case PrimitiveType::Capsule: {
            std::vector<Builder::Ring> rings;
            // The half circles are centred at -0.5 and 0.5, giving a height of 2. Both arcs
            // include their equator ring, and Revolve joins those two rings into the straight
            // side, which covers v from 0.25 to 0.75.
            Builder::Arc(rings, -0.5f, 0.5f, -kPi / 2, 0, kRings / 2, 0, 0.25f);
            Builder::Arc(rings, 0.5f, 0.5f, 0, kPi / 2, kRings / 2, 0.75f, 1);
            b.Revolve(rings);
            break;
        }
        case PrimitiveType::Cylinder:
            // Two rings with level normals make the side; the caps close it at y = 1 and y = -1.
            b.Revolve({Builder::Ring{-1, 0.5f, {1, 0}, 0}, Builder::Ring{1, 0.5f, {1, 0}, 1}});
            b.Cap(1, 0.5f, true);
            b.Cap(-1, 0.5f, false);
            break;
        case PrimitiveType::Plane:
            b.Face({0, 0, 0}, Vector3::Up, Vector3::Forward, 10, 10);
            break;
        case PrimitiveType::Quad:
            b.Face({0, 0, 0}, Vector3::Back, Vector3::Up, 1, 1);
            break;
    }
    auto mesh = std::make_unique<Mesh>();
    // Vertices go first: SetTriangles would reject the indices while the mesh has no vertices.
    mesh->SetVertices(std::move(b.vertices));
    mesh->SetNormals(std::move(b.normals));
    mesh->SetUV(std::move(b.uvs));
    mesh->SetTriangles(std::move(b.triangles));
    return mesh;
}

void Mesh::SetVertices(std::vector<Vector3> vertices) {
    vertices_ = std::move(vertices);
    ++version_;
    // Normals and texture coordinates match vertices by index, so they survive only when the count
    // is unchanged, as when a mesh is deformed.
    if (normals_.size() != vertices_.size()) normals_.clear();
    if (uv_.size() != vertices_.size()) uv_.clear();
    RecalculateBounds();
}

// Checks the whole list before anything is changed, so a refused list leaves the mesh untouched.
// With 4 vertices the valid indices are 0 to 3; an empty list passes.
bool Mesh::Acceptable(const std::vector<int>& triangles) const {
    if (triangles.size() % 3 != 0) {
        Log::Warning("A mesh needs three indices per triangle; the triangles are unchanged", this);
        return false;
    }
    for (int index : triangles) {
        if (index < 0 || index >= VertexCount()) {
            Log::Warning("A triangle names a vertex the mesh does not have; set the vertices first", this);
            return false;
        }
    }
    return true;
}

void Mesh::SetTriangles(std::vector<int> triangles) {
    if (!Acceptable(triangles)) return;
    triangles_ = std::move(triangles);
    // Replacing the whole list also drops any earlier division, leaving sub-mesh 0 to cover
    // everything.
    subMeshes_.assign(1, SubMesh{0, static_cast<int>(triangles_.size())});
    ++version_;
}

Mesh::SubMesh Mesh::GetSubMesh(int index) const {
    if (index < 0 || index >= SubMeshCount()) return {};
    return subMeshes_[static_cast<std::size_t>(index)];
}

std::vector<int> Mesh::GetTriangles(int subMesh) const {
    const SubMesh range = GetSubMesh(subMesh);
    const auto first = triangles_.begin() + range.first;
    return std::vector<int>(first, first + range.count);
}

// Shrinking removes sub-meshes from the end together with their indices, so the remaining ranges
// need no shifting. Growing adds empty ranges that start at the end of the list. A negative count
// acts as 0.
void Mesh::SetSubMeshCount(int count) {
    count = std::max(count, 0);
    while (SubMeshCount() > count) {
        const SubMesh last = subMeshes_.back();
        triangles_.erase(triangles_.begin() + last.first, triangles_.begin() + last.first + last.count);
        subMeshes_.pop_back();
    }
    while (SubMeshCount() < count) subMeshes_.push_back(SubMesh{static_cast<int>(triangles_.size()), 0});
    ++version_;
}

void Mesh::SetTriangles(std::vector<int> triangles, int subMesh) {
    if (subMesh < 0) {
        Log::Warning("A sub-mesh index cannot be negative; the triangles are unchanged", this);
        return;
    }
    if (!Acceptable(triangles)) return;
    // Growing comes after the check, so refused triangles add no sub-meshes. It must also precede
    // the reference below, since growing may move the vector's storage.
    if (subMesh >= SubMeshCount()) SetSubMeshCount(subMesh + 1);
    SubMesh& range = subMeshes_[static_cast<std::size_t>(subMesh)];
    const auto at = triangles_.begin() + range.first;
    triangles_.erase(at, at + range.count);
    // The position is worked out again because the erase invalidated `at`.
    triangles_.insert(triangles_.begin() + range.first, triangles.begin(), triangles.end());
    // Taken before range.count is overwritten. With ranges {0, 6} and {6, 3}, giving sub-mesh 0
    // three indices makes the change -3, and the second range becomes {3, 3}.
    const int change = static_cast<int>(triangles.size()) - range.count;
    range.count = static_cast<int>(triangles.size());
    for (std::size_t i = static_cast<std::size_t>(subMesh) + 1; i < subMeshes_.size(); ++i) subMeshes_[i].first += change;
    ++version_;
}

void Mesh::RecalculateNormals() {
    ++version_;
    normals_.assign(vertices_.size(), Vector3::Zero);
    for (std::size_t i = 0; i + 2 < triangles_.size(); i += 3) {
        const auto a = static_cast<std::size_t>(triangles_[i]);
        const auto b = static_cast<std::size_t>(triangles_[i + 1]);
        const auto c = static_cast<std::size_t>(triangles_[i + 2]);
        // Left unnormalised on purpose: its length is twice the triangle's area, so larger
        // triangles weigh more in a shared vertex's normal. Vertices at the same place with
        // different indices are not merged, so seams stay.
        const Vector3 n = Vector3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
        normals_[a] += n;
        normals_[b] += n;
        normals_[c] += n;
    }
    for (Vector3& n : normals_)
        n = n.Normalized();
}

void Mesh::RecalculateBounds() {
    bounds_ = Bounds();
    if (vertices_.empty()) return;
    // Starting from a real vertex keeps the origin from being counted as a point: vertices at x =
    // 5 and x = 7 should span 5 to 7, not 0 to 7.
    bounds_.center = vertices_.front();
    for (const Vector3& v : vertices_)
        bounds_.Encapsulate(v);
}

REGISTER_ENUM(PrimitiveType, "PrimitiveType") {
    type.Value("None", PrimitiveType::None)
        .Value("Cube", PrimitiveType::Cube)
        .Value("Sphere", PrimitiveType::Sphere)
        .Value("Capsule", PrimitiveType::Capsule)
        .Value("Cylinder", PrimitiveType::Cylinder)
        .Value("Plane", PrimitiveType::Plane)
        .Value("Quad", PrimitiveType::Quad);
}

}  // namespace engine
