#pragma once
// A 3D vector of floats: positions, directions, Euler angles and scales.

#include <cassert>
#include <cmath>
#include <ostream>

#include "engine/math/MathUtil.h"
#include "engine/math/Vector2.h"

namespace engine {

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    // Widens a Vector2 with z = 0; lossless, so it converts implicitly.
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y) {}
    // Drops z; explicit because it loses a component.
    explicit constexpr operator Vector2() const { return {x, y}; }

    static const Vector3 Zero;
    static const Vector3 One;
    static const Vector3 Up;
    static const Vector3 Down;
    static const Vector3 Left;
    static const Vector3 Right;
    static const Vector3 Forward;
    static const Vector3 Back;

    // Component 0 (x), 1 (y) or 2 (z).
    constexpr float operator[](int i) const {
        assert(i >= 0 && i < 3);
        return i == 0 ? x : (i == 1 ? y : z);
    }
    // Component 0 (x), 1 (y) or 2 (z), writable.
    constexpr float& operator[](int i) {
        assert(i >= 0 && i < 3);
        return i == 0 ? x : (i == 1 ? y : z);
    }

    // Length of the vector.
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    // Squared length; cheaper than Magnitude for comparisons.
    constexpr float SqrMagnitude() const { return x * x + y * y + z * z; }
    // Unit vector in the same direction; vectors shorter than 1e-5 give Zero.
    Vector3 Normalized() const;
    // Makes this a unit vector in place, with the same rule as Normalized.
    void Normalize() { *this = Normalized(); }

    // Dot product.
    static constexpr float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // Cross product; in this left-handed frame Cross(Right, Up) is Forward.
    static constexpr Vector3 Cross(Vector3 a, Vector3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    // Component-wise product.
    static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    // Component-wise minimum.
    static constexpr Vector3 Min(Vector3 a, Vector3 b) {
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z};
    }
    // Component-wise maximum.
    static constexpr Vector3 Max(Vector3 a, Vector3 b) {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z};
    }
    // Distance between two points.
    static float Distance(Vector3 a, Vector3 b);
    // a + (b - a) * t with t limited to 0..1.
    static constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t);
    // a + (b - a) * t for any t.
    static constexpr Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t);
    // `current` moved straight towards `target` by at most maxDistanceDelta, never past it.
    static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
    // Unsigned angle between two directions in degrees, 0..180; 0 when either is zero.
    static float Angle(Vector3 from, Vector3 to);
    // Angle from `from` to `to` in degrees, signed by the rotation about `axis` that turns one into
    // the other (positive as for a positive rotation about axis); 180 and 0 count as positive.
    static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
    // The part of v along onNormal; Zero when onNormal is zero.
    static constexpr Vector3 Project(Vector3 v, Vector3 onNormal);
    // v with its part along planeNormal removed; v itself when planeNormal is zero.
    static constexpr Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);
    // The vector shortened to maxLength if it is longer.
    static Vector3 ClampMagnitude(Vector3 v, float maxLength);

    // In-place forms of the operators below.
    constexpr Vector3& operator+=(Vector3 o) {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    constexpr Vector3& operator-=(Vector3 o) {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    constexpr Vector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    constexpr Vector3& operator/=(float s) {
        x /= s;
        y /= s;
        z /= s;
        return *this;
    }
};

inline constexpr Vector3 Vector3::Zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::One{1.0f, 1.0f, 1.0f};
inline constexpr Vector3 Vector3::Up{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 Vector3::Down{0.0f, -1.0f, 0.0f};
inline constexpr Vector3 Vector3::Left{-1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::Right{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::Forward{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 Vector3::Back{0.0f, 0.0f, -1.0f};

// Component-wise sum and difference, negation, and scaling by a scalar.
constexpr Vector3 operator+(Vector3 a, Vector3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
constexpr Vector3 operator-(Vector3 a, Vector3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
constexpr Vector3 operator-(Vector3 v) {
    return {-v.x, -v.y, -v.z};
}
constexpr Vector3 operator*(Vector3 v, float s) {
    return {v.x * s, v.y * s, v.z * s};
}
constexpr Vector3 operator*(float s, Vector3 v) {
    return {v.x * s, v.y * s, v.z * s};
}
constexpr Vector3 operator/(Vector3 v, float s) {
    return {v.x / s, v.y / s, v.z / s};
}
// Equal when less than 1e-5 apart, so values that went through different arithmetic still match.
constexpr bool operator==(Vector3 a, Vector3 b) {
    return (a - b).SqrMagnitude() < 1e-10f;
}
// Writes (x, y, z), for logs and test messages.
inline std::ostream& operator<<(std::ostream& os, Vector3 v) {
    return os << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}

inline Vector3 Vector3::Normalized() const {
    const float length = Magnitude();
    return length > 1e-5f ? *this / length : Zero;
}

inline float Vector3::Distance(Vector3 a, Vector3 b) {
    return (a - b).Magnitude();
}

constexpr Vector3 Vector3::LerpUnclamped(Vector3 a, Vector3 b, float t) {
    return a + (b - a) * t;
}

constexpr Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) {
    return LerpUnclamped(a, b, Clamp01(t));
}

inline Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
    const Vector3 toTarget = target - current;
    const float distance = toTarget.Magnitude();
    if (distance <= maxDistanceDelta || distance == 0.0f) return target;
    return current + toTarget * (maxDistanceDelta / distance);
}

inline float Vector3::Angle(Vector3 from, Vector3 to) {
    // atan2 of |cross| and dot keeps small angles precise where acos of a near-1 cosine would not.
    return std::atan2(Cross(from, to).Magnitude(), Dot(from, to)) * kRad2Deg;
}

inline float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
    return Angle(from, to) * Sign(Dot(axis, Cross(from, to)));
}

constexpr Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
    const float sqrLength = onNormal.SqrMagnitude();
    if (sqrLength < kEpsilon) return Zero;
    return onNormal * (Dot(v, onNormal) / sqrLength);
}

constexpr Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
    return v - Project(v, planeNormal);
}

inline Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
    if (v.SqrMagnitude() <= maxLength * maxLength) return v;
    return v.Normalized() * maxLength;
}

}  // namespace engine
