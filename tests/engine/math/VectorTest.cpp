/*
 * Checks the arithmetic, interpolation, angle and projection functions of the 2D, 3D and 4D vector
 * types against hand-computed results. Vector3 gets the full set of cases, and the other two
 * mostly get spot checks of the same rules. The tests share no fixture or state, so they can run
 * in any order, and their EXPECT macros let a test carry on after a mismatch. Comparing whole
 * vectors goes through their tolerant operator==, so where exactness matters a single component is
 * compared instead. Angles are in degrees, and one test ties their sign to the rotations
 * Quaternion produces.
 */
#include <gtest/gtest.h>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace engine {
namespace {

// The named axes are pinned to literal components first, because later tests use them as inputs
// and expected values.
TEST(VectorTest, AxesFormALeftHandedFrame) {
    EXPECT_EQ(Vector3::Right, Vector3(1, 0, 0));
    EXPECT_EQ(Vector3::Up, Vector3(0, 1, 0));
    EXPECT_EQ(Vector3::Forward, Vector3(0, 0, 1));
    EXPECT_EQ(Vector3::Left, -Vector3::Right);
    EXPECT_EQ(Vector3::Down, -Vector3::Up);
    EXPECT_EQ(Vector3::Back, -Vector3::Forward);
    // Left-handed: right x up is forward, and the cycle continues.
    EXPECT_EQ(Vector3::Cross(Vector3::Right, Vector3::Up), Vector3::Forward);
    EXPECT_EQ(Vector3::Cross(Vector3::Up, Vector3::Forward), Vector3::Right);
    EXPECT_EQ(Vector3::Cross(Vector3::Forward, Vector3::Right), Vector3::Up);
    // Swapping the operands negates the product, which fixes the handedness from the other side.
    EXPECT_EQ(Vector3::Cross(Vector3::Up, Vector3::Right), Vector3::Back);
}

// The cases bracket the cut-off: a distance of 5e-6 is equal, while 8e-6 on each of three axes is
// sqrt(3) * 8e-6, about 1.4e-5, and is not. A looser or per-axis comparison would fail the last
// check.
TEST(VectorTest, EqualityToleratesRoundingOnly) {
    const Vector3 v{1, 2, 3};
    EXPECT_EQ(v, Vector3(1, 2, 3.000005f));  // 5e-6 apart
    EXPECT_NE(v, Vector3(1, 2, 3.00002f));   // 2e-5 apart
    EXPECT_EQ(Vector2(1, 2), Vector2(1.000005f, 2));
    EXPECT_NE(Vector2(1, 2), Vector2(1.00002f, 2));
    EXPECT_EQ(Vector4(1, 2, 3, 4), Vector4(1, 2, 3, 4.000005f));
    EXPECT_NE(Vector4(1, 2, 3, 4), Vector4(1, 2, 3, 4.00002f));
    // The tolerance is on distance, so small errors on several axes add up.
    EXPECT_NE(v, Vector3(1.000008f, 2.000008f, 3.000008f));
}

TEST(VectorTest, Arithmetic) {
    const Vector3 a{1, 2, 3};
    const Vector3 b{4, -5, 6};
    EXPECT_EQ(a + b, Vector3(5, -3, 9));
    EXPECT_EQ(a - b, Vector3(-3, 7, -3));
    EXPECT_EQ(-a, Vector3(-1, -2, -3));
    EXPECT_EQ(a * 2.0f, Vector3(2, 4, 6));
    EXPECT_EQ(2.0f * a, Vector3(2, 4, 6));
    EXPECT_EQ(b / 2.0f, Vector3(2, -2.5f, 3));
    EXPECT_EQ(Vector3::Scale(a, b), Vector3(4, -10, 18));
    EXPECT_FLOAT_EQ(Vector3::Dot(a, b), 4 - 10 + 18);
    // Works out to (27, 6, -13); the terms are left unreduced to show which components pair up.
    EXPECT_EQ(Vector3::Cross(a, b), Vector3(2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4));
    EXPECT_EQ(Vector3::Min(a, b), Vector3(1, -5, 3));
    EXPECT_EQ(Vector3::Max(a, b), Vector3(4, 2, 6));

    // Each compound operator works on the previous result: (1, 2, 3), (5, -3, 9), (4, -4, 8), (8,
    // -8, 16), then (2, -2, 4).
    Vector3 c = a;
    c += b;
    c -= Vector3(1, 1, 1);
    c *= 2.0f;
    c /= 4.0f;
    EXPECT_EQ(c, Vector3(2, -2, 4));

    EXPECT_EQ(Vector2(1, 2) + Vector2(3, 4), Vector2(4, 6));
    EXPECT_EQ(Vector2::Scale({2, 3}, {4, 5}), Vector2(8, 15));
    EXPECT_EQ(Vector4(1, 2, 3, 4) * 2.0f - Vector4::One, Vector4(1, 3, 5, 7));
    EXPECT_FLOAT_EQ(Vector4::Dot({1, 2, 3, 4}, {5, 6, 7, 8}), 70.0f);
}

TEST(VectorTest, IndexReadsAndWritesComponents) {
    Vector3 v{1, 2, 3};
    // The index must yield a reference into the vector; writing to a copy would leave y at 2.
    v[1] = 5;
    EXPECT_EQ(v, Vector3(1, 5, 3));
    EXPECT_EQ(v[2], 3.0f);
    Vector4 q{1, 2, 3, 4};
    q[3] = 9;
    EXPECT_EQ(q.w, 9.0f);
    EXPECT_EQ(q[0], 1.0f);
    Vector2 p{7, 8};
    p[0] = 1;
    EXPECT_EQ(p, Vector2(1, 8));
}

TEST(VectorTest, ConversionsFillWithZero) {
    // Copy-initialisation compiles only while widening from Vector2 is implicit. The narrowing
    // conversions below are spelled as casts and drop the trailing components.
    const Vector3 widened = Vector2(1, 2);
    EXPECT_EQ(widened, Vector3(1, 2, 0));
    EXPECT_EQ(static_cast<Vector2>(Vector3(1, 2, 3)), Vector2(1, 2));
    EXPECT_EQ(Vector4(Vector3(1, 2, 3)), Vector4(1, 2, 3, 0));
    EXPECT_EQ(Vector4(Vector3(1, 2, 3), 1.0f), Vector4(1, 2, 3, 1));
    EXPECT_EQ(static_cast<Vector3>(Vector4(1, 2, 3, 4)), Vector3(1, 2, 3));
}

TEST(VectorTest, MagnitudeAndNormalization) {
    EXPECT_FLOAT_EQ(Vector3(3, 4, 12).Magnitude(), 13.0f);
    EXPECT_FLOAT_EQ(Vector3(3, 4, 12).SqrMagnitude(), 169.0f);
    EXPECT_FLOAT_EQ(Vector2(3, 4).Magnitude(), 5.0f);
    EXPECT_FLOAT_EQ(Vector4(1, 1, 1, 1).Magnitude(), 2.0f);
    EXPECT_FLOAT_EQ(Vector3::Distance({1, 1, 1}, {4, 5, 1}), 5.0f);

    EXPECT_EQ(Vector3(0, 3, 4).Normalized(), Vector3(0, 0.6f, 0.8f));
    EXPECT_EQ(Vector2(3, 4).Normalized(), Vector2(0.6f, 0.8f));
    EXPECT_EQ(Vector4(0, 0, 3, 4).Normalized(), Vector4(0, 0, 0.6f, 0.8f));
    Vector3 v{0, 0, -7};
    // Normalize changes the vector in place, whereas Normalized returns the result.
    v.Normalize();
    EXPECT_EQ(v, Vector3::Back);

    // Too short to have a reliable direction: zero rather than noise or NaN.
    const Vector3 tiny{1e-6f, 0, 0};
    // Compared by component because the tolerant vector equality would also accept the
    // unnormalised 1e-6 vector as zero.
    EXPECT_EQ(tiny.Normalized().x, 0.0f);
    EXPECT_EQ(Vector3::Zero.Normalized().x, 0.0f);
    EXPECT_EQ(Vector2(0, 1e-6f).Normalized().y, 0.0f);
    EXPECT_EQ(Vector4(0, 0, 0, 1e-6f).Normalized().w, 0.0f);
    // Just above the cut-off still normalises.
    EXPECT_FLOAT_EQ(Vector3(2e-5f, 0, 0).Normalized().x, 1.0f);
}

TEST(VectorTest, Interpolation) {
    const Vector3 a{0, 0, 0};
    const Vector3 b{10, 20, -30};
    EXPECT_EQ(Vector3::Lerp(a, b, 0.25f), Vector3(2.5f, 5, -7.5f));
    // Lerp clamps its parameter to 0..1, so 1.5 stops at b and -1 stays at a. LerpUnclamped
    // continues along the line: 1.5 * (10, 20, -30) is (15, 30, -45).
    EXPECT_EQ(Vector3::Lerp(a, b, 1.5f), b);
    EXPECT_EQ(Vector3::Lerp(a, b, -1.0f), a);
    EXPECT_EQ(Vector3::LerpUnclamped(a, b, 1.5f), Vector3(15, 30, -45));
    EXPECT_EQ(Vector3::LerpUnclamped(a, b, -0.5f), Vector3(-5, -10, 15));
    EXPECT_EQ(Vector2::Lerp({0, 0}, {4, 8}, 2.0f), Vector2(4, 8));
    EXPECT_EQ(Vector4::Lerp({0, 0, 0, 0}, {4, 8, 12, 16}, 0.5f), Vector4(2, 4, 6, 8));
}

TEST(VectorTest, MoveTowardsStopsAtTarget) {
    const Vector3 target{10, 0, 0};
    EXPECT_EQ(Vector3::MoveTowards(Vector3::Zero, target, 3.0f), Vector3(3, 0, 0));
    EXPECT_EQ(Vector3::MoveTowards(Vector3::Zero, target, 20.0f), target);
    // The step is a distance, not a fraction: the length here is 5, so 2.5 goes half way.
    EXPECT_EQ(Vector3::MoveTowards({0, 3, 4}, Vector3::Zero, 2.5f), Vector3(0, 1.5f, 2));
    EXPECT_EQ(Vector3::MoveTowards(target, target, 1.0f), target);  // no division by a zero distance
    // A negative step backs away from the target, along the same line.
    EXPECT_EQ(Vector3::MoveTowards(Vector3::Zero, target, -2.0f), Vector3(-2, 0, 0));
    EXPECT_EQ(Vector2::MoveTowards({0, 0}, {0, 10}, 4.0f), Vector2(0, 4));
    EXPECT_EQ(Vector4::MoveTowards({0, 0, 0, 0}, {0, 0, 0, 10}, 4.0f), Vector4(0, 0, 0, 4));
}

TEST(VectorTest, AngleBetweenDirections) {
    struct Case {
        Vector3 from, to;
        float degrees;
    };
    // The last row guards precision: 1e-4 radians is 0.0057296 degrees, but its cosine rounds to 1
    // in float, so an acos of the dot product would give 0 and miss the 1e-4 tolerance.
    const Case cases[] = {
        {Vector3::Right, Vector3::Up, 90.0f},
        {Vector3::Right, Vector3::Left, 180.0f},
        {Vector3::Forward, Vector3::Forward, 0.0f},
        {{1, 0, 0}, {5, 5, 0}, 45.0f},  // lengths do not matter
        {{1, 0, 0}, {-1, 0, 1.7320508f}, 120.0f},
        {Vector3::Zero, Vector3::Up, 0.0f},      // degenerate input gives 0, not NaN
        {{1, 0, 0}, {1, 1e-4f, 0}, 0.0057296f},  // small angles keep their precision
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(Vector3::Angle(c.from, c.to), c.degrees, 1e-4f) << c.from << " to " << c.to;
        // The unsigned angle must not depend on argument order.
        EXPECT_NEAR(Vector3::Angle(c.to, c.from), c.degrees, 1e-4f) << c.to << " to " << c.from;
    }
    EXPECT_NEAR(Vector2::Angle({1, 0}, {-1, 1}), 135.0f, 1e-4f);
    EXPECT_NEAR(Vector2::Angle({1, 0}, {1, -1}), 45.0f, 1e-4f);
    EXPECT_EQ(Vector2::Angle({0, 0}, {1, 0}), 0.0f);
}

TEST(VectorTest, SignedAngleFollowsTheRotationConvention) {
    struct Case {
        Vector3 from, to, axis;
        float degrees;
    };
    const Case cases[] = {
        {Vector3::Forward, Vector3::Right, Vector3::Up, 90.0f},  // +90 about y turns forward to right
        {Vector3::Right, Vector3::Forward, Vector3::Up, -90.0f},
        {Vector3::Forward, Vector3::Right, Vector3::Down, -90.0f},
        {Vector3::Up, Vector3::Forward, Vector3::Right, 90.0f},
        {Vector3::Right, Vector3::Up, Vector3::Forward, 90.0f},
        {Vector3::Forward, Vector3::Back, Vector3::Up, 180.0f},  // no turning sense: positive
        {{1, 0, 1}, {0, 0, 1}, {0, 3, 0}, -45.0f},
    };
    for (const Case& c : cases) {
        const float degrees = Vector3::SignedAngle(c.from, c.to, c.axis);
        EXPECT_NEAR(degrees, c.degrees, 1e-4f) << c.from << " to " << c.to << " about " << c.axis;
        // The angle, used as a rotation about the axis, actually turns from into to.
        if (Vector3::Dot(c.from, c.axis) == 0.0f) {
            // Holds only for directions square to the axis, since a rotation keeps the part along
            // it; every row here qualifies. Both sides are normalised because turning preserves
            // length, and {1, 0, 1} is longer than its target.
            EXPECT_EQ(Quaternion::AngleAxis(degrees, c.axis) * c.from.Normalized(), c.to.Normalized());
        }
    }
    // In 2D, positive turns from +x towards +y.
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::Right, Vector2::Up), 90.0f, 1e-4f);
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::Up, Vector2::Right), -90.0f, 1e-4f);
    // From 45 degrees to 180 degrees, measured from +x.
    EXPECT_NEAR(Vector2::SignedAngle({1, 1}, {-1, 0}), 135.0f, 1e-4f);
}

