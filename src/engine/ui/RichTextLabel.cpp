/*
 * Measures the label for layout. Markup is stripped and the remaining UTF-8 decoded before
 * anything is measured, so one font, size and style, the label's own, apply to the whole text.
 * With no font at all, the layout is empty and the preferred width 0.
 */
#include "engine/ui/RichTextLabel.h"

#include <cmath>
#include <limits>

namespace engine {

engine::Font* RichTextLabel::GetFont() const {
    return font_ ? font_.Get() : engine::Font::Default();
}

TextLayoutResult RichTextLabel::Layout() const {
    const engine::Font* font = GetFont();
    if (font == nullptr) return {};
    // An infinite width stands for no wrapping, so one layout call serves both modes.
    const float width =
        enableWordWrapping_ ? GetPixelAdjustedRect().width : std::numeric_limits<float>::infinity();
    // The size is rounded to a whole number, halves away from zero: 36.5 is laid out at 37.
    return LayoutText(*font, engine::Font::DecodeUtf8(PlainText()), static_cast<int>(std::lround(fontSize_)),
                      fontStyle_, 1.0f, width);
}

float RichTextLabel::PreferredWidth() const {
    const engine::Font* font = GetFont();
    if (font == nullptr) return 0;
    return LayoutText(*font, engine::Font::DecodeUtf8(PlainText()), static_cast<int>(std::lround(fontSize_)),
                      fontStyle_, 1.0f)
        .width;
}

REGISTER_COMPONENT(RichTextLabel, "RichTextLabel") {
    type.Doc("A UI label that always reads rich-text markup (colour, bold, italic, size and alpha tags; see RichText.h): the text is kept as written and shown as runs of colour and style.");
    type.Base<Graphic>()
        .Field("text", &RichTextLabel::text_)
        .Field("font", &RichTextLabel::font_)
        .Field("fontSize", &RichTextLabel::fontSize_)
        .Field("fontStyle", &RichTextLabel::fontStyle_)
        .Field("alignment", &RichTextLabel::alignment_)
        .Field("enableWordWrapping", &RichTextLabel::enableWordWrapping_);
}

}  // namespace engine
