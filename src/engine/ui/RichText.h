#pragma once
// Rich-text markup as texts and labels understand it:
//   <color=#RRGGBB>, <color=#RRGGBBAA>, <color=#RGB>, <color=#RGBA>, <color=red> ... </color>
//   <b> ... </b>, <i> ... </i>, <size=N> ... </size>, <alpha=#AA>, and <u>, <s> (kept for
//   drawing, no effect on metrics).
// Tags nest; a closing tag ends the innermost open tag of its kind. Anything that is not a
// well-formed known tag stays in the text as written. A tag's colour replaces the red, green
// and blue of the text's colour and multiplies its alpha.

#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"

namespace engine {

// A stretch of text drawn one way.
struct RichTextRun {
    std::string text;  // UTF-8, without markup
    Color color;
    bool bold = false;
    bool italic = false;
    int size = 0;  // 0: the text's own size
};

class RichText {
public:
    // Splits marked-up text into runs; `base` is the colour of unmarked text.
    static std::vector<RichTextRun> Parse(std::string_view text, Color base);
    // The text without its markup.
    static std::string StripTags(std::string_view text);
    // A colour written as in a colour tag ("#FF8000", "#F80", "red"); false when it is not one.
    static bool ParseColor(std::string_view value, Color& out);
};

}  // namespace engine
