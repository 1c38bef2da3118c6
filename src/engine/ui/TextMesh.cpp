/*
 * Measures text for the 3D world and asks the font for its characters ahead of use. The request is
 * made both when the text is set and on Awake, and the lines are worked out afresh on each Layout
 * call.
 */
#include "engine/ui/TextMesh.h"

#include "engine/ui/RichText.h"

namespace engine {

engine::Font* TextMesh::GetFont() const {
    return font_ ? font_.Get() : engine::Font::Default();
}

// The request uses the font, size and style of this moment; the setters for those make no request
// of their own, so set them before the text.
void TextMesh::SetText(std::string text) {
    text_ = std::move(text);
    // A drawing backend builds the glyphs for new text now; headless, this fills the metrics cache.
    if (const engine::Font* font = GetFont()) font->RequestCharactersInTexture(text_, fontSize_, fontStyle_);
}

// No width is passed, so lines break only at '\n'. A fontSize_ of 0 goes through as it is, and
// LayoutText replaces it with the font's default.
TextLayoutResult TextMesh::Layout() const {
    const engine::Font* font = GetFont();
    if (font == nullptr) return {};
    const std::string shown = richText_ ? engine::RichText::StripTags(text_) : text_;
    return LayoutText(*font, engine::Font::DecodeUtf8(shown), fontSize_, fontStyle_, lineSpacing_);
}

// Covers text that was put into the field without a call to SetText.
void TextMesh::Awake() {
    if (const engine::Font* font = GetFont()) font->RequestCharactersInTexture(text_, fontSize_, fontStyle_);
}

REGISTER_ENUM(TextAlignment, "TextAlignment") {
    type.Value("Left", TextAlignment::Left)
        .Value("Center", TextAlignment::Center)
        .Value("Right", TextAlignment::Right);
}

REGISTER_COMPONENT(TextMesh, "TextMesh") {
    type.Doc("Text placed in the 3D world.");
    type.Field("text", &TextMesh::text_)
        .Field("font", &TextMesh::font_)
        .Field("fontSize", &TextMesh::fontSize_)
        .Field("fontStyle", &TextMesh::fontStyle_)
        .Field("characterSize", &TextMesh::characterSize_)
        .Field("lineSpacing", &TextMesh::lineSpacing_)
        .Field("anchor", &TextMesh::anchor_)
        .Field("alignment", &TextMesh::alignment_)
        .Field("tabSize", &TextMesh::tabSize_)
        .Field("richText", &TextMesh::richText_)
        .Field("color", &TextMesh::color_)
        .Field("offsetZ", &TextMesh::offsetZ_);
}

}  // namespace engine