TEST(VectorTest, Projection) {
    EXPECT_EQ(Vector3::Project({1, 2, 3}, {0, 2, 0}), Vector3(0, 2, 0));
    // The dot product 2 over the squared length 2 gives a factor of 1, so the result is {1, 1, 0}
    // itself. ProjectOnPlane returns what remains: (2, 0, 0) - (1, 1, 0) = (1, -1, 0).
    EXPECT_EQ(Vector3::Project({2, 0, 0}, {1, 1, 0}), Vector3(1, 1, 0));
    EXPECT_EQ(Vector3::ProjectOnPlane({1, 2, 3}, {0, 5, 0}), Vector3(1, 0, 3));
    EXPECT_EQ(Vector3::ProjectOnPlane({2, 0, 0}, {1, 1, 0}), Vector3(1, -1, 0));
    // A zero normal has no direction to project on.
    EXPECT_EQ(Vector3::Project({1, 2, 3}, Vector3::Zero), Vector3::Zero);
    // Nothing is projected out, so the vector comes back unchanged.
    EXPECT_EQ(Vector3::ProjectOnPlane({1, 2, 3}, Vector3::Zero), Vector3(1, 2, 3));
    EXPECT_EQ(Vector2::Project({3, 4}, {2, 0}), Vector2(3, 0));
    EXPECT_EQ(Vector4::Project({1, 2, 3, 4}, {0, 0, 0, 2}), Vector4(0, 0, 0, 4));
}

TEST(VectorTest, ClampMagnitudeOnlyShortens) {
    // Length 5 cut to 2 scales by 0.4, keeping the direction. A length equal to the limit, as two
    // lines below, is left alone.
    EXPECT_EQ(Vector3::ClampMagnitude({3, 4, 0}, 2.0f), Vector3(1.2f, 1.6f, 0));
    EXPECT_EQ(Vector3::ClampMagnitude({3, 4, 0}, 10.0f), Vector3(3, 4, 0));
    EXPECT_EQ(Vector3::ClampMagnitude({3, 4, 0}, 5.0f), Vector3(3, 4, 0));
    EXPECT_EQ(Vector2::ClampMagnitude({0, -8}, 2.0f), Vector2(0, -2));
    EXPECT_EQ(Vector4::ClampMagnitude({0, 0, 0, 8}, 2.0f), Vector4(0, 0, 0, 2));
}

}  // namespace
}  // namespace engine
