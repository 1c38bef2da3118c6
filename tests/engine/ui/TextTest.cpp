/*
 * Checks text from the font upwards: glyph metrics, UTF-8 decoding, fonts loaded from content
 * files, rich text parsing, and the components that lay text out. Expected widths are mostly taken
 * from the font itself, through Advance or TextAdvance, instead of being fixed numbers. Tests that
 * need an installed font are skipped when it is absent, while decoding and rich text parsing run
 * without one. The component tests build on the lower layers, comparing a label's or mesh's width
 * with what the font reports for the same characters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "UiScene.h"
#include "engine/assets/ResourceStore.h"
#include "engine/ui/Font.h"
#include "engine/ui/RichText.h"
#include "engine/ui/RichTextLabel.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextMesh.h"
#include "support/EngineFixture.h"
#include "support/TempContent.h"

using engine::CharacterInfo;
using engine::Color;
using engine::Font;
using engine::FontStyle;
using engine::RichText;
using uitest::UiScene;

namespace {

Font* DefaultFontOrNull() {
    return Font::Default();
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in and must
// therefore leave the test body itself. It has to come before the first use of Font::Default(),
// which the tests dereference.
#define REQUIRE_DEFAULT_FONT() \
    if (DefaultFontOrNull() == nullptr) GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed"

// A missing glyph is recorded as a failure, but the test goes on with the advance of an info
// nobody filled in. The character is cast to a number so that the message shows its code point.
int Advance(const Font& font, char32_t c, int size = 0, FontStyle style = FontStyle::Normal) {
    CharacterInfo info;
    EXPECT_TRUE(font.GetCharacterInfo(c, info, size, style)) << static_cast<std::uint32_t>(c);
    return info.advance;
}

TEST(FontTest, GlyphMetricsFollowTheShapesSizeAndStyle) {
    REQUIRE_DEFAULT_FONT();
    const Font& font = *Font::Default();
    EXPECT_EQ(font.FamilyName(), "DejaVu Sans");
    EXPECT_GT(Advance(font, U'W'), Advance(font, U'i'));
    EXPECT_GT(Advance(font, U' '), 0);
    EXPECT_EQ(Advance(font, U'a', 0), Advance(font, U'a', Font::kDefaultSize))
        << "size 0 is the default size";
    // Advances are whole numbers, so doubling the rounded value at 32 can differ a little from the
    // one rounded at 64.
    EXPECT_NEAR(Advance(font, U'M', 64), 2 * Advance(font, U'M', 32), 2) << "advances scale with the size";
    EXPECT_GT(Advance(font, U'a', 32, FontStyle::Bold), Advance(font, U'a', 32)) << "bold glyphs are wider";

    CharacterInfo g;
    ASSERT_TRUE(font.GetCharacterInfo(U'g', g, 32));
    EXPECT_LT(g.minY, 0) << "a descender reaches below the baseline";
    EXPECT_GT(g.maxY, 0);
    EXPECT_GT(g.GlyphWidth(), 0);
    EXPECT_LE(g.maxX, g.advance + 2);
    CharacterInfo accented;
    EXPECT_TRUE(font.GetCharacterInfo(U'\u00E8', accented, 32)) << "è is in the font";

    // The 99 is a marker: it would be lost if a failed lookup cleared or filled the info.
    CharacterInfo none;
    none.advance = 99;
    EXPECT_FALSE(font.HasCharacter(U'\U0010FFFD'));
    EXPECT_FALSE(font.GetCharacterInfo(U'\U0010FFFD', none, 32));
    EXPECT_EQ(none.advance, 99) << "a missing glyph leaves the info untouched";
    // The four escaped bytes are U+10FFFD, the character found missing above, so only W and i add
    // to the width. The escape ends before the i because i is not a hexadecimal digit.
    EXPECT_EQ(font.TextAdvance("W\xF4\x8F\xBF\xBDi", 32), Advance(font, U'W', 32) + Advance(font, U'i', 32))
        << "characters the font lacks add nothing";
    EXPECT_GT(font.LineHeight(32), 32);
    EXPECT_GT(font.Ascent(32), 0);
}

TEST(FontTest, Utf8DecodingReplacesMalformedBytes) {
    // C3 A8 carries the bits 00011 and 101000, which make E8. Malformed input does not stop the
    // decoding: a lone lead byte gives one replacement character, and the overlong and surrogate
    // forms give one for each of their bytes.
    EXPECT_EQ(Font::DecodeUtf8("a\xC3\xA8z"), std::u32string(U"a\u00E8z"));
    EXPECT_EQ(Font::DecodeUtf8("\xC3"), std::u32string(U"\uFFFD"));
    EXPECT_EQ(Font::DecodeUtf8("\xC0\xAF"), std::u32string(U"\uFFFD\uFFFD"))
        << "overlong forms are malformed";
    EXPECT_EQ(Font::DecodeUtf8("\xED\xA0\x80"), std::u32string(U"\uFFFD\uFFFD\uFFFD"))
        << "surrogates are malformed";
}

class FontFileTest : public testsupport::EngineTest {
protected:
    // The content folder is a member, so it exists by the time this body hands its root to the
    // resources module. The store belongs to that module and is only borrowed here.
    FontFileTest() { store = &engine.AddModule<engine::ResourcesModule>(content.Root()).Store(); }
    testsupport::TempContent content;
    engine::ResourceStore* store = nullptr;
};

TEST_F(FontFileTest, ContentFontsLoadFromTheirFilesAndDrawStylesThemselves) {
    const std::filesystem::path system = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(system)) GTEST_SKIP() << "DejaVu Sans (fonts-dejavu-core) is not installed";
    std::ifstream in(system, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // The installed font is copied under another name, and Load asks for it without the extension.
    // The second file exists but holds no font, so a failed load gives null and one warning.
    content.Write("Fonts/Story.ttf", bytes.str());
    content.Write("Fonts/Broken.ttf", "not a font");
    const Font* font = store->Load<Font>("Fonts/Story");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->FamilyName(), "DejaVu Sans");
    EXPECT_GT(Advance(*font, U'a', 32, FontStyle::Bold), Advance(*font, U'a', 32))
        << "emboldened from the one face";
    EXPECT_EQ(Advance(*font, U'a', 32, FontStyle::Italic), Advance(*font, U'a', 32))
        << "slanting keeps the advance";
    EXPECT_EQ(store->Load<Font>("Fonts/Broken"), nullptr);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning, "The font at 'Fonts/Broken' could not be read"), 1);
}

TEST(RichTextTest, ColourAndStyleTagsBecomeRuns) {
    const Color base(1, 1, 1, 0.5f);
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, Color>> runs;
        const char* plain;
    };
    // A six-digit colour takes its alpha from the base, so red comes out at 0.5, and closing an
    // inner colour brings back the outer one. Tags that are unknown or have bad digits stay as
    // text. The <alpha=#80> case scales the base alpha to 0.5 * 128 / 255, about 0.25, and runs to
    // the end without a closing tag. Runs split at style changes too, which is why "and" stands
    // alone in the base colour.
    const std::vector<Case> cases = {
        {"plain", {{"plain", base}}, "plain"},
        {"<color=#FF0000>red</color> rest", {{"red", Color(1, 0, 0, 0.5f)}, {" rest", base}}, "red rest"},
        {"a<color=#00000000>hidden</color>", {{"a", base}, {"hidden", Color(0, 0, 0, 0)}}, "ahidden"},
        {"<color=blue>b<color=#0F0>g</color>b</color>",
         {{"b", Color(0, 0, 1, 0.5f)}, {"g", Color(0, 1, 0, 0.5f)}, {"b", Color(0, 0, 1, 0.5f)}},
         "bgb"},
        {"<color=#GG0000>x</color>", {{"<color=#GG0000>x", base}}, "<color=#GG0000>x"},
        {"1 < 2 <b>and</b> <foo>", {{"1 < 2 ", base}, {"and", base}, {" <foo>", base}}, "1 < 2 and <foo>"},
        {"<alpha=#80>half", {{"half", Color(1, 1, 1, 0.5f * 128.0f / 255.0f)}}, "half"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<engine::RichTextRun> runs = RichText::Parse(c.text, base);
        // An assertion and not an expectation, since the loop below indexes both lists by the
        // parsed count.
        ASSERT_EQ(runs.size(), c.runs.size());
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, c.runs[i].first);
            EXPECT_EQ(runs[i].color, c.runs[i].second);
        }
        EXPECT_EQ(RichText::StripTags(c.text), c.plain);
    }
    // Styles nest: x is bold, y is bold and italic, and z has dropped both and carries only the
    // size.
    const auto styled = RichText::Parse("<b>x<i>y</i></b><size=40>z</size>", base);
    ASSERT_EQ(styled.size(), 3u);
    EXPECT_TRUE(styled[0].bold && !styled[0].italic);
    EXPECT_TRUE(styled[1].bold && styled[1].italic);
    EXPECT_EQ(styled[2].size, 40);
}

class UiTextTest : public testsupport::EngineTest {
protected:
    UiTextTest() : ui(engine) {}
    UiScene ui;
};

TEST_F(UiTextTest, TextsWrapFitAndTruncateInTheirRectangle) {
    REQUIRE_DEFAULT_FONT();
    const Font& font = *Font::Default();
    auto& text = UiScene::Add<engine::Text>("Label", *ui.canvasObject, {0, 0}, {200, 50});
    text.SetText("<color=red>the quick brown fox jumps over the lazy dog</color>");
    text.SetFontSize(20);
    EXPECT_EQ(text.VisibleText(), "the quick brown fox jumps over the lazy dog");
    const engine::TextLayoutResult layout = text.Layout();
    ASSERT_GT(layout.lines.size(), 1u);
    for (const auto& line : layout.lines)
        EXPECT_LE(line.width, 200);
    // The preferred width is that of the whole text on a single line with the tags left out, so it
    // ignores the 200 at which the lines wrap.
    EXPECT_FLOAT_EQ(text.PreferredWidth(), static_cast<float>(font.TextAdvance(text.VisibleText(), 20)));
    EXPECT_LT(text.VisibleLineCount(), static_cast<int>(layout.lines.size()))
        << "lines past the height are cut off";
    text.SetVerticalOverflow(engine::VerticalWrapMode::Overflow);
    EXPECT_EQ(text.VisibleLineCount(), static_cast<int>(layout.lines.size()));

    text.SetVerticalOverflow(engine::VerticalWrapMode::Truncate);
    text.SetResizeTextForBestFit(true);
    text.SetResizeTextMinSize(6);
    text.SetResizeTextMaxSize(40);
    // At size 20 some lines were cut off, so the best fit must be smaller, and it may not go below
    // the minimum of 6.
    const int fitted = text.ResolvedFontSize();
    EXPECT_LT(fitted, 20);
    EXPECT_GE(fitted, 6);
    EXPECT_LE(text.Layout().height, 50);
    // The fixed size counts again once best fit is off. If one step up overflows the height of 50,
    // the fitted size was the largest that fits and not just one that does.
    text.SetFontSize(fitted + 1);
    text.SetResizeTextForBestFit(false);
    EXPECT_GT(text.Layout().height, 50) << "one size larger no longer fits";
}

TEST_F(UiTextTest, TextMeshesAndRichLabelsMeasureWithTheFontsMetrics) {
    REQUIRE_DEFAULT_FONT();
    const Font& font = *Font::Default();
    auto& mesh = engine::SceneObject::Create("Sign").AddComponent<engine::TextMesh>();
    mesh.SetText("Bear");
    // No font was set on the mesh, so it falls back to the default one, and its width is measured
    // at the default size.
    EXPECT_EQ(mesh.GetFont(), &font);
    EXPECT_FLOAT_EQ(mesh.Layout().width, static_cast<float>(font.TextAdvance("Bear", Font::kDefaultSize)));
    mesh.SetFontStyle(FontStyle::Bold);
    EXPECT_FLOAT_EQ(mesh.Layout().width, static_cast<float>(font.TextAdvance("Bear", 0, FontStyle::Bold)));

    auto& label = UiScene::Add<engine::RichTextLabel>("Label", *ui.canvasObject, {0, 0}, {400, 100});
    label.SetColor(Color::Green);
    label.SetText("VR <color=#FF0000>on</color>");
    EXPECT_EQ(label.PlainText(), "VR on");
    ASSERT_EQ(label.Runs().size(), 2u);
    EXPECT_EQ(label.Runs()[0].color, Color::Green);
    // The label was given no size, so 36 is its own default here. The width covers the plain text
    // across both runs, without the tag.
    EXPECT_FLOAT_EQ(label.PreferredWidth(), static_cast<float>(font.TextAdvance("VR on", 36)));
}

}  // namespace
