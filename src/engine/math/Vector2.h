#pragma once
// A 2D vector of floats: screen and texture positions, stick input, flat directions.

#include <cassert>
#include <cmath>
#include <ostream>

#include "engine/math/MathUtil.h"

namespace engine {

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    static const Vector2 Zero;
    static const Vector2 One;
    static const Vector2 Up;
    static const Vector2 Down;
    static const Vector2 Left;
    static const Vector2 Right;

    // Component 0 (x) or 1 (y).
    constexpr float operator[](int i) const {
        assert(i >= 0 && i < 2);
        return i == 0 ? x : y;
    }
    // Component 0 (x) or 1 (y), writable.
    constexpr float& operator[](int i) {
        assert(i >= 0 && i < 2);
        return i == 0 ? x : y;
    }

    // Length of the vector.
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }
    // Squared length; cheaper than Magnitude for comparisons.
    constexpr float SqrMagnitude() const { return x * x + y * y; }
    // Unit vector in the same direction; vectors shorter than 1e-5 give Zero.
    Vector2 Normalized() const;
    // Makes this a unit vector in place, with the same rule as Normalized.
    void Normalize() { *this = Normalized(); }

    // Dot product.
    static constexpr float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    // Component-wise product.
    static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
    // Component-wise minimum.
    static constexpr Vector2 Min(Vector2 a, Vector2 b) {
        return {a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y};
    }
    // Component-wise maximum.
    static constexpr Vector2 Max(Vector2 a, Vector2 b) {
        return {a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y};
    }
    // Distance between two points.
    static float Distance(Vector2 a, Vector2 b);
    // a + (b - a) * t with t limited to 0..1.
    static constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t);
    // a + (b - a) * t for any t.
    static constexpr Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t);
    // `current` moved straight towards `target` by at most maxDistanceDelta, never past it.
    static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta);
    // Unsigned angle between two directions in degrees, 0..180; 0 when either is zero.
    static float Angle(Vector2 from, Vector2 to);
    // Angle from `from` to `to` in degrees, -180..180, positive when turning from +x towards +y.
    static float SignedAngle(Vector2 from, Vector2 to);
    // The part of v along onNormal; Zero when onNormal is zero.
    static constexpr Vector2 Project(Vector2 v, Vector2 onNormal);
    // The vector shortened to maxLength if it is longer.
    static Vector2 ClampMagnitude(Vector2 v, float maxLength);

    // In-place forms of the operators below.
    constexpr Vector2& operator+=(Vector2 o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Vector2& operator-=(Vector2 o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    constexpr Vector2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    constexpr Vector2& operator/=(float s) {
        x /= s;
        y /= s;
        return *this;
    }
};

inline constexpr Vector2 Vector2::Zero{0.0f, 0.0f};
inline constexpr Vector2 Vector2::One{1.0f, 1.0f};
inline constexpr Vector2 Vector2::Up{0.0f, 1.0f};
inline constexpr Vector2 Vector2::Down{0.0f, -1.0f};
inline constexpr Vector2 Vector2::Left{-1.0f, 0.0f};
inline constexpr Vector2 Vector2::Right{1.0f, 0.0f};

// Component-wise sum and difference, negation, and scaling by a scalar.
constexpr Vector2 operator+(Vector2 a, Vector2 b) {
    return {a.x + b.x, a.y + b.y};
}
constexpr Vector2 operator-(Vector2 a, Vector2 b) {
    return {a.x - b.x, a.y - b.y};
}
constexpr Vector2 operator-(Vector2 v) {
    return {-v.x, -v.y};
}
constexpr Vector2 operator*(Vector2 v, float s) {
    return {v.x * s, v.y * s};
}
constexpr Vector2 operator*(float s, Vector2 v) {
    return {v.x * s, v.y * s};
}
constexpr Vector2 operator/(Vector2 v, float s) {
    return {v.x / s, v.y / s};
}
// Equal when less than 1e-5 apart, so values that went through different arithmetic still match.
constexpr bool operator==(Vector2 a, Vector2 b) {
    return (a - b).SqrMagnitude() < 1e-10f;
}
// Writes (x, y), for logs and test messages.
inline std::ostream& operator<<(std::ostream& os, Vector2 v) {
    return os << '(' << v.x << ", " << v.y << ')';
}

inline Vector2 Vector2::Normalized() const {
    const float length = Magnitude();
    return length > 1e-5f ? *this / length : Zero;
}

inline float Vector2::Distance(Vector2 a, Vector2 b) {
    return (a - b).Magnitude();
}

constexpr Vector2 Vector2::LerpUnclamped(Vector2 a, Vector2 b, float t) {
    return a + (b - a) * t;
}

constexpr Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) {
    return LerpUnclamped(a, b, Clamp01(t));
}

inline Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
    const Vector2 toTarget = target - current;
    const float distance = toTarget.Magnitude();
    if (distance <= maxDistanceDelta || distance == 0.0f) return target;
    return current + toTarget * (maxDistanceDelta / distance);
}

inline float Vector2::Angle(Vector2 from, Vector2 to) {
    return std::fabs(SignedAngle(from, to));
}

inline float Vector2::SignedAngle(Vector2 from, Vector2 to) {
    // atan2 of cross and dot keeps small angles precise where acos of a near-1 cosine would not.
    return std::atan2(from.x * to.y - from.y * to.x, Dot(from, to)) * kRad2Deg;
}

constexpr Vector2 Vector2::Project(Vector2 v, Vector2 onNormal) {
    const float sqrLength = onNormal.SqrMagnitude();
    if (sqrLength < kEpsilon) return Zero;
    return onNormal * (Dot(v, onNormal) / sqrLength);
}

inline Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
    if (v.SqrMagnitude() <= maxLength * maxLength) return v;
    return v.Normalized() * maxLength;
}

}  // namespace engine
