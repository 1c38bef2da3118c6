#include <gtest/gtest.h>

#include <cmath>

#include "engine/math/MathUtil.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace engine {
namespace {

// Stricter than operator==, which allows about 0.16 degrees.
::testing::AssertionResult SameRotation(Quaternion a, Quaternion b) {
    const float degrees = Quaternion::Angle(a, b);
    if (degrees < 1e-3f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << a << " and " << b << " differ by " << degrees << " degrees";
}

// Euler angles compared modulo whole turns.
::testing::AssertionResult SameAngles(Vector3 actual, Vector3 expected) {
    for (int i = 0; i < 3; ++i) {
        if (std::fabs(DeltaAngle(actual[i], expected[i])) > 1e-3f) {
            return ::testing::AssertionFailure() << "read back " << actual << ", expected " << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

const float kHalf = std::sqrt(0.5f);

TEST(QuaternionTest, DefaultIsIdentity) {
    const Quaternion q;
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q * Vector3(1, 2, 3), Vector3(1, 2, 3));
}

TEST(QuaternionTest, PositiveAngleAxisFollowsTheLeftHandRule) {
    struct Case {
        float degrees;
        Vector3 axis, input, expected;
    };
    const Case cases[] = {
        {90, Vector3::Up, Vector3::Forward, Vector3::Right},
        {90, Vector3::Up, Vector3::Right, Vector3::Back},
        {90, Vector3::Right, Vector3::Up, Vector3::Forward},
        {90, Vector3::Right, Vector3::Forward, Vector3::Down},
        {90, Vector3::Forward, Vector3::Right, Vector3::Up},
        {90, Vector3::Forward, Vector3::Up, Vector3::Left},
        {-90, Vector3::Up, Vector3::Forward, Vector3::Left},
        {90, Vector3::Down, Vector3::Forward, Vector3::Left},  // flipping the axis flips the sense
        {90, {0, 5, 0}, Vector3::Forward, Vector3::Right},     // the axis length does not matter
        {180, Vector3::Up, {1, 2, 3}, {-1, 2, -3}},
        {120, {1, 1, 1}, Vector3::Right, Vector3::Up},  // a third of a turn cycles the axes
        {45, Vector3::Up, Vector3::Forward, {kHalf, 0, kHalf}},
        {90, Vector3::Zero, {1, 2, 3}, {1, 2, 3}},  // no axis: no rotation
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Quaternion::AngleAxis(c.degrees, c.axis) * c.input, c.expected)
            << c.degrees << " about " << c.axis << " applied to " << c.input;
    }
}

TEST(QuaternionTest, EulerAppliesZThenXThenY) {
    struct Case {
        Vector3 angles, input, expected;
    };
    const Case cases[] = {
        // Single axes.
        {{0, 0, 90}, Vector3::Right, Vector3::Up},
        {{90, 0, 0}, Vector3::Forward, Vector3::Down},
        {{0, 90, 0}, Vector3::Forward, Vector3::Right},
        {{-90, 0, 0}, Vector3::Forward, Vector3::Up},
        {{0, -90, 0}, Vector3::Forward, Vector3::Left},
        {{0, 0, -90}, Vector3::Up, Vector3::Right},
        // Up: x turns it to Forward, then y turns that to Right. (y first would leave Up alone and
        // then x would give Forward.)
        {{90, 90, 0}, Vector3::Up, Vector3::Right},
        // Right: x leaves it, y turns it to Back. (y first: Back, then x: Up.)
        {{90, 90, 0}, Vector3::Right, Vector3::Back},
        // Forward: x turns it Down, y leaves Down alone.
        {{90, 90, 0}, Vector3::Forward, Vector3::Down},
        // Right: z turns it Up, y leaves Up alone. (y first: Back, which z leaves alone.)
        {{0, 90, 90}, Vector3::Right, Vector3::Up},
        // Right: z turns it Up, x turns Up to Forward. (x first: Right, then z: Up.)
        {{90, 0, 90}, Vector3::Right, Vector3::Forward},
        // All three on Right: z to Up, x to Forward, y to Right.
        {{90, 90, 90}, Vector3::Right, Vector3::Right},
        // All three on Up: z to Left, x leaves Left, y turns Left to Forward.
        {{90, 90, 90}, Vector3::Up, Vector3::Forward},
        // Half way down: x = 45 tilts Forward towards Down.
        {{45, 0, 0}, Vector3::Forward, {0, -kHalf, kHalf}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Quaternion::Euler(c.angles) * c.input, c.expected)
            << "Euler" << c.angles << " applied to " << c.input;
    }
}

TEST(QuaternionTest, EulerIsTheProductOfThreeAxisRotations) {
    const Vector3 samples[] = {{30, 40, 50}, {-70, 200, 15}, {90, 10, -80}, {400, -30, 720}};
    for (const Vector3& e : samples) {
        const Quaternion expected = Quaternion::AngleAxis(e.y, Vector3::Up) *
                                    Quaternion::AngleAxis(e.x, Vector3::Right) *
                                    Quaternion::AngleAxis(e.z, Vector3::Forward);
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e), expected)) << e;
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e.x, e.y, e.z), expected)) << e;
    }
}

