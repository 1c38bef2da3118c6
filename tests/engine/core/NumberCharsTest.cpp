// The web target's float text (PortableFloatToChars, PortableFloatFromChars) held to the
// standard library's, which the native build uses: settings files and scenario messages must
// read the same on both.
#include "engine/core/NumberChars.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

namespace {

// Returns the text of one value as the portable writer gives it. The writer reports where it
// stopped and the string is built up to that point, so nothing here relies on a terminating null.
template <class T>
std::string Portable(T value) {
    char text[64];
    const auto [end, ec] = engine::PortableFloatToChars(text, text + sizeof text, value);
    EXPECT_EQ(ec, std::errc{});
    return std::string(text, end);
}

template <class T>
std::string Standard(T value) {
    char text[64];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end);
}

// The digits without the notation: "1e+05" and "100000" both give "1".
std::string Digits(const std::string& text) {
    std::string digits;
    for (const char c : text) {
        if (c == 'e') break;
        if (c >= '0' && c <= '9') digits += c;
    }
    // Leading zeros only place the decimal point: "0.0001" collects as "00001" and is cut to "1".
    // Text with no other digit, such as "-0", comes back as "0".
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos) return "0";
    digits.erase(0, first);
    digits.erase(digits.find_last_not_of('0') + 1);
    return digits;
}

// Checks two things: the portable text reads back to the same value, and it has the same
// significant digits as the standard text. Notation may differ between the two, which is why the
// digits are compared and not the strings.
template <class T>
void ExpectShortestRoundTrip(T value) {
    const std::string text = Portable(value);
    T back = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
    ASSERT_EQ(ec, std::errc{}) << text;
    EXPECT_EQ(end, text.data() + text.size()) << text;
    using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
    // Comparing bits tells -0.0 from 0.0, which == would treat as equal.
    EXPECT_EQ(engine::BitCast<Bits>(back), engine::BitCast<Bits>(value)) << text;
    EXPECT_EQ(Digits(text), Digits(Standard(value))) << text << " against " << Standard(value);
}

TEST(NumberCharsTest, PortableTextIsTheShortestThatReadsBack) {
    // Besides everyday values, these include the largest float, the smallest normal one and the
    // smallest subnormal one, where shortest-digit output is hardest to get right.
    constexpr float kFloats[] = {
        0.0f,          -0.0f,           1.0f,     0.1f,          -2.5f,       1e5f,        123456.7f,
        3.4028235e38f, 1.17549435e-38f, 1.4e-45f, 7.038531e-26f, 1.0f / 3.0f, 16777216.0f, 0.3f};
    for (const float f : kFloats)
        ExpectShortestRoundTrip(f);
    constexpr double kDoubles[] = {0.0,     0.1,    1.0 / 3.0,     1e300,  5e-324, 2.2250738585072014e-308,
                                   86400.0, 0.0001, 123456789.125, -1.5e-7};
    for (const double d : kDoubles)
        ExpectShortestRoundTrip(d);
    EXPECT_EQ(Portable(std::numeric_limits<float>::infinity()), "inf");
    EXPECT_EQ(Portable(-std::numeric_limits<double>::infinity()), "-inf");
}

TEST(NumberCharsTest, PortableReadingTakesWhatTheStandardTakes) {
    const char* const kTexts[] = {"1.5",    "-0",           "+1",        " 1",    "1 ",     "0x10",
                                  "-0x1p3", "inf",          "-infinity", "nan",   "1e400",  "1e-50",
                                  "1e-40",  "abc",          "",          ".5",    "5.",     "1e",
                                  "1e+",    "3.4028236e38", "-",         "00012", "1.0e-38"};
    for (const char* text : kTexts) {
        const std::string s(text);
        // No text below reads as 7, so a reader that reports success without storing a value is
        // noticed.
        float standard = 7.0f;
        float portable = 7.0f;
        const auto want = std::from_chars(s.data(), s.data() + s.size(), standard);
        const auto got = engine::PortableFloatFromChars(s.data(), s.data() + s.size(), portable);
        EXPECT_EQ(got.ec, want.ec) << '"' << s << '"';
        // The stopping point must agree too: "1 " is read up to the space, and "0x10" gives 0 and
        // stops at the x.
        EXPECT_EQ(got.ptr - s.data(), want.ptr - s.data()) << '"' << s << '"';
        if (want.ec == std::errc{} && !std::isnan(standard)) {
            EXPECT_EQ(engine::BitCast<std::uint32_t>(portable), engine::BitCast<std::uint32_t>(standard))
                << '"' << s << '"';
        }
    }
}

}  // namespace
