#pragma once
// A rotation stored as a unit quaternion. See Math.h for the axis, angle and Euler conventions.

#include <ostream>

#include "engine/math/Vector3.h"

namespace engine {

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    // The identity rotation; unlike the vectors a default quaternion is a usable rotation, not zero.
    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static const Quaternion Identity;

    // Rotation by the given Euler angles in degrees: z about Forward first, then x about Right, then y about
    // Up.
    static Quaternion Euler(float xDegrees, float yDegrees, float zDegrees);
    // Euler(angles.x, angles.y, angles.z).
    static Quaternion Euler(Vector3 angles);
    // Rotation by `degrees` about `axis` (any length); Identity when the axis is zero.
    static Quaternion AngleAxis(float degrees, Vector3 axis);
    // Rotation that turns Forward into `forward` and Up as close to `up` as possible; Identity for a zero
    // forward, and the shortest turn from Forward when up is parallel to forward.
    static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::Up);
    // Shortest rotation turning direction `from` into direction `to`; opposite directions turn half way
    // round the axis nearest Up, so upright things stay upright. Identity when either is zero.
    static Quaternion FromToRotation(Vector3 from, Vector3 to);
    // The rotation that undoes q (also for quaternions that are not unit length).
    static Quaternion Inverse(Quaternion q);
    // Four-component dot product.
    static constexpr float Dot(Quaternion a, Quaternion b) {
        return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    }
    // Smallest angle in degrees, 0..180, of the rotation taking a to b.
    static float Angle(Quaternion a, Quaternion b);
    // Constant-speed interpolation along the shorter arc, t limited to 0..1.
    static Quaternion Slerp(Quaternion a, Quaternion b, float t);
    // Constant-speed interpolation along the shorter arc; t outside 0..1 keeps turning at the same speed.
    static Quaternion SlerpUnclamped(Quaternion a, Quaternion b, float t);
    // Normalised linear interpolation along the shorter arc, t limited to 0..1; cheaper than Slerp.
    static Quaternion Lerp(Quaternion a, Quaternion b, float t);
    // Normalised linear interpolation along the shorter arc for any t.
    static Quaternion LerpUnclamped(Quaternion a, Quaternion b, float t);
    // `from` turned towards `to` by at most maxDegreesDelta, never past it; a negative delta turns away.
    static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);

    // Euler angles in degrees, each in 0..360, that Euler() turns back into this rotation. x is read back
    // in -90..90 (wrapped); within about 0.0005 degrees of x = +/-90 the turn about the vertical all goes
    // into y and z is 0.
    Vector3 EulerAngles() const;
    // The rotation as an angle in degrees (0..360) about a unit axis; Identity gives 0 about Right.
    void ToAngleAxis(float& degrees, Vector3& axis) const;
    // Unit-length copy; Identity when the quaternion is (nearly) zero.
    Quaternion Normalized() const;
    // Makes this unit length in place, with the same rule as Normalized.
    void Normalize() { *this = Normalized(); }
};

inline constexpr Quaternion Quaternion::Identity{0.0f, 0.0f, 0.0f, 1.0f};

// The rotation that applies b first, then a.
constexpr Quaternion operator*(Quaternion a, Quaternion b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}
// a = a * b: b applied before the rotation a held.
constexpr Quaternion& operator*=(Quaternion& a, Quaternion b) {
    return a = a * b;
}
// v rotated by q (q must be unit length).
constexpr Vector3 operator*(Quaternion q, Vector3 v) {
    const Vector3 u{q.x, q.y, q.z};
    const Vector3 t = Vector3::Cross(u, v) * 2.0f;
    return v + t * q.w + Vector3::Cross(u, t);
}
// The same rotation with every component negated.
constexpr Quaternion operator-(Quaternion q) {
    return {-q.x, -q.y, -q.z, -q.w};
}
// Equal when they describe the same rotation to within about 0.16 degrees; q and -q are the same rotation.
constexpr bool operator==(Quaternion a, Quaternion b) {
    const float dot = Quaternion::Dot(a, b);
    return (dot < 0.0f ? -dot : dot) > 1.0f - 1e-6f;
}
// Writes (x, y, z, w), for logs and test messages.
inline std::ostream& operator<<(std::ostream& os, Quaternion q) {
    return os << '(' << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ')';
}

}  // namespace engine
