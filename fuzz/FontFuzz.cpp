// Feeds arbitrary bytes to the font reader as a TrueType or OpenType file, the way a
// content font loads. A refused font says why; an accepted one answers glyph questions for
// any character at any size and style, and lays text out, without crashing or hanging.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Font.h"
#include "engine/ui/TextLayout.h"
#include "support/FuzzSupport.h"

namespace {

// Ordinary letters, marks, the replacement character, a character outside the basic plane,
// controls and the ends of the code space.
constexpr char32_t kCharacters[] = {U'A',      U'g',      U' ',          U'\t', U'\n',  U'\u00e9', U'\u0301',
                                    U'\u20ac', U'\ufffd', U'\U0001F43B', 0,     0xFFFF, 0x10FFFF,  0x110000};
constexpr int kSizes[] = {0, 1, 16, 200};
constexpr engine::FontStyle kStyles[] = {engine::FontStyle::Normal, engine::FontStyle::Bold,
                                         engine::FontStyle::Italic, engine::FontStyle::BoldAndItalic};
constexpr const char* kText = "Once upon a time, the bear\nwoke up. \xc3\xa9\xe2\x82\xac \xff";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::QuietLog();

    std::string error;
    std::unique_ptr<engine::Font> font =
        engine::Font::FromMemory(std::vector<std::uint8_t>(data, data + size), error);
    if (font == nullptr) {
        fuzzsupport::ExpectReason(error, "a refused font must say why");
        return 0;
    }
    (void)font->FamilyName();
    for (const engine::FontStyle style : kStyles) {
        for (const int pixels : kSizes) {
            for (const char32_t c : kCharacters) {
                engine::CharacterInfo info;
                // A glyph whose outline is damaged has no metrics, so only one direction holds.
                if (font->GetCharacterInfo(c, info, pixels, style) && !font->HasCharacter(c)) {
                    std::fprintf(stderr,
                                 "GetCharacterInfo gives metrics for U+%X, which HasCharacter denies\n",
                                 static_cast<unsigned>(c));
                    std::abort();
                }
            }
            (void)font->LineHeight(pixels);
            (void)font->Ascent(pixels);
            (void)font->TextAdvance(kText, pixels, style);
        }
    }
    font->RequestCharactersInTexture(kText);
    const std::u32string characters = engine::Font::DecodeUtf8(kText);
    (void)engine::LayoutText(*font, characters, 0, engine::FontStyle::Normal, 1.0f);
    (void)engine::LayoutText(*font, characters, 24, engine::FontStyle::Bold, 1.5f, 40.0f);
    (void)engine::LayoutText(*font, characters, 16, engine::FontStyle::Italic, 1.0f, 0.0f);
    return 0;
}
