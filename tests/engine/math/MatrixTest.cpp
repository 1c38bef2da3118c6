#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/MathUtil.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace engine {
namespace {

// A matrix written row by row, as it reads on paper.
Matrix4x4 FromRows(Vector4 r0, Vector4 r1, Vector4 r2, Vector4 r3) {
    Matrix4x4 m;
    m.SetRow(0, r0);
    m.SetRow(1, r1);
    m.SetRow(2, r2);
    m.SetRow(3, r3);
    return m;
}

// No structure to exploit: every element set, not affine.
const Matrix4x4 kGeneral = FromRows({2, -1, 0, 3}, {1, 4, -2, 0}, {0, 5, 1, -1}, {3, 0, 2, 1});

TEST(MatrixTest, ElementsAreRowColumnOverColumnMajorStorage) {
    Matrix4x4 m = Matrix4x4::Translate({1, 2, 3});
    // Column vectors: the translation sits in column 3, which is elements 12..14 in memory.
    EXPECT_EQ(m(0, 3), 1.0f);
    EXPECT_EQ(m(1, 3), 2.0f);
    EXPECT_EQ(m(2, 3), 3.0f);
    EXPECT_EQ(m(3, 0), 0.0f);
    EXPECT_EQ(m.Data()[12], 1.0f);
    EXPECT_EQ(m.Data()[13], 2.0f);
    EXPECT_EQ(m.Data()[14], 3.0f);
    EXPECT_EQ(m.GetColumn(3), Vector4(1, 2, 3, 1));
    EXPECT_EQ(m.GetRow(0), Vector4(1, 0, 0, 1));
    EXPECT_EQ(m.GetPosition(), Vector3(1, 2, 3));

    m(3, 1) = 7;
    EXPECT_EQ(m.Data()[7], 7.0f);
    EXPECT_EQ(m.GetRow(3), Vector4(0, 7, 0, 1));
    m.SetColumn(2, {4, 5, 6, 8});
    EXPECT_EQ(m(1, 2), 5.0f);
    EXPECT_EQ(m(3, 2), 8.0f);

    EXPECT_EQ(kGeneral(2, 1), 5.0f);
    EXPECT_EQ(Matrix4x4(), Matrix4x4::Identity);
}

TEST(MatrixTest, TrsScalesThenRotatesThenTranslates) {
    struct Case {
        Vector3 t;
        Quaternion r;
        Vector3 s;
    };
    const Case cases[] = {
        {{0, 0, 0}, Quaternion::Identity, {1, 1, 1}},
        {{1, 2, 3}, Quaternion::AngleAxis(90, Vector3::Up), {2, 2, 2}},
        {{-4, 0, 9}, Quaternion::Euler(30, -50, 170), {1, 2, 3}},
        {{0, 5, 0}, Quaternion::AngleAxis(45, Vector3::Forward), {-1, 0.5f, 4}},
    };
    const Vector3 points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, -2, 3}};
    for (const Case& c : cases) {
        const Matrix4x4 m = Matrix4x4::TRS(c.t, c.r, c.s);
        EXPECT_EQ(m, Matrix4x4::Translate(c.t) * Matrix4x4::Rotate(c.r) * Matrix4x4::Scale(c.s));
        EXPECT_EQ(m.GetPosition(), c.t);
        for (const Vector3& p : points) {
            const Vector3 byHand = c.t + c.r * Vector3::Scale(c.s, p);
            EXPECT_EQ(m.MultiplyPoint3x4(p), byHand) << p;
            EXPECT_EQ(m.MultiplyPoint(p), byHand) << p;
            EXPECT_EQ(m.MultiplyVector(p), c.r * Vector3::Scale(c.s, p)) << p;
            EXPECT_EQ(m * Vector4(p, 1.0f), Vector4(byHand, 1.0f)) << p;
        }
    }
    // One worked by hand: scale (1,0,0) to (2,0,0), turn it +90 about y to (0,0,-2), then move it.
    EXPECT_EQ(
        Matrix4x4::TRS({1, 2, 3}, Quaternion::AngleAxis(90, Vector3::Up), {2, 2, 2}).MultiplyPoint({1, 0, 0}),
        Vector3(1, 2, 1));
}

TEST(MatrixTest, RotateAgreesWithQuaternion) {
    const Quaternion rotations[] = {
        Quaternion::AngleAxis(90, Vector3::Up),
        Quaternion::AngleAxis(90, Vector3::Right),
        Quaternion::AngleAxis(90, Vector3::Forward),
        Quaternion::Euler(-20, 140, 75),
    };
    const Vector3 vectors[] = {Vector3::Right, Vector3::Up, Vector3::Forward, {3, -1, 2}};
    for (const Quaternion& q : rotations) {
        for (const Vector3& v : vectors)
            EXPECT_EQ(Matrix4x4::Rotate(q).MultiplyVector(v), q * v) << q << v;
        EXPECT_NEAR(Matrix4x4::Rotate(q).Determinant(), 1.0f, 1e-5f);
    }
    // A drifted, longer quaternion still rotates without scaling.
    const Quaternion q = Quaternion::Euler(10, 20, 30);
    const Quaternion drifted{q.x * 1.5f, q.y * 1.5f, q.z * 1.5f, q.w * 1.5f};
    EXPECT_EQ(Matrix4x4::Rotate(drifted), Matrix4x4::Rotate(q));
}

