/*
 * Breaks decoded text into lines in one greedy pass, then trims trailing spaces and totals the
 * size in a second. Lines are index ranges into the caller's characters and hold no text, so they
 * mean something only beside that same string. The names of the text enums are registered here
 * too.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>

#include "engine/reflection/Registration.h"

namespace engine {

// There is at least one line in the result: empty text gives a single empty line, one line height
// tall.
TextLayoutResult LayoutText(const Font& font, const std::u32string& characters, int size, FontStyle style,
                            float lineSpacing, float maxWidth) {
    TextLayoutResult result;
    result.fontSize = size <= 0 ? Font::kDefaultSize : size;
    result.lineHeight = static_cast<float>(font.LineHeight(result.fontSize));
    // A character the font has no information for takes no width but still counts as a character
    // on its line.
    auto advanceOf = [&](char32_t c) {
        CharacterInfo info;
        return font.GetCharacterInfo(c, info, result.fontSize, style) ? static_cast<float>(info.advance)
                                                                      : 0.0f;
    };
    TextLine line;
    int lastSpace = -1;  // index of the last space on the current line
    const int count = static_cast<int>(characters.size());
    auto widthOf = [&](int from, int to) {
        float w = 0;
        for (int k = from; k < to; ++k)
            w += advanceOf(characters[static_cast<std::size_t>(k)]);
        return w;
    };
    for (int i = 0; i < count; ++i) {
        const char32_t c = characters[static_cast<std::size_t>(i)];
        // The break belongs to neither line, so "a\n" gives "a" and an empty second line.
        if (c == U'\n') {
            result.lines.push_back(line);
            line = TextLine{i + 1, 0, 0};
            lastSpace = -1;
            continue;
        }
        const float advance = advanceOf(c);
        const bool isSpace = c == U' ' || c == U'\t';
        // Spaces never start a new line; they may run past the width and are trimmed later.
        // Requiring a non-empty line lets a character wider than maxWidth be placed instead of
        // breaking again before it.
        if (!isSpace && line.count > 0 && line.width + advance > maxWidth) {
            // With advances of 10 and a width of 50, "abc defg" overflows at 'e' (i = 5, lastSpace
            // = 3). The finished line is {0, 3, 30}, and the new one starts as {4, 1, 10}, holding
            // 'd', before 'e' is added below.
            if (lastSpace >= line.first) {
                // Break after the last space; the space itself ends the line and takes no width.
                TextLine done{line.first, lastSpace - line.first, widthOf(line.first, lastSpace)};
                result.lines.push_back(done);
                line = TextLine{lastSpace + 1, i - lastSpace - 1, widthOf(lastSpace + 1, i)};
            } else {
                result.lines.push_back(line);
                line = TextLine{i, 0, 0};
            }
            // What moved to the new line lies after the last space, so it holds none to break at.
            lastSpace = -1;
        }
        if (isSpace) lastSpace = i;
        ++line.count;
        line.width += advance;
    }
    result.lines.push_back(line);
    // This covers lines ended by '\n' and the last line as well. The count shrinks with the width,
    // so trimmed spaces belong to no line and a gap can lie between one line's end and the next
    // line's first.
    for (TextLine& l : result.lines) {
        // Trailing spaces do not widen a line.
        while (l.count > 0) {
            const char32_t last = characters[static_cast<std::size_t>(l.first + l.count - 1)];
            if (last != U' ' && last != U'\t') break;
            l.width -= advanceOf(last);
            --l.count;
        }
        result.width = std::max(result.width, l.width);
    }
    const auto lines = static_cast<float>(result.lines.size());
    // Spacing scales only the steps between lines: three lines of height 20 at spacing 1.5 give 20
    // * (1 + 2 * 1.5) = 80.
    result.height = result.lineHeight * (1.0f + (lines - 1.0f) * lineSpacing);
    return result;
}

REGISTER_ENUM(TextAnchor, "TextAnchor") {
    type.Value("UpperLeft", TextAnchor::UpperLeft)
        .Value("UpperCenter", TextAnchor::UpperCenter)
        .Value("UpperRight", TextAnchor::UpperRight)
        .Value("MiddleLeft", TextAnchor::MiddleLeft)
        .Value("MiddleCenter", TextAnchor::MiddleCenter)
        .Value("MiddleRight", TextAnchor::MiddleRight)
        .Value("LowerLeft", TextAnchor::LowerLeft)
        .Value("LowerCenter", TextAnchor::LowerCenter)
        .Value("LowerRight", TextAnchor::LowerRight);
}

REGISTER_ENUM(HorizontalWrapMode, "HorizontalWrapMode") {
    type.Value("Wrap", HorizontalWrapMode::Wrap).Value("Overflow", HorizontalWrapMode::Overflow);
}

REGISTER_ENUM(VerticalWrapMode, "VerticalWrapMode") {
    type.Value("Truncate", VerticalWrapMode::Truncate).Value("Overflow", VerticalWrapMode::Overflow);
}

// FontStyle is not declared in TextLayout.h, but its names are registered here beside the other
// text enums.
REGISTER_ENUM(FontStyle, "FontStyle") {
    type.Value("Normal", FontStyle::Normal)
        .Value("Bold", FontStyle::Bold)
        .Value("Italic", FontStyle::Italic)
        .Value("BoldAndItalic", FontStyle::BoldAndItalic);
}

}  // namespace engine
