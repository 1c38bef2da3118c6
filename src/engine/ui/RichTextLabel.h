#pragma once
// A UI label that always reads rich-text markup (colour, bold, italic, size and alpha tags; see
// RichText.h): the text is kept as written and shown as runs of colour and style.

#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/reflection/Registration.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RichText.h"
#include "engine/ui/TextLayout.h"

namespace engine {

class RichTextLabel final : public Graphic {
    REFLECTED_TYPE(RichTextLabel);

public:
    // The text with its markup.
    const std::string& GetText() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    // The text as shown, without markup.
    std::string PlainText() const { return RichText::StripTags(text_); }
    // The runs of colour and style, in order; the label's colour is the colour of unmarked text.
    std::vector<RichTextRun> Runs() const { return RichText::Parse(text_, this->Color()); }

    // The font set, or the default font.
    engine::Font* GetFont() const;
    void SetFont(engine::Font* font) { font_ = font; }
    float FontSize() const { return fontSize_; }
    void SetFontSize(float size) { fontSize_ = size; }
    FontStyle GetFontStyle() const { return fontStyle_; }
    void SetFontStyle(FontStyle style) { fontStyle_ = style; }
    TextAnchor Alignment() const { return alignment_; }
    void SetAlignment(TextAnchor alignment) { alignment_ = alignment; }
    bool EnableWordWrapping() const { return enableWordWrapping_; }
    void SetEnableWordWrapping(bool wrap) { enableWordWrapping_ = wrap; }

    // The lines of the plain text in the rectangle.
    TextLayoutResult Layout() const;
    // The width of the plain text on one line.
    float PreferredWidth() const;

private:
    std::string text_;
    Ref<engine::Font> font_;
    float fontSize_ = 36.0f;
    FontStyle fontStyle_ = FontStyle::Normal;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    bool enableWordWrapping_ = true;
};

}  // namespace engine
