/*
 * Builds and applies 4x4 transforms for column vectors, so in a product the right-hand matrix acts
 * first. The builders fill a matrix by column or by element, and TRS and LookAt compose the
 * simpler ones. Matrix products reduce to matrix-vector products, which in turn blend columns.
 * Only determinant and inverse go through GLM, converting at the boundary.
 */
#include "engine/math/Matrix4x4.h"

#include <cmath>

#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>

namespace engine {
namespace {

// Both store 16 floats column by column, so the conversion is a straight copy.
glm::mat4 ToGlm(const Matrix4x4& m) {
    return glm::make_mat4(m.Data());
}

Matrix4x4 FromGlm(const glm::mat4& g) {
    // GLM indexes the column first, so each braced group here is one column, not a row.
    return {{g[0][0], g[0][1], g[0][2], g[0][3]},
            {g[1][0], g[1][1], g[1][2], g[1][3]},
            {g[2][0], g[2][1], g[2][2], g[2][3]},
            {g[3][0], g[3][1], g[3][2], g[3][3]}};
}

}  // namespace

Vector3 Matrix4x4::MultiplyPoint(Vector3 point) const {
    const Vector4 v = *this * Vector4{point, 1.0f};
    // A zero w has no finite point to divide down to, so dividing would give infinities or NaN.
    if (v.w == 0.0f) return {v.x, v.y, v.z};
    return Vector3{v.x, v.y, v.z} / v.w;
}

// Skipping row 3 matches MultiplyPoint only while that row is (0, 0, 0, 1); a perspective matrix
// needs the full version.
Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 point) const {
    const Matrix4x4& m = *this;
    return {m(0, 0) * point.x + m(0, 1) * point.y + m(0, 2) * point.z + m(0, 3),
            m(1, 0) * point.x + m(1, 1) * point.y + m(1, 2) * point.z + m(1, 3),
            m(2, 0) * point.x + m(2, 1) * point.y + m(2, 2) * point.z + m(2, 3)};
}

Vector3 Matrix4x4::MultiplyVector(Vector3 vector) const {
    const Matrix4x4& m = *this;
    return {m(0, 0) * vector.x + m(0, 1) * vector.y + m(0, 2) * vector.z,
            m(1, 0) * vector.x + m(1, 1) * vector.y + m(1, 2) * vector.z,
            m(2, 0) * vector.x + m(2, 1) * vector.y + m(2, 2) * vector.z};
}

Matrix4x4 Matrix4x4::Translate(Vector3 t) {
    Matrix4x4 m;
    m.SetColumn(3, {t, 1.0f});
    return m;
}

Matrix4x4 Matrix4x4::Rotate(Quaternion q) {
    // The entries below assume unit length; q is a copy, so the caller's quaternion is unchanged.
    q.Normalize();
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    // Each group is a column, the image of one axis. A 90 degree turn about y has yy = wy = 0.5,
    // so column 0 is (0, 0, -1) and column 2 is (1, 0, 0).
    return {{1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy), 0.0f},
            {2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx), 0.0f},
            {2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy), 0.0f},
            {0.0f, 0.0f, 0.0f, 1.0f}};
}

Matrix4x4 Matrix4x4::Scale(Vector3 s) {
    Matrix4x4 m;
    m(0, 0) = s.x;
    m(1, 1) = s.y;
    m(2, 2) = s.z;
    return m;
}

Matrix4x4 Matrix4x4::TRS(Vector3 t, Quaternion r, Vector3 s) {
    // Rotation columns scaled by s, translation in column 3: T * R * S without two full products.
    Matrix4x4 m = Rotate(r);
    for (int col = 0; col < 3; ++col)
        m.SetColumn(col, m.GetColumn(col) * s[col]);
    m.SetColumn(3, {t, 1.0f});
    return m;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    Matrix4x4 m;
    m(0, 0) = 2.0f / (right - left);
    m(1, 1) = 2.0f / (top - bottom);
    // With zNear 1 and zFar 11 the scale is 0.2 and the offset -1.2, taking z = 1 to -1 and z = 11
    // to 1.
    m(2, 2) = 2.0f / (zFar - zNear);
    m(0, 3) = -(right + left) / (right - left);
    m(1, 3) = -(top + bottom) / (top - bottom);
    m(2, 3) = -(zFar + zNear) / (zFar - zNear);
    return m;
}

Matrix4x4 Matrix4x4::Perspective(float fovDegrees, float aspect, float zNear, float zFar) {
    const float focal = 1.0f / std::tan(fovDegrees * kDeg2Rad * 0.5f);
    // Starting from the identity would leave m(3, 3) at 1 and make clip w equal z + 1.
    Matrix4x4 m = Zero;
    m(0, 0) = focal / aspect;
    m(1, 1) = focal;
    // With zNear 1 and zFar 3 these are 2 and -3: z = 1 gives -1 / 1 = -1, and z = 3 gives 3 / 3 =
    // 1.
    m(2, 2) = (zFar + zNear) / (zFar - zNear);
    m(2, 3) = -2.0f * zFar * zNear / (zFar - zNear);
    // Left-handed: depth in front of the eye is +z, so clip w is +z rather than -z.
    m(3, 2) = 1.0f;
    return m;
}

Matrix4x4 Matrix4x4::LookAt(Vector3 eye, Vector3 target, Vector3 up) {
    // The view matrix undoes the eye's own placement: rotate back by the look rotation after moving
    // the eye to the origin.
    const Quaternion look = Quaternion::LookRotation(target - eye, up);
    return Rotate(Quaternion::Inverse(look)) * Translate(-eye);
}

Matrix4x4 Matrix4x4::Inverse() const {
    const glm::mat4 g = ToGlm(*this);
    const float det = glm::determinant(g);
    // The test is for exactly zero, so a nearly singular matrix is still inverted; the finite
    // check catches overflow and NaN.
    if (det == 0.0f || !std::isfinite(det)) return Zero;
    return FromGlm(glm::inverse(g));
}

Matrix4x4 Matrix4x4::Transpose() const {
    Matrix4x4 t;
    for (int row = 0; row < 4; ++row)
        t.SetColumn(row, GetRow(row));
    return t;
}

float Matrix4x4::Determinant() const {
    return glm::determinant(ToGlm(*this));
}

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
    Matrix4x4 product;
    // Column col of the product is a applied to column col of b.
    for (int col = 0; col < 4; ++col)
        product.SetColumn(col, a * b.GetColumn(col));
    return product;
}

Vector4 operator*(const Matrix4x4& m, Vector4 v) {
    return m.GetColumn(0) * v.x + m.GetColumn(1) * v.y + m.GetColumn(2) * v.z + m.GetColumn(3) * v.w;
}

bool operator==(const Matrix4x4& a, const Matrix4x4& b) {
    for (int col = 0; col < 4; ++col) {
        if (!(a.GetColumn(col) == b.GetColumn(col))) return false;
    }
    return true;
}

std::ostream& operator<<(std::ostream& os, const Matrix4x4& m) {
    os << '[';
    for (int row = 0; row < 4; ++row)
        os << (row == 0 ? "" : "; ") << m.GetRow(row);
    return os << ']';
}

}  // namespace engine
