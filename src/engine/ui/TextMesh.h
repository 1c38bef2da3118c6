#pragma once
// Text placed in the 3D world. Glyphs are laid out at `fontSize` pixels (0: the font's default
// size) and scaled by `characterSize`; the font's glyph metrics (Font::GetCharacterInfo) give
// each character's advance for the mesh's font, size and style.

#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/reflection/Registration.h"
#include "engine/ui/Font.h"
#include "engine/ui/TextLayout.h"

namespace engine {

enum class TextAlignment : std::uint8_t { Left, Center, Right };

class TextMesh final : public Component {
    REFLECTED_TYPE(TextMesh);

public:
    const std::string& GetText() const { return text_; }
    void SetText(std::string text);
    // The font set, or the default font.
    engine::Font* GetFont() const;
    void SetFont(engine::Font* font) { font_ = font; }
    // Pixel size of the glyphs; 0 means the font's default size.
    int FontSize() const { return fontSize_; }
    void SetFontSize(int size) { fontSize_ = size; }
    FontStyle GetFontStyle() const { return fontStyle_; }
    void SetFontStyle(FontStyle style) { fontStyle_ = style; }
    float CharacterSize() const { return characterSize_; }
    void SetCharacterSize(float size) { characterSize_ = size; }
    float LineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float spacing) { lineSpacing_ = spacing; }
    TextAnchor Anchor() const { return anchor_; }
    void SetAnchor(TextAnchor anchor) { anchor_ = anchor; }
    TextAlignment Alignment() const { return alignment_; }
    void SetAlignment(TextAlignment alignment) { alignment_ = alignment; }
    int TabSize() const { return tabSize_; }
    void SetTabSize(int size) { tabSize_ = size; }
    bool RichText() const { return richText_; }
    void SetRichText(bool rich) { richText_ = rich; }
    engine::Color Color() const { return color_; }
    void SetColor(engine::Color color) { color_ = color; }
    float OffsetZ() const { return offsetZ_; }
    void SetOffsetZ(float offset) { offsetZ_ = offset; }

    // The lines of the text at its font size, in pixels (multiply by characterSize / 10 for units).
    TextLayoutResult Layout() const;

    void Awake() override;

private:
    std::string text_;
    Ref<engine::Font> font_;
    int fontSize_ = 0;
    FontStyle fontStyle_ = FontStyle::Normal;
    float characterSize_ = 1.0f;
    float lineSpacing_ = 1.0f;
    TextAnchor anchor_ = TextAnchor::UpperLeft;
    TextAlignment alignment_ = TextAlignment::Left;
    int tabSize_ = 4;
    bool richText_ = true;
    engine::Color color_ = engine::Color::White;
    float offsetZ_ = 0.0f;
};

}  // namespace engine