TEST(QuaternionTest, EulerAnglesReadBackInZeroTo360) {
    struct Case {
        Vector3 input, readBack;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{30, 40, 50}, {30, 40, 50}},
        {{-30, 0, 0}, {330, 0, 0}},
        {{0, -90, 0}, {0, 270, 0}},
        {{0, 0, -45}, {0, 0, 315}},
        {{10, 370, -10}, {10, 10, 350}},
        {{-60, -120, -170}, {300, 240, 190}},
        // x is read back within -90..90: a tilt past vertical becomes 80 with y and z turned round.
        {{100, 0, 0}, {80, 180, 180}},
        {{-100, 0, 0}, {280, 180, 180}},
        // At x = +90 only y - z matters (z about Forward equals -z about Up there), so it all goes to y.
        {{90, 0, 0}, {90, 0, 0}},
        {{90, 30, 10}, {90, 20, 0}},
        {{90, 0, 45}, {90, 315, 0}},
        {{90, 77, 33}, {90, 44, 0}},
        {{89.9999f, 30, 10}, {89.9999f, 20, 0}},  // close enough to the pole to count as on it
        // At x = -90 the two add up instead.
        {{-90, 30, 10}, {270, 40, 0}},
        {{270, 100, 200}, {270, 300, 0}},
        {{270, 0, 0}, {270, 0, 0}},
    };
    for (const Case& c : cases) {
        const Quaternion q = Quaternion::Euler(c.input);
        const Vector3 e = q.EulerAngles();
        EXPECT_TRUE(SameAngles(e, c.readBack)) << "Euler" << c.input;
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f) << "Euler" << c.input;
            EXPECT_LT(e[i], 360.0f) << "Euler" << c.input;
        }
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e), q)) << "Euler" << c.input;
    }
}

TEST(QuaternionTest, EulerAnglesRoundTripEverywhere) {
    // A grid that crosses both poles and lands near them (89.99 and friends), where the read-back is
    // least well conditioned.
    const float xs[] = {-180, -135, -90, -89.99f, -45, 0, 45, 89.99f, 90, 90.01f, 135, 180};
    const float others[] = {-170, -90, -10, 0, 25, 90, 179};
    for (const float x : xs) {
        for (const float y : others) {
            for (const float z : others) {
                const Quaternion q = Quaternion::Euler(x, y, z);
                const Vector3 e = q.EulerAngles();
                ASSERT_TRUE(SameRotation(Quaternion::Euler(e), q))
                    << "Euler(" << x << ", " << y << ", " << z << ") read back " << e;
                for (int i = 0; i < 3; ++i) {
                    ASSERT_GE(e[i], 0.0f);
                    ASSERT_LT(e[i], 360.0f);
                }
            }
        }
    }
}

