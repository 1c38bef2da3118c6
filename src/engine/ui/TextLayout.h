#pragma once
// Placing text in lines: the alignment and overflow settings texts share, and the line
// breaking that text components, best fit and preferred sizes use. Lines break at '\n' and,
// when wrapping, after the last space that keeps the line inside the width (or between
// characters when a word alone is too wide). Line height is the font's line height times the
// line spacing; a text of n lines is one line height plus n - 1 spaced line heights tall.

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/ui/Font.h"

namespace engine {

enum class TextAnchor : std::uint8_t {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class HorizontalWrapMode : std::uint8_t { Wrap, Overflow };
enum class VerticalWrapMode : std::uint8_t { Truncate, Overflow };

struct TextLine {
    int first = 0;  // index of the first character (in the decoded text)
    int count = 0;  // characters on the line, without the break
    float width = 0;
};

struct TextLayoutResult {
    std::vector<TextLine> lines;
    float width = 0;   // the widest line
    float height = 0;  // all lines
    float lineHeight = 0;
    int fontSize = 0;
};

// Lays `characters` out at `size` (0: the font's default) within `maxWidth` (infinite: no wrapping).
TextLayoutResult LayoutText(const Font& font, const std::u32string& characters, int size, FontStyle style,
                            float lineSpacing, float maxWidth = std::numeric_limits<float>::infinity());

}  // namespace engine
