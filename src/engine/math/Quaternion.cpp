#include "engine/math/Quaternion.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr Quaternion Scaled(Quaternion q, float s) {
    return {q.x * s, q.y * s, q.z * s, q.w * s};
}

constexpr Quaternion Sum(Quaternion a, Quaternion b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

float Length(Quaternion q) {
    return std::sqrt(Quaternion::Dot(q, q));
}

// Rotation by `radians` about an axis already known to be unit length.
Quaternion FromUnitAxis(Vector3 axis, float radians) {
    const float s = std::sin(radians * 0.5f);
    return {axis.x * s, axis.y * s, axis.z * s, std::cos(radians * 0.5f)};
}

// The rotation whose matrix has the orthonormal columns right, up and forward.
Quaternion FromBasis(Vector3 right, Vector3 up, Vector3 forward) {
    const float m00 = right.x, m01 = up.x, m02 = forward.x;
    const float m10 = right.y, m11 = up.y, m12 = forward.y;
    const float m20 = right.z, m21 = up.z, m22 = forward.z;
    const float trace = m00 + m11 + m22;
    // Dividing by the largest of w, x, y, z keeps the square root well away from zero.
    if (trace > 0.0f) {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        return {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
    }
    if (m00 > m11 && m00 > m22) {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        return {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
    }
    if (m11 > m22) {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        return {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
    }
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    return {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
}

// Degrees wrapped into [0, 360) after rounding to float, so a hair below zero never reads back as 360.
float WrapDegrees(double degrees) {
    double wrapped = std::fmod(degrees, 360.0);
    if (wrapped < 0.0) wrapped += 360.0;
    const auto result = static_cast<float>(wrapped);
    return result >= 360.0f ? 0.0f : result;
}

}  // namespace

Quaternion Quaternion::Euler(float xDegrees, float yDegrees, float zDegrees) {
    const float hx = xDegrees * kDeg2Rad * 0.5f;
    const float hy = yDegrees * kDeg2Rad * 0.5f;
    const float hz = zDegrees * kDeg2Rad * 0.5f;
    const Quaternion aboutX{std::sin(hx), 0.0f, 0.0f, std::cos(hx)};
    const Quaternion aboutY{0.0f, std::sin(hy), 0.0f, std::cos(hy)};
    const Quaternion aboutZ{0.0f, 0.0f, std::sin(hz), std::cos(hz)};
    return aboutY * aboutX * aboutZ;
}

Quaternion Quaternion::Euler(Vector3 angles) {
    return Euler(angles.x, angles.y, angles.z);
}

Quaternion Quaternion::AngleAxis(float degrees, Vector3 axis) {
    const Vector3 unit = axis.Normalized();
    if (unit.SqrMagnitude() == 0.0f) return Identity;
    return FromUnitAxis(unit, degrees * kDeg2Rad);
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
    const Vector3 f = forward.Normalized();
    if (f.SqrMagnitude() == 0.0f) return Identity;
    const Vector3 r = Vector3::Cross(up.Normalized(), f);
    const float rLength = r.Magnitude();
    // With up (nearly) along forward the roll is undefined; any answer is as good, so take the shortest.
    if (rLength < 1e-5f) return FromToRotation(Vector3::Forward, f);
    const Vector3 right = r / rLength;
    return FromBasis(right, Vector3::Cross(f, right), f);
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
    const Vector3 f = from.Normalized();
    const Vector3 t = to.Normalized();
    if (f.SqrMagnitude() == 0.0f || t.SqrMagnitude() == 0.0f) return Identity;
    Vector3 axis = Vector3::Cross(f, t);
    // For nearly opposite directions the cross product is tiny and its rounding error, mostly along f,
    // would tilt the axis and send the turn visibly off target; keeping it square to f avoids that.
    axis -= f * Vector3::Dot(axis, f);
    const float sine = axis.Magnitude();
    const float cosine = Vector3::Dot(f, t);
    if (sine < 1e-6f) {
        if (cosine > 0.0f) return Identity;
        Vector3 halfTurnAxis = Vector3::ProjectOnPlane(Vector3::Up, f);
        if (halfTurnAxis.SqrMagnitude() < 1e-2f) halfTurnAxis = Vector3::ProjectOnPlane(Vector3::Right, f);
        return FromUnitAxis(halfTurnAxis.Normalized(), kPi);
    }
    return FromUnitAxis(axis / sine, std::atan2(sine, cosine));
}

Quaternion Quaternion::Inverse(Quaternion q) {
    const float sqrLength = Dot(q, q);
    const Quaternion conjugate{-q.x, -q.y, -q.z, q.w};
    return sqrLength > 0.0f ? Scaled(conjugate, 1.0f / sqrLength) : conjugate;
}

float Quaternion::Angle(Quaternion a, Quaternion b) {
    // atan2 of the relative rotation's parts stays precise for tiny angles, unlike acos of the dot.
    const Quaternion d = Inverse(a) * b;
    const float sine = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return 2.0f * std::atan2(sine, std::fabs(d.w)) * kRad2Deg;
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
    return SlerpUnclamped(a, b, Clamp01(t));
}

Quaternion Quaternion::SlerpUnclamped(Quaternion a, Quaternion b, float t) {
    a = a.Normalized();
    b = b.Normalized();
    if (Dot(a, b) < 0.0f) b = -b;
    // The angle between a and b as 4D vectors, measured without acos so close rotations stay exact.
    const Quaternion diff = Sum(a, -b);
    const Quaternion sum = Sum(a, b);
    const float theta = 2.0f * std::atan2(Length(diff), Length(sum));
    const float sinTheta = std::sin(theta);
    if (sinTheta < 1e-6f) return LerpUnclamped(a, b, t);
    const float wa = std::sin((1.0f - t) * theta) / sinTheta;
    const float wb = std::sin(t * theta) / sinTheta;
    return Sum(Scaled(a, wa), Scaled(b, wb)).Normalized();
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
    return LerpUnclamped(a, b, Clamp01(t));
}

Quaternion Quaternion::LerpUnclamped(Quaternion a, Quaternion b, float t) {
    if (Dot(a, b) < 0.0f) b = -b;
    return Sum(Scaled(a, 1.0f - t), Scaled(b, t)).Normalized();
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
    const float angle = Angle(from, to);
    if (angle == 0.0f) return to;
    return SlerpUnclamped(from, to, std::min(1.0f, maxDegreesDelta / angle));
}

Vector3 Quaternion::EulerAngles() const {
    // Near the x = +-90 pole y and z come from entries of size cos x, so every error counts: the
    // matrix is built in double, and in the homogeneous form, which stays a scaled rotation for a
    // quaternion that float rounding left slightly off unit length (atan2 ignores the scale).
    const double qx = x, qy = y, qz = z, qw = w;
    const double m00 = qw * qw + qx * qx - qy * qy - qz * qz;
    const double m02 = 2.0 * (qx * qz + qw * qy);
    const double m10 = 2.0 * (qx * qy + qw * qz);
    const double m11 = qw * qw - qx * qx + qy * qy - qz * qz;
    const double m12 = 2.0 * (qy * qz - qw * qx);
    const double m20 = 2.0 * (qx * qz - qw * qy);
    const double m22 = qw * qw - qx * qx - qy * qy + qz * qz;
    const double scale = qw * qw + qx * qx + qy * qy + qz * qz;

    // The matrix of Y * X * Z has m12 = -sin x, and cos x scales the rest of column 2 and row 1.
    const double cosX = std::hypot(m10, m11);
    const double ex = std::atan2(-m12, cosX);
    double ey = 0.0;
    double ez = 0.0;
    if (cosX > 1e-5 * scale) {
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        // At the pole only y - z (or y + z) is defined; putting it all in y keeps z at 0.
        ey = std::atan2(-m20, m00);
    }
    constexpr double kToDegrees = 180.0 / 3.14159265358979323846;
    return {WrapDegrees(ex * kToDegrees), WrapDegrees(ey * kToDegrees), WrapDegrees(ez * kToDegrees)};
}

void Quaternion::ToAngleAxis(float& degrees, Vector3& axis) const {
    const float sine = std::sqrt(x * x + y * y + z * z);
    if (sine < 1e-7f) {
        degrees = 0.0f;
        axis = Vector3::Right;
        return;
    }
    degrees = 2.0f * std::atan2(sine, w) * kRad2Deg;
    axis = Vector3{x, y, z} / sine;
}

Quaternion Quaternion::Normalized() const {
    const float length = Length(*this);
    if (length < 1e-5f) return Identity;
    return Scaled(*this, 1.0f / length);
}

}  // namespace engine
