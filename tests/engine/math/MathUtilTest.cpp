#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/math/MathUtil.h"

namespace engine {
namespace {

TEST(MathUtilTest, EpsilonIsTheSmallestDenormal) {
    EXPECT_GT(kEpsilon, 0.0f);
    EXPECT_EQ(kEpsilon / 2.0f, 0.0f);
    EXPECT_FLOAT_EQ(kPi * kRad2Deg, 180.0f);
    EXPECT_FLOAT_EQ(90.0f * kDeg2Rad, kPi / 2.0f);
}

TEST(MathUtilTest, Approximately) {
    // The floor near zero is 8 denormals (about 1.12e-44); elsewhere the tolerance is a millionth of the
    // larger magnitude.
    struct Case {
        float a, b;
        bool equal;
    };
    const Case cases[] = {
        {0.0f, 0.0f, true},
        {0.0f, -0.0f, true},
        {0.0f, 1e-45f, true},            // one denormal
        {0.0f, 7.0f * kEpsilon, true},   // just under the floor
        {0.0f, 8.0f * kEpsilon, false},  // at the floor: the comparison is strict
        {0.0f, 1e-40f, false},           // a large denormal is not zero
        {1e-45f, -1e-45f, true},         // two denormals apart
        {1.0f, 1.0f + 1e-7f, true},      // one float step
        {1.0f, 1.0000009f, true},        // 0.9e-6 < 1e-6 * 1.0000009
        {1.0f, 1.000002f, false},        // two millionths
        {1e6f, 1e6f + 0.5f, true},       // relative: the tolerance grew to 1
        {1e6f, 1e6f + 2.0f, false},
        {-1e6f, -1e6f - 0.5f, true},  // magnitudes, so negatives behave the same
        {1.0f, -1.0f, false},
        {1e-30f, 2e-30f, false},  // tiny but relatively far apart
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Approximately(c.a, c.b), c.equal) << c.a << " vs " << c.b;
        EXPECT_EQ(Approximately(c.b, c.a), c.equal) << "symmetric: " << c.b << " vs " << c.a;
    }
}

TEST(MathUtilTest, ClampAndInterpolation) {
    EXPECT_EQ(Clamp(5.0f, 0.0f, 3.0f), 3.0f);
    EXPECT_EQ(Clamp(-5.0f, 0.0f, 3.0f), 0.0f);
    EXPECT_EQ(Clamp(1.5f, 0.0f, 3.0f), 1.5f);
    EXPECT_EQ(Clamp(7, 1, 4), 4);
    EXPECT_EQ(Clamp(-7, 1, 4), 1);
    EXPECT_EQ(Clamp(2, 1, 4), 2);
    EXPECT_EQ(Clamp01(1.5f), 1.0f);
    EXPECT_EQ(Clamp01(-0.5f), 0.0f);

    EXPECT_FLOAT_EQ(Lerp(10.0f, 20.0f, 0.25f), 12.5f);
    EXPECT_FLOAT_EQ(Lerp(10.0f, 20.0f, 2.0f), 20.0f);
    EXPECT_FLOAT_EQ(Lerp(10.0f, 20.0f, -1.0f), 10.0f);
    EXPECT_FLOAT_EQ(LerpUnclamped(10.0f, 20.0f, 2.0f), 30.0f);
    EXPECT_FLOAT_EQ(LerpUnclamped(10.0f, 20.0f, -1.0f), 0.0f);

    EXPECT_FLOAT_EQ(InverseLerp(10.0f, 20.0f, 15.0f), 0.5f);
    EXPECT_FLOAT_EQ(InverseLerp(20.0f, 10.0f, 12.5f), 0.75f);  // reversed range
    EXPECT_FLOAT_EQ(InverseLerp(10.0f, 20.0f, 25.0f), 1.0f);
    EXPECT_FLOAT_EQ(InverseLerp(10.0f, 20.0f, 0.0f), 0.0f);
    EXPECT_EQ(InverseLerp(5.0f, 5.0f, 5.0f), 0.0f);  // empty range, no division by zero
}

TEST(MathUtilTest, RepeatWrapsNegativesIntoRange) {
    struct Case {
        float t, length, expected;
    };
    const Case cases[] = {
        {370.0f, 360.0f, 10.0f}, {-10.0f, 360.0f, 350.0f}, {-370.0f, 360.0f, 350.0f}, {720.0f, 360.0f, 0.0f},
        {-720.0f, 360.0f, 0.0f}, {2.5f, 1.0f, 0.5f},       {-0.25f, 1.0f, 0.75f},     {0.0f, 3.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(Repeat(c.t, c.length), c.expected) << c.t << " % " << c.length;

    // Where rounding in t - floor(t / length) * length would land just outside the range.
    struct Edge {
        float t, length;
    };
    const Edge edges[] = {{-1e-9f, 360.0f}, {-kEpsilon, 360.0f}, {0.9f, 0.1f}, {-3.8f, 0.1f}, {3.6f, 0.1f}};
    for (const Edge& e : edges) {
        const float wrapped = Repeat(e.t, e.length);
        EXPECT_GE(wrapped, 0.0f) << e.t << " % " << e.length;
        EXPECT_LE(wrapped, e.length) << e.t << " % " << e.length;
    }
}

TEST(MathUtilTest, PingPongBouncesBetweenZeroAndLength) {
    struct Case {
        float t, expected;
    };
    const Case cases[] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {3.0f, 3.0f}, {4.0f, 2.0f},
                          {6.0f, 0.0f}, {7.5f, 1.5f}, {-1.0f, 1.0f}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(PingPong(c.t, 3.0f), c.expected) << "t = " << c.t;
}

TEST(MathUtilTest, DeltaAngleIsTheShortestSignedTurn) {
    struct Case {
        float current, target, expected;
    };
    const Case cases[] = {
        {10.0f, 350.0f, -20.0f},  // backwards across 0
        {350.0f, 10.0f, 20.0f},   // forwards across 0
        {0.0f, 180.0f, 180.0f},   // half a turn reads as +180, never -180
        {0.0f, -180.0f, 180.0f}, {180.0f, 0.0f, 180.0f},
        {0.0f, 181.0f, -179.0f}, {0.0f, 540.0f, 180.0f},   // whole turns drop out
        {720.0f, 10.0f, 10.0f},  {-190.0f, 170.0f, 0.0f},  // the same direction written two ways
        {30.0f, 30.0f, 0.0f},    {-45.0f, 45.0f, 90.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(DeltaAngle(c.current, c.target), c.expected) << c.current << " -> " << c.target;
    }
}

TEST(MathUtilTest, MoveTowardsNeverOvershoots) {
    struct Case {
        float current, target, maxDelta, expected;
    };
    const Case cases[] = {
        {0.0f, 10.0f, 3.0f, 3.0f},   {0.0f, 10.0f, 20.0f, 10.0f}, {10.0f, 0.0f, 3.0f, 7.0f},
        {0.0f, 10.0f, 10.0f, 10.0f}, {0.0f, 10.0f, -3.0f, -3.0f},  // a negative step moves away
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(MoveTowards(c.current, c.target, c.maxDelta), c.expected)
            << c.current << " -> " << c.target << " by " << c.maxDelta;
    }
}

TEST(MathUtilTest, AngleHelpersGoTheShortWayRound) {
    struct Case {
        float current, target, step, expected;
    };
    const Case moves[] = {
        {350.0f, 10.0f, 5.0f, 355.0f},  // forwards across 0, not back through 180
        {10.0f, 350.0f, 5.0f, 5.0f},
        {350.0f, 10.0f, 30.0f, 10.0f},  // close enough: lands on the target as given
        {0.0f, 370.0f, 20.0f, 370.0f},
    };
    for (const Case& c : moves) {
        EXPECT_FLOAT_EQ(MoveTowardsAngle(c.current, c.target, c.step), c.expected)
            << c.current << " -> " << c.target << " by " << c.step;
    }
    const Case lerps[] = {
        {350.0f, 10.0f, 0.5f, 360.0f},
        {10.0f, 350.0f, 0.5f, 0.0f},
        {0.0f, 270.0f, 0.5f, -45.0f},  // 270 is 90 the other way
        {0.0f, 90.0f, 2.0f, 90.0f},    // t is clamped
    };
    for (const Case& c : lerps) {
        EXPECT_FLOAT_EQ(LerpAngle(c.current, c.target, c.step), c.expected)
            << c.current << " -> " << c.target << " at " << c.step;
    }
}

TEST(MathUtilTest, SmoothStepEasesBetweenEnds) {
    EXPECT_FLOAT_EQ(SmoothStep(0.0f, 10.0f, 0.5f), 5.0f);
    EXPECT_FLOAT_EQ(SmoothStep(0.0f, 10.0f, 0.25f), 1.5625f);  // 10 * (3/16 - 2/64)
    EXPECT_FLOAT_EQ(SmoothStep(10.0f, 0.0f, 0.25f), 8.4375f);
    EXPECT_FLOAT_EQ(SmoothStep(0.0f, 10.0f, 1.5f), 10.0f);
    EXPECT_FLOAT_EQ(SmoothStep(0.0f, 10.0f, -1.0f), 0.0f);
}

TEST(MathUtilTest, SmoothDampFirstStep) {
    // smoothTime 1 gives omega 2; with dt 0.1, x = 0.2 and the decay is
    // 1 / (1 + 0.2 + 0.48 * 0.04 + 0.235 * 0.008) = 0.818947. change = -10, temp = -2,
    // velocity = 4 * decay, output = 10 - 12 * decay.
    float velocity = 0.0f;
    const float output = SmoothDamp(0.0f, 10.0f, velocity, 1.0f, kInfinity, 0.1f);
    EXPECT_NEAR(output, 0.172636f, 1e-5f);
    EXPECT_NEAR(velocity, 3.275788f, 1e-5f);
}

TEST(MathUtilTest, SmoothDampSettlesWithoutOvershoot) {
    float position = 0.0f;
    float velocity = 0.0f;
    for (int frame = 0; frame < 600; ++frame) {
        position = SmoothDamp(position, 10.0f, velocity, 0.5f, kInfinity, 1.0f / 60.0f);
        ASSERT_LE(position, 10.0f) << "frame " << frame;
    }
    EXPECT_NEAR(position, 10.0f, 1e-3f);
    EXPECT_NEAR(velocity, 0.0f, 1e-3f);

    // Rushing at the target with a huge step lands on it and stops.
    velocity = 100.0f;
    EXPECT_EQ(SmoothDamp(9.0f, 10.0f, velocity, 0.5f, kInfinity, 1.0f), 10.0f);
    EXPECT_EQ(velocity, 0.0f);

    // A zero step leaves the position where it is.
    velocity = 3.0f;
    EXPECT_EQ(SmoothDamp(4.0f, 10.0f, velocity, 0.5f, kInfinity, 0.0f), 4.0f);
}

TEST(MathUtilTest, SmoothDampRespectsMaxSpeed) {
    float position = 0.0f;
    float velocity = 0.0f;
    const float dt = 1.0f / 60.0f;
    for (int frame = 0; frame < 60; ++frame) {
        const float before = position;
        position = SmoothDamp(position, 100.0f, velocity, 0.3f, 2.0f, dt);
        ASSERT_LE(position - before, 2.0f * dt * 1.001f) << "frame " << frame;
    }
    EXPECT_LE(position, 2.0f);
    EXPECT_GT(position, 1.0f);
}

TEST(MathUtilTest, SignTreatsZeroAsPositive) {
    EXPECT_EQ(Sign(0.0f), 1.0f);
    EXPECT_EQ(Sign(-0.0f), 1.0f);
    EXPECT_EQ(Sign(3.5f), 1.0f);
    EXPECT_EQ(Sign(-1e-30f), -1.0f);
}

TEST(MathUtilTest, RoundingToInt) {
    struct Case {
        float value;
        int round, floor, ceil;
    };
    const Case cases[] = {
        {0.5f, 0, 0, 1},   {1.5f, 2, 1, 2},     {2.5f, 2, 2, 3},     {3.5f, 4, 3, 4},  // halves to even
        {-0.5f, 0, -1, 0}, {-1.5f, -2, -2, -1}, {-2.5f, -2, -3, -2}, {2.4f, 2, 2, 3},
        {2.6f, 3, 2, 3},   {-2.6f, -3, -3, -2}, {7.0f, 7, 7, 7},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RoundToInt(c.value), c.round) << c.value;
        EXPECT_EQ(FloorToInt(c.value), c.floor) << c.value;
        EXPECT_EQ(CeilToInt(c.value), c.ceil) << c.value;
    }
}

TEST(MathUtilTest, PowersOfTwo) {
    struct Case {
        int value, next;
        bool isPower;
    };
    const Case cases[] = {
        {-4, 1, false},
        {0, 1, false},
        {1, 1, true},
        {2, 2, true},
        {3, 4, false},
        {5, 8, false},
        {1024, 1024, true},
        {1025, 2048, false},
        {1 << 30, 1 << 30, true},
        {(1 << 30) + 1, 0, false},  // nothing larger fits an int
        {std::numeric_limits<int>::max(), 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextPowerOfTwo(c.value), c.next) << c.value;
        EXPECT_EQ(IsPowerOfTwo(c.value), c.isPower) << c.value;
    }
}

}  // namespace
}  // namespace engine