TEST(MatrixTest, ProductAppliesTheRightOperandFirst) {
    const Vector3 p{1, 2, 3};
    const Matrix4x4 move = Matrix4x4::Translate({10, 0, 0});
    const Matrix4x4 twice = Matrix4x4::Scale({2, 2, 2});
    EXPECT_EQ((move * twice).MultiplyPoint(p), Vector3(12, 4, 6));
    EXPECT_EQ((twice * move).MultiplyPoint(p), Vector3(22, 4, 6));
    // Associates like the maps it composes, also for matrices that are not affine.
    const Matrix4x4 a = kGeneral;
    const Matrix4x4 b = Matrix4x4::TRS({1, -1, 2}, Quaternion::Euler(10, 20, 30), {1, 2, 1});
    const Vector4 v{1, 2, -1, 1};
    EXPECT_EQ((a * b) * v, a * (b * v));
    // Hand-checked element: row 1 of kGeneral dotted with column 3 of the translation.
    EXPECT_FLOAT_EQ((kGeneral * Matrix4x4::Translate({1, 2, 3}))(1, 3), 1 * 1 + 4 * 2 + -2 * 3 + 0);
}

TEST(MatrixTest, PointsDivideByWButVectorsAndAffinePointsDoNot) {
    Matrix4x4 m = Matrix4x4::Translate({1, 1, 1});
    m(3, 3) = 2;
    EXPECT_EQ(m.MultiplyPoint({3, 5, 7}), Vector3(2, 3, 4));
    EXPECT_EQ(m.MultiplyPoint3x4({3, 5, 7}), Vector3(4, 6, 8));
    EXPECT_EQ(m.MultiplyVector({3, 5, 7}), Vector3(3, 5, 7));
    // w of zero: left undivided rather than turned into infinities.
    m(3, 3) = 0;
    EXPECT_EQ(m.MultiplyPoint({3, 5, 7}), Vector3(4, 6, 8));
}

TEST(MatrixTest, InverseUndoesTheMatrix) {
    const Matrix4x4 matrices[] = {
        Matrix4x4::Identity,
        Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(30, 60, 90), {2, 0.5f, 4}),
        Matrix4x4::Perspective(60, 1.5f, 0.3f, 100),
        Matrix4x4::Ortho(-2, 4, -1, 3, 0.5f, 10),
        Matrix4x4::LookAt({3, 4, 5}, {0, 1, 0}),
        kGeneral,
    };
    for (const Matrix4x4& m : matrices) {
        EXPECT_EQ(m.Inverse() * m, Matrix4x4::Identity) << m;
        EXPECT_EQ(m * m.Inverse(), Matrix4x4::Identity) << m;
    }
    EXPECT_EQ(Matrix4x4::Translate({1, 2, 3}).Inverse(), Matrix4x4::Translate({-1, -2, -3}));
    // Singular: a flattening scale has no inverse.
    EXPECT_EQ(Matrix4x4::Scale({1, 0, 1}).Inverse(), Matrix4x4::Zero);
    EXPECT_EQ(Matrix4x4::Zero.Inverse(), Matrix4x4::Zero);
}

TEST(MatrixTest, Determinant) {
    struct Case {
        Matrix4x4 m;
        float determinant;
    };
    const Case cases[] = {
        {Matrix4x4::Identity, 1},
        {Matrix4x4::Zero, 0},
        {Matrix4x4::Scale({2, 3, 4}), 24},
        {Matrix4x4::Scale({-1, 1, 1}), -1},  // a mirror flips handedness
        {Matrix4x4::TRS({5, 6, 7}, Quaternion::Euler(10, 20, 30), {2, 2, 2}), 8},
        {FromRows({2, 1, 3, 4}, {0, 3, 5, 6}, {0, 0, 4, 7}, {0, 0, 0, 5}),
         120},  // triangular: diagonal product
        {FromRows({1, 2, 0, 0}, {3, 4, 0, 0}, {0, 0, 5, 6}, {0, 0, 7, 8}), 4},  // blocks: (4 - 6) * (40 - 42)
        {FromRows({0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}), -1},  // one row swap
        // By hand along row 0, minors 22, 9, -, 52: 2*22 + 9 - 3*52. Along column 0, minors 22, 27, -, 40:
        // 2*22 - 27 - 3*40. Both -103.
        {kGeneral, -103},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.m.Determinant(), c.determinant, 1e-4f) << c.m;
}

