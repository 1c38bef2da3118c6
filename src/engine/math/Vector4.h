#pragma once
// A 4D vector of floats: homogeneous coordinates, matrix columns and shader parameters.

#include <cassert>
#include <cmath>
#include <ostream>

#include "engine/math/MathUtil.h"
#include "engine/math/Vector3.h"

namespace engine {

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4() = default;
    constexpr Vector4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // Widens a Vector3 with w = 0 (a direction); explicit so a point is never silently taken for one.
    explicit constexpr Vector4(Vector3 v) : x(v.x), y(v.y), z(v.z) {}
    // A Vector3 with an explicit w, e.g. 1 for a point.
    constexpr Vector4(Vector3 v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
    // Drops w; explicit because it loses a component.
    explicit constexpr operator Vector3() const { return {x, y, z}; }

    static const Vector4 Zero;
    static const Vector4 One;

    // Component 0 (x), 1 (y), 2 (z) or 3 (w).
    constexpr float operator[](int i) const {
        assert(i >= 0 && i < 4);
        return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
    }
    // Component 0 (x), 1 (y), 2 (z) or 3 (w), writable.
    constexpr float& operator[](int i) {
        assert(i >= 0 && i < 4);
        return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
    }

    // Length of the vector.
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    // Squared length; cheaper than Magnitude for comparisons.
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z + w * w; }
    // Unit vector in the same direction; vectors shorter than 1e-5 give Zero.
    Vector4 Normalized() const;
    // Makes this a unit vector in place, with the same rule as Normalized.
    void Normalize() { *this = Normalized(); }

    // Dot product.
    static constexpr float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
    // Component-wise product.
    static constexpr Vector4 Scale(Vector4 a, Vector4 b) {
        return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
    }
    // Component-wise minimum.
    static constexpr Vector4 Min(Vector4 a, Vector4 b) {
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z, a.w < b.w ? a.w : b.w};
    }
    // Component-wise maximum.
    static constexpr Vector4 Max(Vector4 a, Vector4 b) {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z, a.w > b.w ? a.w : b.w};
    }
    // Distance between two points.
    static float Distance(Vector4 a, Vector4 b);
    // a + (b - a) * t with t limited to 0..1.
    static constexpr Vector4 Lerp(Vector4 a, Vector4 b, float t);
    // a + (b - a) * t for any t.
    static constexpr Vector4 LerpUnclamped(Vector4 a, Vector4 b, float t);
    // `current` moved straight towards `target` by at most maxDistanceDelta, never past it.
    static Vector4 MoveTowards(Vector4 current, Vector4 target, float maxDistanceDelta);
    // The part of v along onNormal; Zero when onNormal is zero.
    static constexpr Vector4 Project(Vector4 v, Vector4 onNormal);
    // The vector shortened to maxLength if it is longer.
    static Vector4 ClampMagnitude(Vector4 v, float maxLength);

    // In-place forms of the operators below.
    constexpr Vector4& operator+=(Vector4 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        w += o.w;
        return *this;
    }
    constexpr Vector4& operator-=(Vector4 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        w -= o.w;
        return *this;
    }
    constexpr Vector4& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        w *= s;
        return *this;
    }
    constexpr Vector4& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        w /= s;
        return *this;
    }
};

inline constexpr Vector4 Vector4::Zero{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vector4 Vector4::One{1.0f, 1.0f, 1.0f, 1.0f};

// Component-wise sum and difference, negation, and scaling by a scalar.
constexpr Vector4 operator+(Vector4 a, Vector4 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
constexpr Vector4 operator-(Vector4 a, Vector4 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
constexpr Vector4 operator-(Vector4 v) {
    return {-v.x, -v.y, -v.z, -v.w};
}
constexpr Vector4 operator*(Vector4 v, float s) {
    return {v.x * s, v.y * s, v.z * s, v.w * s};
}
constexpr Vector4 operator*(float s, Vector4 v) {
    return {v.x * s, v.y * s, v.z * s, v.w * s};
}
constexpr Vector4 operator/(Vector4 v, float s) {
    return {v.x / s, v.y / s, v.z / s, v.w / s};
}
// Equal when less than 1e-5 apart, so values that went through different arithmetic still match.
constexpr bool operator==(Vector4 a, Vector4 b) {
    return (a - b).SqrMagnitude() < 1e-10f;
}
// Writes (x, y, z, w), for logs and test messages.
inline std::ostream& operator<<(std::ostream& os, Vector4 v) {
    return os << '(' << v.x << ", " << v.y << ", " << v.z << ", " << v.w << ')';
}

inline Vector4 Vector4::Normalized() const {
    const float length = Magnitude();
    return length > 1e-5f ? *this / length : Zero;
}

inline float Vector4::Distance(Vector4 a, Vector4 b) {
    return (a - b).Magnitude();
}

constexpr Vector4 Vector4::LerpUnclamped(Vector4 a, Vector4 b, float t) {
    return a + (b - a) * t;
}

constexpr Vector4 Vector4::Lerp(Vector4 a, Vector4 b, float t) {
    return LerpUnclamped(a, b, Clamp01(t));
}

inline Vector4 Vector4::MoveTowards(Vector4 current, Vector4 target, float maxDistanceDelta) {
    const Vector4 toTarget = target - current;
    const float distance = toTarget.Magnitude();
    if (distance <= maxDistanceDelta || distance == 0.0f) return target;
    return current + toTarget * (maxDistanceDelta / distance);
}

constexpr Vector4 Vector4::Project(Vector4 v, Vector4 onNormal) {
    const float sqrLength = onNormal.SqrMagnitude();
    if (sqrLength < kEpsilon) return Zero;
    return onNormal * (Dot(v, onNormal) / sqrLength);
}

inline Vector4 Vector4::ClampMagnitude(Vector4 v, float maxLength) {
    if (v.SqrMagnitude() <= maxLength * maxLength) return v;
    return v.Normalized() * maxLength;
}

}  // namespace engine