TEST(QuaternionTest, ProductAppliesTheRightOperandFirst) {
    const Quaternion aboutY = Quaternion::AngleAxis(90, Vector3::Up);
    const Quaternion aboutX = Quaternion::AngleAxis(90, Vector3::Right);
    // x first: Up -> Forward, then y: Forward -> Right.
    EXPECT_EQ((aboutY * aboutX) * Vector3::Up, Vector3::Right);
    // y first: Up stays, then x: Up -> Forward.
    EXPECT_EQ((aboutX * aboutY) * Vector3::Up, Vector3::Forward);
    // Rotating by the product equals rotating twice.
    const Vector3 v{1, 2, 3};
    EXPECT_EQ((aboutY * aboutX) * v, aboutY * (aboutX * v));

    Quaternion q = aboutY;
    q *= aboutX;
    EXPECT_TRUE(SameRotation(q, aboutY * aboutX));
}

TEST(QuaternionTest, EqualityMeansSameRotation) {
    const Quaternion q = Quaternion::Euler(10, 20, 30);
    EXPECT_EQ(q, -q);  // q and -q rotate identically
    EXPECT_EQ(q, Quaternion::Euler(10, 20, 30.05f));
    EXPECT_NE(q, Quaternion::Euler(10, 20, 31));
    EXPECT_NE(Quaternion::Identity, Quaternion::AngleAxis(1, Vector3::Up));
}

TEST(QuaternionTest, ToAngleAxis) {
    struct Case {
        Quaternion q;
        float degrees;
        Vector3 axis;
    };
    const Case cases[] = {
        {Quaternion::AngleAxis(90, {0, 0, 2}), 90, Vector3::Forward},
        {Quaternion::AngleAxis(-90, Vector3::Up), 90, Vector3::Down},
        {-Quaternion::AngleAxis(90, Vector3::Up), 270, Vector3::Down},  // the long way round, same rotation
        {Quaternion::AngleAxis(200, Vector3::Right), 200, Vector3::Right},
        {Quaternion::Identity, 0, Vector3::Right},
    };
    for (const Case& c : cases) {
        float degrees = -1;
        Vector3 axis;
        c.q.ToAngleAxis(degrees, axis);
        EXPECT_NEAR(degrees, c.degrees, 1e-3f) << c.q;
        EXPECT_EQ(axis, c.axis) << c.q;
        EXPECT_TRUE(SameRotation(Quaternion::AngleAxis(degrees, axis), c.q)) << c.q;
    }
}

TEST(QuaternionTest, LookRotationOfTheAxes) {
    struct Case {
        Vector3 forward;
        Vector3 euler;
    };
    const Case cases[] = {
        {Vector3::Forward, {0, 0, 0}},
        {Vector3::Back, {0, 180, 0}},
        {Vector3::Right, {0, 90, 0}},
        {Vector3::Left, {0, 270, 0}},
        // Looking straight up or down, up gives no roll; the shortest turn from Forward is taken.
        {Vector3::Up, {270, 0, 0}},
        {Vector3::Down, {90, 0, 0}},
    };
    for (const Case& c : cases) {
        const Quaternion q = Quaternion::LookRotation(c.forward);
        EXPECT_EQ(q * Vector3::Forward, c.forward) << c.forward;
        EXPECT_TRUE(SameRotation(q, Quaternion::Euler(c.euler))) << c.forward << " gave " << q.EulerAngles();
    }
}

TEST(QuaternionTest, LookRotationKeepsUpAsCloseAsPossible) {
    // An up that is not square to forward is straightened within their common plane.
    const Vector3 forward{1, 0, 1};
    const Vector3 up{0, 1, -0.5f};
    const Quaternion q = Quaternion::LookRotation(forward, up);
    EXPECT_EQ(q * Vector3::Forward, forward.Normalized());
    EXPECT_EQ(q * Vector3::Up, Vector3::ProjectOnPlane(up, forward).Normalized());
    EXPECT_EQ(q * Vector3::Right, Vector3::Cross(up, forward).Normalized());

    // Rolling: looking forward with Right as up is a turn of -90 about Forward.
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::Forward, Vector3::Right),
                             Quaternion::AngleAxis(-90, Vector3::Forward)));

    // Lengths do not matter, and a zero forward means no rotation.
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation({0, 0, 7}, {0, 3, 0}), Quaternion::Identity));
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::Zero), Quaternion::Identity));
}

