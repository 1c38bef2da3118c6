#pragma once
// An axis-aligned box: a centre and half-extents. Renderers report their world bounds in
// this form, and cameras test it against their culling volume.

#include <algorithm>
#include <ostream>

#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"

namespace engine {

struct Bounds {
    Vector3 center;
    Vector3 extents;  // half the size along each axis

    constexpr Bounds() = default;
    // A box from its centre and its full size.
    constexpr Bounds(Vector3 center_, Vector3 size) : center(center_), extents(size * 0.5f) {}

    constexpr Vector3 Size() const { return extents * 2.0f; }
    constexpr Vector3 Min() const { return center - extents; }
    constexpr Vector3 Max() const { return center + extents; }
    void SetMinMax(Vector3 min, Vector3 max) {
        extents = (max - min) * 0.5f;
        center = min + extents;
    }
    // Grows the box to include the point.
    void Encapsulate(Vector3 p) { SetMinMax(Vector3::Min(Min(), p), Vector3::Max(Max(), p)); }
    // Whether the point lies inside or on the surface.
    bool Contains(Vector3 p) const {
        const Vector3 lo = Min();
        const Vector3 hi = Max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
    // The box around this one after transforming it by `m` (its eight corners, then their box).
    Bounds Transformed(const Matrix4x4& m) const {
        Bounds out;
        bool first = true;
        for (int i = 0; i < 8; ++i) {
            const Vector3 corner(i & 1 ? Max().x : Min().x, i & 2 ? Max().y : Min().y,
                                 i & 4 ? Max().z : Min().z);
            const Vector3 p = m.MultiplyPoint3x4(corner);
            if (first) {
                out.center = p;
                first = false;
            } else {
                out.Encapsulate(p);
            }
        }
        return out;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Bounds& b) {
    return os << "Center: " << b.center << ", Extents: " << b.extents;
}

}  // namespace engine
