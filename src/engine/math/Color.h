#pragma once
// A linear RGBA colour of floats, nominally 0..1 but free to go beyond for HDR tints.

#include <ostream>

#include "engine/math/MathUtil.h"

namespace engine {

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    // Transparent black, like any zero-initialised value.
    constexpr Color() = default;
    // An opaque colour unless alpha is given.
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static const Color White;
    static const Color Black;
    static const Color Clear;
    static const Color Red;
    static const Color Green;
    static const Color Blue;
    static const Color Yellow;
    static const Color Gray;

    // from + (to - from) * t per channel, alpha included, t limited to 0..1.
    static constexpr Color Lerp(Color from, Color to, float t);
    // from + (to - from) * t per channel for any t.
    static constexpr Color LerpUnclamped(Color from, Color to, float t);
};

inline constexpr Color Color::White{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::Black{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::Clear{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Color Color::Red{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::Green{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color Color::Blue{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color Color::Yellow{1.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color Color::Gray{0.5f, 0.5f, 0.5f, 1.0f};

// Channel-wise sum, alpha included.
constexpr Color operator+(Color x, Color y) {
    return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a};
}
// Channel-wise difference, alpha included.
constexpr Color operator-(Color x, Color y) {
    return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a};
}
// Channel-wise product (tinting), alpha included.
constexpr Color operator*(Color x, Color y) {
    return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
}
// Every channel, alpha included, scaled by s.
constexpr Color operator*(Color c, float s) {
    return {c.r * s, c.g * s, c.b * s, c.a * s};
}
constexpr Color operator*(float s, Color c) {
    return c * s;
}
constexpr Color operator/(Color c, float s) {
    return {c.r / s, c.g / s, c.b / s, c.a / s};
}
// Equal when the four channels, taken as a vector, are less than 1e-5 apart.
constexpr bool operator==(Color x, Color y) {
    const Color d = x - y;
    return d.r * d.r + d.g * d.g + d.b * d.b + d.a * d.a < 1e-10f;
}
// Writes RGBA(r, g, b, a), for logs and test messages.
inline std::ostream& operator<<(std::ostream& os, Color c) {
    return os << "RGBA(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ')';
}

constexpr Color Color::LerpUnclamped(Color from, Color to, float t) {
    return from + (to - from) * t;
}

constexpr Color Color::Lerp(Color from, Color to, float t) {
    return LerpUnclamped(from, to, Clamp01(t));
}

}  // namespace engine
