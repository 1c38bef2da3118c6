#pragma once
// A font and its glyph metrics, read with FreeType. Content fonts are ".ttf" or ".otf" files
// referred to by path; texts without a font use Font::Default(), DejaVu Sans as installed by the
// system (fonts-dejavu-core), with its bold, oblique and bold-oblique faces for the styles.
// Content fonts draw bold and italic by emboldening and slanting their one face.
//
// Metrics are in whole pixels at a pixel size; size 0 means the font's default size, 16. Every
// glyph the font has is available at once; RequestCharactersInTexture only warms the cache.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Asset.h"

namespace engine {

enum class FontStyle : std::uint8_t { Normal, Bold, Italic, BoldAndItalic };

// The metrics of one glyph at one size and style, in pixels; y grows upwards from the baseline.
struct CharacterInfo {
    char32_t index = 0;  // the character
    int size = 0;
    FontStyle style = FontStyle::Normal;
    int advance = 0;  // how far the pen moves after drawing it
    int minX = 0;     // the glyph's box relative to the pen position on the baseline
    int maxX = 0;
    int minY = 0;
    int maxY = 0;

    int GlyphWidth() const { return maxX - minX; }
    int GlyphHeight() const { return maxY - minY; }
    int Bearing() const { return minX; }
};

// A glyph's coverage as FreeType draws it: one byte per pixel, top row first. `left` and `top`
// place the image's top-left corner relative to the pen on the baseline (y up).
struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    std::vector<std::uint8_t> pixels;
};

class Font final : public Asset {
public:
    static constexpr int kDefaultSize = 16;

    ~Font() override;

    // DejaVu Sans from the system's font folder; null (with an error naming the package to
    // install) when it is not there. It lives for the whole process.
    static Font* Default();
    // A font from the bytes of a TrueType or OpenType file; null with `error` when FreeType
    // cannot read them.
    static std::unique_ptr<Font> FromMemory(std::vector<std::uint8_t> bytes, std::string& error);

    // The family name the file declares ("DejaVu Sans").
    const std::string& FamilyName() const { return familyName_; }
    // Whether the font has a glyph for the character.
    bool HasCharacter(char32_t character) const;
    // The metrics of a character; false (info untouched) when the font has no glyph for it.
    bool GetCharacterInfo(char32_t character, CharacterInfo& info, int size = 0,
                          FontStyle style = FontStyle::Normal) const;
    // Prepares the metrics of every character of a UTF-8 text.
    void RequestCharactersInTexture(std::string_view text, int size = 0,
                                    FontStyle style = FontStyle::Normal) const;
    // Draws a character's coverage at a size and style; false when the font has no glyph for it.
    bool RenderGlyph(char32_t character, int size, FontStyle style, GlyphBitmap& out) const;
    // The sum of the advances of a UTF-8 text's characters (characters without a glyph add nothing).
    int TextAdvance(std::string_view text, int size = 0, FontStyle style = FontStyle::Normal) const;
    // The distance between two baselines at a size.
    int LineHeight(int size = 0) const;
    // The height above the baseline of the tallest glyphs at a size.
    int Ascent(int size = 0) const;
    // Text reading: UTF-8 to characters; malformed bytes become U+FFFD.
    static std::u32string DecodeUtf8(std::string_view text);

private:
    struct Faces;
    Font();
    const CharacterInfo* Lookup(char32_t character, int size, FontStyle style) const;

    std::unique_ptr<Faces> faces_;
    std::string familyName_;
    mutable std::unordered_map<std::uint64_t, CharacterInfo> cache_;
    mutable std::unordered_map<std::uint64_t, bool> missing_;
};

}  // namespace engine
