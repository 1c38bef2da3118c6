#pragma once
// A half-line: an origin and a unit direction. Cameras turn screen points into rays; UI hit
// tests and physics casts follow them.

#include <ostream>

#include "engine/math/Vector3.h"

namespace engine {

struct Ray {
    Vector3 origin;
    Vector3 direction = Vector3::Forward;  // always of unit length

    constexpr Ray() = default;
    // A ray from `origin_` along `direction_`, which is normalised here.
    Ray(Vector3 origin_, Vector3 direction_) : origin(origin_), direction(direction_.Normalized()) {}

    // The point `distance` along the ray.
    constexpr Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

inline std::ostream& operator<<(std::ostream& os, const Ray& r) {
    return os << "Origin: " << r.origin << ", Dir: " << r.direction;
}

}  // namespace engine