TEST(MatrixTest, TransposeSwapsRowsAndColumns) {
    const Matrix4x4 t = kGeneral.Transpose();
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(t(row, col), kGeneral(col, row)) << row << ", " << col;
    }
    EXPECT_EQ(t.Transpose(), kGeneral);
    // A rotation's transpose is its inverse.
    const Matrix4x4 r = Matrix4x4::Rotate(Quaternion::Euler(15, 25, 35));
    EXPECT_EQ(r.Transpose(), r.Inverse());
}

TEST(MatrixTest, OrthoMapsTheBoxOntoTheClipCube) {
    const Matrix4x4 m = Matrix4x4::Ortho(-2, 4, -1, 3, 0.5f, 10);
    struct Case {
        Vector3 view, clip;
    };
    const Case cases[] = {
        {{-2, -1, 0.5f}, {-1, -1, -1}},  // left, bottom, near
        {{4, 3, 10}, {1, 1, 1}},         // right, top, far
        {{4, -1, 0.5f}, {1, -1, -1}},   {{-2, 3, 10}, {-1, 1, 1}},
        {{1, 1, 5.25f}, {0, 0, 0}},  // the centre of the box
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.MultiplyPoint(c.view), c.clip) << c.view;
    EXPECT_EQ((m * Vector4(1, 1, 5.25f, 1)).w, 1.0f);
}

TEST(MatrixTest, PerspectiveMapsTheFrustumOntoTheClipCube) {
    // 90 degrees vertically: at depth d the view spans -d..d in y and, at aspect 2, -2d..2d in x.
    const Matrix4x4 m = Matrix4x4::Perspective(90, 2, 1, 100);
    struct Case {
        Vector3 view, clip;
    };
    const Case cases[] = {
        {{2, 1, 1}, {1, 1, -1}},         // near plane, top right
        {{-2, -1, 1}, {-1, -1, -1}},     // near plane, bottom left
        {{200, 100, 100}, {1, 1, 1}},    // far plane, top right
        {{-200, 100, 100}, {-1, 1, 1}},  // far plane, top left
        {{0, 0, 1}, {0, 0, -1}},
        {{10, -5, 10}, {0.5f, -0.5f, 0.8181818f}},  // depth (101 * 10 - 200) / 99 / 10
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.MultiplyPoint(c.view), c.clip) << c.view;
    // Clip w is the view depth, positive in front of the eye.
    EXPECT_FLOAT_EQ((m * Vector4(3, 4, 25, 1)).w, 25.0f);

    // A narrower lens: the near plane's top edge sits at near * tan(fov / 2).
    const float top = 0.3f * std::tan(30 * kDeg2Rad);
    EXPECT_EQ(Matrix4x4::Perspective(60, 1.5f, 0.3f, 50).MultiplyPoint({1.5f * top, top, 0.3f}),
              Vector3(1, 1, -1));
}

TEST(MatrixTest, LookAtIsTheWorldToViewMatrix) {
    {
        const Vector3 eye{1, 2, 3};
        const Matrix4x4 view = Matrix4x4::LookAt(eye, {1, 2, 8});
        EXPECT_EQ(view.MultiplyPoint(eye), Vector3::Zero);
        EXPECT_EQ(view.MultiplyPoint({1, 2, 8}), Vector3(0, 0, 5));
        EXPECT_EQ(view.MultiplyPoint(eye + Vector3::Right), Vector3(1, 0, 0));
        EXPECT_EQ(view.MultiplyPoint(eye + Vector3::Up), Vector3(0, 1, 0));
    }
    {
        // Facing +x with y up, the viewer's right is world -z.
        const Matrix4x4 view = Matrix4x4::LookAt(Vector3::Zero, {5, 0, 0});
        EXPECT_EQ(view.MultiplyPoint({5, 0, 0}), Vector3(0, 0, 5));
        EXPECT_EQ(view.MultiplyPoint({0, 0, -1}), Vector3(1, 0, 0));
        EXPECT_EQ(view.MultiplyPoint({0, 1, 0}), Vector3(0, 1, 0));
    }
    {
        // A tilted up is straightened; the target still lands on +z.
        const Vector3 eye{-2, 3, 1};
        const Vector3 target{4, -1, 6};
        const Matrix4x4 view = Matrix4x4::LookAt(eye, target, {0.3f, 1, 0});
        const Vector3 seen = view.MultiplyPoint(target);
        EXPECT_EQ(seen, Vector3(0, 0, Vector3::Distance(eye, target)));
        EXPECT_EQ(view,
                  Matrix4x4::TRS(eye, Quaternion::LookRotation(target - eye, {0.3f, 1, 0}), Vector3::One)
                      .Inverse());
        // Through a projection, what the eye looks at lands in the middle of the screen.
        const Vector3 clip = Matrix4x4::Perspective(60, 1, 0.1f, 100).MultiplyPoint(seen);
        EXPECT_NEAR(clip.x, 0.0f, 1e-5f);
        EXPECT_NEAR(clip.y, 0.0f, 1e-5f);
    }
}

}  // namespace
}  // namespace engine
