#pragma once
// A 4x4 float matrix, column-major in memory, multiplying column vectors (M * v). See Math.h.

#include <array>
#include <cassert>
#include <cstddef>
#include <ostream>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace engine {

class Matrix4x4 {
public:
    // The identity; a default matrix transforms nothing, it is not zero.
    constexpr Matrix4x4() : m_{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}
    // A matrix from its four columns.
    constexpr Matrix4x4(Vector4 c0, Vector4 c1, Vector4 c2, Vector4 c3)
        : m_{c0.x, c0.y, c0.z, c0.w, c1.x, c1.y, c1.z, c1.w, c2.x, c2.y, c2.z, c2.w, c3.x, c3.y, c3.z, c3.w} {
    }

    static const Matrix4x4 Identity;
    static const Matrix4x4 Zero;

    // Element at `row`, `col` (each 0..3).
    constexpr float operator()(int row, int col) const { return m_[Index(row, col)]; }
    // Element at `row`, `col` (each 0..3), writable.
    constexpr float& operator()(int row, int col) { return m_[Index(row, col)]; }
    // Column `col` (0..3); column 3 holds the translation.
    constexpr Vector4 GetColumn(int col) const {
        return {m_[Index(0, col)], m_[Index(1, col)], m_[Index(2, col)], m_[Index(3, col)]};
    }
    // Replaces column `col` (0..3).
    constexpr void SetColumn(int col, Vector4 v) {
        for (int row = 0; row < 4; ++row)
            m_[Index(row, col)] = v[row];
    }
    // Row `row` (0..3).
    constexpr Vector4 GetRow(int row) const {
        return {m_[Index(row, 0)], m_[Index(row, 1)], m_[Index(row, 2)], m_[Index(row, 3)]};
    }
    // Replaces row `row` (0..3).
    constexpr void SetRow(int row, Vector4 v) {
        for (int col = 0; col < 4; ++col)
            m_[Index(row, col)] = v[col];
    }
    // The 16 elements column by column, as graphics APIs expect them.
    constexpr const float* Data() const { return m_.data(); }

    // Transforms a point, including the perspective divide; a w of zero leaves the result undivided.
    Vector3 MultiplyPoint(Vector3 point) const;
    // Transforms a point by the affine part only (no divide); cheaper when the matrix is affine.
    Vector3 MultiplyPoint3x4(Vector3 point) const;
    // Transforms a direction: the upper 3x3 only, no translation.
    Vector3 MultiplyVector(Vector3 vector) const;

    // Translation by t.
    static Matrix4x4 Translate(Vector3 t);
    // Rotation by q (normalised first, so drifted quaternions do not scale).
    static Matrix4x4 Rotate(Quaternion q);
    // Scale by s along the axes.
    static Matrix4x4 Scale(Vector3 s);
    // Translate(t) * Rotate(r) * Scale(s): scales, then rotates, then translates.
    static Matrix4x4 TRS(Vector3 t, Quaternion r, Vector3 s);
    // Orthographic projection of the view-space box left..right, bottom..top, zNear..zFar (along +z)
    // onto the clip cube -1..1 on every axis, zNear going to -1.
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Perspective projection with a vertical field of view in degrees, looking along +z; the planes at
    // zNear and zFar go to clip depth -1 and 1, and clip w is the view depth z.
    static Matrix4x4 Perspective(float fovDegrees, float aspect, float zNear, float zFar);
    // World-to-view matrix of an eye at `eye` looking at `target`: the eye goes to the origin, the target
    // onto +z, `up` towards +y. Degenerate directions fall back as Quaternion::LookRotation does.
    static Matrix4x4 LookAt(Vector3 eye, Vector3 target, Vector3 up = Vector3::Up);

    // The inverse; Zero when the matrix is singular.
    Matrix4x4 Inverse() const;
    // Rows and columns swapped.
    Matrix4x4 Transpose() const;
    // Determinant of the full 4x4 matrix.
    float Determinant() const;
    // The translation part (column 3).
    constexpr Vector3 GetPosition() const { return {m_[12], m_[13], m_[14]}; }

private:
    static constexpr std::size_t Index(int row, int col) {
        assert(row >= 0 && row < 4 && col >= 0 && col < 4);
        return static_cast<std::size_t>(col) * 4 + static_cast<std::size_t>(row);
    }

    std::array<float, 16> m_;
};

inline constexpr Matrix4x4 Matrix4x4::Identity{};
inline constexpr Matrix4x4 Matrix4x4::Zero{Vector4::Zero, Vector4::Zero, Vector4::Zero, Vector4::Zero};

// The product that applies b first, then a.
Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);
// The column vector v transformed by m.
Vector4 operator*(const Matrix4x4& m, Vector4 v);
// Equal when every column is equal in the approximate Vector4 sense.
bool operator==(const Matrix4x4& a, const Matrix4x4& b);
// Writes the rows, for logs and test messages.
std::ostream& operator<<(std::ostream& os, const Matrix4x4& m);

}  // namespace engine