TEST(QuaternionTest, FromToRotation) {
    struct Case {
        Vector3 from, to;
    };
    const Case cases[] = {
        {Vector3::Forward, Vector3::Right},
        {Vector3::Up, Vector3::Forward},
        {{1, 2, 3}, {-3, 0, 5}},
        {{0, 0, 4}, {0, 0, 2}},
        {Vector3::Forward, Vector3::Back},
        {Vector3::Up, Vector3::Down},
        {{1, 1, 0}, {-1, -1, 0}},
        {{1, 0, 0}, {-1, 1e-4f, 0}},  // nearly opposite
        {{1, 0, 0}, {-1, 1e-6f, 0}},  // opposite to within float precision
    };
    for (const Case& c : cases) {
        const Quaternion q = Quaternion::FromToRotation(c.from, c.to);
        EXPECT_EQ(q * c.from.Normalized(), c.to.Normalized()) << c.from << " to " << c.to;
        EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity, q), Vector3::Angle(c.from, c.to), 1e-3f)
            << "not the shortest turn from " << c.from << " to " << c.to;
    }
    // Nearly opposite in a direction where the cross product has rounding error in every component.
    const Vector3 from = Vector3(1, 2, 3).Normalized();
    const Vector3 side = Vector3::Cross(from, Vector3::Up).Normalized();
    for (const float offset : {1e-4f, 1e-5f, 3e-6f}) {
        const Vector3 to = (-from + side * offset).Normalized();
        EXPECT_EQ(Quaternion::FromToRotation(from, to) * from, to) << "offset " << offset;
    }
    // Turning round keeps upright things upright.
    EXPECT_EQ(Quaternion::FromToRotation(Vector3::Forward, Vector3::Back) * Vector3::Up, Vector3::Up);
    EXPECT_EQ(Quaternion::FromToRotation({1, 0, 1}, {-1, 0, -1}) * Vector3::Up, Vector3::Up);
    EXPECT_TRUE(SameRotation(Quaternion::FromToRotation(Vector3::Zero, Vector3::Up), Quaternion::Identity));
}

TEST(QuaternionTest, InverseUndoesTheRotation) {
    const Quaternion q = Quaternion::Euler(20, -75, 130);
    const Vector3 v{1, -2, 3};
    EXPECT_EQ(Quaternion::Inverse(q) * (q * v), v);
    EXPECT_TRUE(SameRotation(q * Quaternion::Inverse(q), Quaternion::Identity));
    EXPECT_TRUE(SameRotation(Quaternion::Inverse(Quaternion::AngleAxis(30, Vector3::Up)),
                             Quaternion::AngleAxis(-30, Vector3::Up)));
    // Also for a quaternion that is not unit length.
    const Quaternion scaled{q.x * 2, q.y * 2, q.z * 2, q.w * 2};
    const Quaternion product = scaled * Quaternion::Inverse(scaled);
    EXPECT_NEAR(product.w, 1.0f, 1e-5f);
    EXPECT_NEAR(product.x * product.x + product.y * product.y + product.z * product.z, 0.0f, 1e-10f);
}

TEST(QuaternionTest, NormalizeAndDot) {
    Quaternion q{0, 3, 0, 4};
    q.Normalize();
    EXPECT_FLOAT_EQ(q.y, 0.6f);
    EXPECT_FLOAT_EQ(q.w, 0.8f);
    EXPECT_FLOAT_EQ(Quaternion::Dot(q, q), 1.0f);
    EXPECT_TRUE(SameRotation(Quaternion{0, 0, 0, 0}.Normalized(), Quaternion::Identity));
    EXPECT_FLOAT_EQ(Quaternion::Dot({1, 2, 3, 4}, {5, 6, 7, 8}), 70.0f);
}

