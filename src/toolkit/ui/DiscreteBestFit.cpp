/*
 * Picks a font size and line breaks that fit a label into its rectangle. Update compares the label
 * with the last seen state and starts Fit when something differs and no fit is running. Fit adds
 * up character advances size by size, breaking lines as it goes, and may wait frames for glyphs.
 * It then writes text and size to the label and records them as seen, so its own result does not
 * start another fit.
 */
#include "toolkit/ui/DiscreteBestFit.h"

#include <cmath>

#include "engine/math/MathUtil.h"
#include "engine/reflection/Registration.h"

namespace Corvane::Utilities::UI {

namespace {

// Fit inserts breaks by character position and so works on code points, while the label takes
// bytes; this turns the result back into UTF-8.
std::string EncodeUtf8(const std::u32string& characters) {
    std::string out;
    for (const char32_t c : characters) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            // U+1F600 becomes F0 9F 98 80.
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool SameRect(const engine::Rect& a, const engine::Rect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

void DiscreteBestFit::Awake() {
    if (text.IsAbsent()) text = GetComponent<engine::Text>();
    engine::Text* label = text.Get();
    if (label == nullptr) return;
    // The fit decides size and breaks; the text itself must neither shrink, wrap nor cut.
    label->SetResizeTextForBestFit(false);
    label->SetResizeTextMinSize(1);
    label->SetResizeTextMaxSize(1000);
    label->SetHorizontalOverflow(engine::HorizontalWrapMode::Overflow);
    label->SetVerticalOverflow(engine::VerticalWrapMode::Overflow);
}

// The label must be present; Update checks that first. lastSize starts at -1, which no ordinary
// font size equals, so the first check reports a change.
bool DiscreteBestFit::Changed() const {
    const engine::Text* label = text.Get();
    return label->GetFont() != lastFont.Get() || label->GetText() != lastText ||
           label->FontSize() != lastSize || !SameRect(label->GetPixelAdjustedRect(), lastRect);
}

void DiscreteBestFit::Update() {
    engine::Text* label = text.Get();
    if (label == nullptr || fitRoutine || !Changed()) return;
    // Recorded before the fit, so a label without a font, where Fit gives up, is not tried again
    // each frame.
    lastText = label->GetText();
    lastSize = label->FontSize();
    lastFont = label->GetFont();
    lastRect = label->GetPixelAdjustedRect();
    fitRoutine = StartRoutine(Fit());
}

engine::Routine DiscreteBestFit::Fit() {
    engine::Text* label = text.Get();
    engine::Font* font = label != nullptr ? label->GetFont() : nullptr;
    if (font == nullptr) {
        fitRoutine = {};
        co_return;
    }
    std::string plain = label->GetText();
    // Breaks from an earlier fit are removed; authored ones go with them, and the text is measured
    // as a single line.
    std::erase(plain, '\n');
    const std::u32string source = engine::Font::DecodeUtf8(plain);
    const int smallest = engine::RoundToInt(range.x);
    // A step of 0 or less would never shrink the size, and the loop below would not end.
    const int stepSize = std::max(1, step);
    int size = engine::RoundToInt(range.y);
    const float spacing = label->LineSpacing() * 1.5f;
    const engine::Rect r = label->GetPixelAdjustedRect();
    std::u32string characters = source;
    // With range 10 to 40 and step 4, the sizes 40 down to 16 are measured. If none fits, 12 is
    // used unmeasured, as another step would fall below 10.
    while (size - stepSize >= smallest) {
        // Breaks found at a larger size do not hold for this one.
        characters = source;
        float w = 0;
        float h = 0;
        int line = 0;
        float wordWidth = 0;
        std::size_t wordStart = 0;
        bool requested = false;
        for (std::size_t i = 0; i < characters.size(); ++i) {
            const char32_t c = characters[i];
            engine::CharacterInfo info;
            if (!font->GetCharacterInfo(c, info, size, label->GetFontStyle())) {
                // Once per size: a character the font lacks would otherwise wait a frame each time.
                if (!requested) {
                    requested = true;
                    // Asks for the whole text at once, so the glyphs after this one are covered by
                    // the same wait.
                    font->RequestCharactersInTexture(plain, size, label->GetFontStyle());
                    co_await engine::NextFrame();
                    // The label may be gone or changed meanwhile; the next Update starts anew.
                    if (text.Get() != label) {
                        fitRoutine = {};
                        co_return;
                    }
                }
                font->GetCharacterInfo(c, info, size, label->GetFontStyle());
            }
            const auto advance = static_cast<float>(info.advance);
            if (c == U' ') {
                wordWidth = 0;
                // A break goes after the space, which stays on the upper line; removing the break
                // later restores the text exactly.
                wordStart = i + 1;
            } else {
                wordWidth += advance;
            }
            w += advance;
            // Line spacing 1 makes `spacing` 1.5, so at size 20 one line is 20 high and two are
            // 50.
            h = std::ceil((spacing * static_cast<float>(line) + 1) * static_cast<float>(size));
            if (r.width <= w) {
                ++line;
                h = std::ceil((spacing * static_cast<float>(line) + 1) * static_cast<float>(size));
                // Gives up on this size when another line is too high or the word alone fills the
                // width. `w` keeps its overflowing value, so the check after the loop rejects the
                // size too.
                if (r.height <= h || r.width <= wordWidth) break;
                characters.insert(characters.begin() + static_cast<std::ptrdiff_t>(wordStart), U'\n');
                // The insertion moved the text after it by one. In "ab cd", overflowing at d
                // (index 4), d moves to 5; skipping ahead keeps it from being measured twice.
                ++i;
                // The new line already holds the part of the word measured so far.
                w = wordWidth;
                wordWidth = 0;
            }
        }
        if (r.width >= wordWidth && r.width > w && r.height > h) break;
        size -= stepSize;
    }
    label->SetText(EncodeUtf8(characters));
    label->SetFontSize(size);
    lastText = label->GetText();
    lastSize = size;
    lastFont = font;
    // The rectangle measured at the start is kept, so a resize during the fit still counts as a
    // change.
    lastRect = r;
    fitRoutine = {};
}

REGISTER_COMPONENT(DiscreteBestFit, "Corvane.Utilities.UI.DiscreteBestFit") {
    type.Doc(
            "Fits its text into its rectangle: font sizes in steps from range.y down to range.x, lines "
            "broken at words.")
        .Field("text", &DiscreteBestFit::text)
        .Field("range", &DiscreteBestFit::range)
        .Field("step", &DiscreteBestFit::step);
}

}  // namespace Corvane::Utilities::UI
