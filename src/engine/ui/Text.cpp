/*
 * Turns the component's settings into measured lines: the markup is stripped, the UTF-8 decoded, a
 * font size settled, and LayoutText breaks the result into lines. No result is kept, so each query
 * decodes and measures again and sees the fields as they are at that moment. Layout and
 * VisibleLineCount use the size from ResolvedFontSize, while the preferred sizes use fontSize_ and
 * so ignore best fit.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <limits>

namespace engine {

namespace {

// An infinite width makes LayoutText's overflow test fail for each character, which leaves '\n' as
// the only break.
float WrapWidth(HorizontalWrapMode mode, const Rect& rect) {
    return mode == HorizontalWrapMode::Wrap ? rect.width : std::numeric_limits<float>::infinity();
}

}  // namespace

engine::Font* Text::GetFont() const {
    return font_ ? font_.Get() : engine::Font::Default();
}

std::string Text::VisibleText() const {
    return supportRichText_ ? RichText::StripTags(text_) : text_;
}

// With rich text off, the whole text is one run in the component's colour and any tags stay in it
// as plain characters.
std::vector<RichTextRun> Text::Runs() const {
    if (supportRichText_) return RichText::Parse(text_, this->Color());
    RichTextRun run;
    run.text = text_;
    run.color = this->Color();
    return {run};
}

// Tries sizes from the largest down and stops at the first that fits. Each try is a full layout,
// so a wide range on a long text is costly.
int Text::ResolvedFontSize() const {
    if (!resizeTextForBestFit_) return fontSize_;
    const engine::Font* font = GetFont();
    if (font == nullptr) return fontSize_;
    const Rect rect = GetPixelAdjustedRect();
    const std::u32string characters = engine::Font::DecodeUtf8(VisibleText());
    // Keeps the range usable when the limits are swapped or below 1: a minimum of 40 with a
    // maximum of 10 gives lo = hi = 10.
    const int lo = std::max(1, std::min(resizeTextMinSize_, resizeTextMaxSize_));
    const int hi = std::max(lo, resizeTextMaxSize_);
    for (int size = hi; size > lo; --size) {
        const TextLayoutResult layout = LayoutText(*font, characters, size, fontStyle_, lineSpacing_,
                                                   WrapWidth(horizontalOverflow_, rect));
        const bool fitsHeight =
            verticalOverflow_ == VerticalWrapMode::Overflow || layout.height <= rect.height;
        // Wrapping alone does not ensure this, as a character wider than the rectangle still gets
        // a line to itself.
        const bool fitsWidth =
            horizontalOverflow_ == HorizontalWrapMode::Overflow || layout.width <= rect.width;
        if (fitsHeight && fitsWidth) return size;
    }
    // The smallest size is returned unmeasured, so the text may still not fit at it.
    return lo;
}

TextLayoutResult Text::Layout() const {
    const engine::Font* font = GetFont();
    if (font == nullptr) return {};
    return LayoutText(*font, engine::Font::DecodeUtf8(VisibleText()), ResolvedFontSize(), fontStyle_,
                      lineSpacing_, WrapWidth(horizontalOverflow_, GetPixelAdjustedRect()));
}

int Text::VisibleLineCount() const {
    const TextLayoutResult layout = Layout();
    const auto lines = static_cast<int>(layout.lines.size());
    if (verticalOverflow_ == VerticalWrapMode::Overflow || layout.lineHeight <= 0) return lines;
    const float height = GetPixelAdjustedRect().height;
    if (height < layout.lineHeight) return 0;
    const float step = layout.lineHeight * lineSpacing_;
    // The first line needs a full line height and each further one a step. Height 50, line height
    // 20 and spacing 1 give (50 - 20) / 20 = 1.5, cut to 1, so two lines show. A step of zero or
    // less would break the division, so all lines count.
    const int more = step > 0 ? static_cast<int>((height - layout.lineHeight) / step) : lines;
    return std::min(lines, 1 + more);
}

float Text::PreferredWidth() const {
    const engine::Font* font = GetFont();
    if (font == nullptr) return 0;
    return LayoutText(*font, engine::Font::DecodeUtf8(VisibleText()), fontSize_, fontStyle_, lineSpacing_)
        .width;
}

// When wrapping, the answer depends on the rectangle's present width, so the width has to be
// settled before the height is asked for.
float Text::PreferredHeight() const {
    const engine::Font* font = GetFont();
    if (font == nullptr) return 0;
    return LayoutText(*font, engine::Font::DecodeUtf8(VisibleText()), fontSize_, fontStyle_, lineSpacing_,
                      WrapWidth(horizontalOverflow_, GetPixelAdjustedRect()))
        .height;
}

REGISTER_COMPONENT(Text, "Text") {
    type.Doc("A plain UI text: UTF-8 text in a font, size and style, laid out in its rectangle.");
    type.Base<Graphic>()
        .Field("text", &Text::text_)
        .Field("font", &Text::font_)
        .Field("fontSize", &Text::fontSize_)
        .Field("fontStyle", &Text::fontStyle_)
        .Field("lineSpacing", &Text::lineSpacing_)
        .Field("supportRichText", &Text::supportRichText_)
        .Field("alignment", &Text::alignment_)
        .Field("horizontalOverflow", &Text::horizontalOverflow_)
        .Field("verticalOverflow", &Text::verticalOverflow_)
        .Field("resizeTextForBestFit", &Text::resizeTextForBestFit_)
        .Field("resizeTextMinSize", &Text::resizeTextMinSize_)
        .Field("resizeTextMaxSize", &Text::resizeTextMaxSize_);
}

}  // namespace engine