TEST(QuaternionTest, AngleBetweenRotations) {
    const Quaternion quarter = Quaternion::AngleAxis(90, Vector3::Up);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity, quarter), 90.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(quarter, Quaternion::Identity), 90.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity, Quaternion::AngleAxis(270, Vector3::Up)), 90.0f,
                1e-3f);
    EXPECT_NEAR(Quaternion::Angle(quarter, -quarter), 0.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(0, 10, 0), Quaternion::Euler(0, 50, 0)), 40.0f, 1e-3f);
    // Tiny angles survive (an acos of the dot product would round this to 0).
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity, Quaternion::AngleAxis(0.01f, Vector3::Right)), 0.01f,
                1e-4f);
}

TEST(QuaternionTest, SlerpMovesAtConstantSpeed) {
    const Quaternion from = Quaternion::Identity;
    const Quaternion to = Quaternion::AngleAxis(90, Vector3::Up);
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(from, to, 0.5f), Quaternion::AngleAxis(45, Vector3::Up)));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(from, to, 0.25f), Quaternion::AngleAxis(22.5f, Vector3::Up)));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(from, to, 0.0f), from));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(from, to, 1.0f), to));
    // Clamped versus unclamped.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(from, to, 2.0f), to));
    EXPECT_TRUE(
        SameRotation(Quaternion::SlerpUnclamped(from, to, 2.0f), Quaternion::AngleAxis(180, Vector3::Up)));
    EXPECT_TRUE(
        SameRotation(Quaternion::SlerpUnclamped(from, to, -0.5f), Quaternion::AngleAxis(-45, Vector3::Up)));
    // The shorter arc, whichever sign the target quaternion has.
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(from, -to, 0.5f), Quaternion::AngleAxis(45, Vector3::Up)));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(from, Quaternion::AngleAxis(270, Vector3::Up), 0.5f),
                             Quaternion::AngleAxis(-45, Vector3::Up)));
    // Rotations a hair apart, extrapolated far, still turn at the same speed.
    const Quaternion hair = Quaternion::AngleAxis(0.01f, Vector3::Right);
    EXPECT_NEAR(Quaternion::Angle(from, Quaternion::SlerpUnclamped(from, hair, 1000.0f)), 10.0f, 1e-2f);
}

TEST(QuaternionTest, LerpIsNormalisedAndTakesTheShorterArc) {
    const Quaternion from = Quaternion::Identity;
    const Quaternion to = Quaternion::AngleAxis(90, Vector3::Up);
    // Half way the normalised average is exactly the slerp half way point.
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(from, to, 0.5f), Quaternion::AngleAxis(45, Vector3::Up)));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(from, -to, 0.5f), Quaternion::AngleAxis(45, Vector3::Up)));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(from, to, 3.0f), to));
    const Quaternion quarter = Quaternion::Lerp(from, to, 0.25f);
    EXPECT_FLOAT_EQ(Quaternion::Dot(quarter, quarter), 1.0f);
    EXPECT_NEAR(Quaternion::Angle(from, quarter), 22.5f, 2.0f);
    EXPECT_NEAR(Quaternion::Angle(quarter, to), 67.5f, 2.0f);
}

TEST(QuaternionTest, RotateTowardsStepsWithoutOvershoot) {
    const Quaternion from = Quaternion::Identity;
    const Quaternion to = Quaternion::AngleAxis(90, Vector3::Up);
    EXPECT_TRUE(
        SameRotation(Quaternion::RotateTowards(from, to, 30), Quaternion::AngleAxis(30, Vector3::Up)));
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(from, to, 120), to));
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(to, to, 5), to));
    EXPECT_TRUE(
        SameRotation(Quaternion::RotateTowards(from, to, -10), Quaternion::AngleAxis(-10, Vector3::Up)));
}

}  // namespace
}  // namespace engine
