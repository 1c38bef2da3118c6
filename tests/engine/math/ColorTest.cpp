/*
 * Checks Color's constructors, per-channel arithmetic, tolerant equality and interpolation. Most
 * expectations compare whole colours, so they rely on the equality operator that has its own test
 * here.
 */
#include <gtest/gtest.h>

#include "engine/math/Color.h"

namespace engine {
namespace {

TEST(ColorTest, ConstructionDefaults) {
    const Color zero;
    EXPECT_EQ(zero, Color::Clear);
    EXPECT_EQ(zero.a, 0.0f);
    // Three channels make an opaque colour.
    EXPECT_EQ(Color(0.2f, 0.4f, 0.6f).a, 1.0f);
    EXPECT_EQ(Color(0.2f, 0.4f, 0.6f, 0.5f).a, 0.5f);
    EXPECT_EQ(Color::Black.a, 1.0f);
    EXPECT_EQ(Color::Clear.a, 0.0f);
}

TEST(ColorTest, OperatorsWorkPerChannelIncludingAlpha) {
    const Color a{0.2f, 0.4f, 0.6f, 0.8f};
    const Color b{0.5f, 0.5f, 0.25f, 0.5f};
    // Results are not clamped: alpha reaches 0.8 + 0.5 = 1.3, and the subtraction below leaves
    // negative channels.
    EXPECT_EQ(a + b, Color(0.7f, 0.9f, 0.85f, 1.3f));
    EXPECT_EQ(a - b, Color(-0.3f, -0.1f, 0.35f, 0.3f));
    EXPECT_EQ(a * b, Color(0.1f, 0.2f, 0.15f, 0.4f));
    EXPECT_EQ(a * 2.0f, Color(0.4f, 0.8f, 1.2f, 1.6f));
    EXPECT_EQ(2.0f * a, a * 2.0f);
    EXPECT_EQ(a / 2.0f, Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(Color::White * Color::Red, Color::Red);  // tinting white gives the tint
}

TEST(ColorTest, EqualityToleratesRoundingOnly) {
    // A channel off by 0.000005 still counts as equal, while 0.00002 does not.
    EXPECT_EQ(Color(0.1f, 0.2f, 0.3f, 1), Color(0.1f, 0.2f, 0.300005f, 1));
    EXPECT_NE(Color(0.1f, 0.2f, 0.3f, 1), Color(0.1f, 0.2f, 0.30002f, 1));
    EXPECT_NE(Color(0.1f, 0.2f, 0.3f, 1), Color(0.1f, 0.2f, 0.3f, 0.99f));  // alpha counts
}

TEST(ColorTest, Lerp) {
    EXPECT_EQ(Color::Lerp(Color::Black, Color::White, 0.5f), Color::Gray);
    // Alpha is blended like the other channels, so a quarter of the way from Clear to Red is also
    // a quarter opaque.
    EXPECT_EQ(Color::Lerp(Color::Clear, Color::Red, 0.25f), Color(0.25f, 0, 0, 0.25f));
    EXPECT_EQ(Color::Lerp(Color::Red, Color::Blue, 2.0f), Color::Blue);
    EXPECT_EQ(Color::Lerp(Color::Red, Color::Blue, -1.0f), Color::Red);
    // Twice the step from black to mid-grey lands on white, where Lerp would have stopped at grey.
    EXPECT_EQ(Color::LerpUnclamped(Color::Black, Color::Gray, 2.0f), Color::White);
}

}  // namespace
}  // namespace engine
