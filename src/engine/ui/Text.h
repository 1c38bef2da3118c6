#pragma once
// A plain UI text: UTF-8 text in a font, size and style, laid out in its rectangle.
//
// Overflow: horizontally the text wraps at the rectangle's width or runs past it; vertically
// lines beyond the rectangle's height are cut off (Truncate) or shown (Overflow). With best
// fit the size used is the largest in resizeTextMinSize..resizeTextMaxSize at which the text
// fits the rectangle. With supportRichText, markup (see RichText.h) is read and not shown.

#include <string>

#include "engine/core/Ref.h"
#include "engine/reflection/Registration.h"
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RichText.h"
#include "engine/ui/TextLayout.h"

namespace engine {

class Text : public Graphic {
    REFLECTED_TYPE(Text);

public:
    const std::string& GetText() const { return text_; }
    void SetText(std::string text) { text_ = std::move(text); }
    // The font set, or the default font when none is.
    engine::Font* GetFont() const;
    void SetFont(engine::Font* font) { font_ = font; }
    int FontSize() const { return fontSize_; }
    void SetFontSize(int size) { fontSize_ = size; }
    FontStyle GetFontStyle() const { return fontStyle_; }
    void SetFontStyle(FontStyle style) { fontStyle_ = style; }
    float LineSpacing() const { return lineSpacing_; }
    void SetLineSpacing(float spacing) { lineSpacing_ = spacing; }
    bool SupportRichText() const { return supportRichText_; }
    void SetSupportRichText(bool support) { supportRichText_ = support; }
    TextAnchor Alignment() const { return alignment_; }
    void SetAlignment(TextAnchor alignment) { alignment_ = alignment; }
    HorizontalWrapMode HorizontalOverflow() const { return horizontalOverflow_; }
    void SetHorizontalOverflow(HorizontalWrapMode mode) { horizontalOverflow_ = mode; }
    VerticalWrapMode VerticalOverflow() const { return verticalOverflow_; }
    void SetVerticalOverflow(VerticalWrapMode mode) { verticalOverflow_ = mode; }
    bool ResizeTextForBestFit() const { return resizeTextForBestFit_; }
    void SetResizeTextForBestFit(bool bestFit) { resizeTextForBestFit_ = bestFit; }
    int ResizeTextMinSize() const { return resizeTextMinSize_; }
    void SetResizeTextMinSize(int size) { resizeTextMinSize_ = size; }
    int ResizeTextMaxSize() const { return resizeTextMaxSize_; }
    void SetResizeTextMaxSize(int size) { resizeTextMaxSize_ = size; }

    // The text as shown: markup removed when rich text is on.
    std::string VisibleText() const;
    // The runs of colour and style the text is drawn in.
    std::vector<RichTextRun> Runs() const;
    // The size the text is drawn at: the best-fit size, or fontSize.
    int ResolvedFontSize() const;
    // The lines as drawn in the rectangle (wrapping and best fit applied, nothing cut off).
    TextLayoutResult Layout() const;
    // How many of the laid-out lines show (all of them unless truncated by the height).
    int VisibleLineCount() const;
    // The width of the widest line without wrapping, and the height when wrapped in the
    // rectangle's width, at fontSize.
    float PreferredWidth() const;
    float PreferredHeight() const;

private:
    std::string text_;
    Ref<engine::Font> font_;
    int fontSize_ = 14;
    FontStyle fontStyle_ = FontStyle::Normal;
    float lineSpacing_ = 1.0f;
    bool supportRichText_ = true;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow_ = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow_ = VerticalWrapMode::Truncate;
    bool resizeTextForBestFit_ = false;
    int resizeTextMinSize_ = 10;
    int resizeTextMaxSize_ = 40;
};

}  // namespace engine
