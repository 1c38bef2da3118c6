#pragma once
// Glyphs drawn by FreeType, packed in rows into one coverage image (one byte per pixel) that the
// renderer keeps as a texture. A glyph is drawn the first time a text needs it; when the image
// is full it starts over empty, and texts ask again the next frame.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/ui/Font.h"

namespace engine {

class GlyphAtlas {
public:
    static constexpr int kSize = 1024;

    struct Glyph {
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // texture coordinates, v0 at the glyph's bottom
        int width = 0;
        int height = 0;
        int left = 0;  // the image's corner from the pen on the baseline
        int top = 0;
    };

    GlyphAtlas();
    // The glyph of a character at a pixel size and style, drawn into the image when new; null
    // when the font has none or the image is full (it is cleared for the next frame then).
    const Glyph* Get(const Font& font, char32_t character, int size, FontStyle style);
    // The coverage image, bottom row first (as textures are).
    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
    // Whether the image changed since the last call.
    bool TakeChanged();
    // Empties the image (glyphs are drawn again as texts ask for them).
    void Clear();
    int GlyphCount() const { return static_cast<int>(glyphs_.size()); }

private:
    struct Key {
        const Font* font;
        char32_t character;
        int size;
        FontStyle style;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };

    std::unordered_map<Key, Glyph, KeyHash> glyphs_;
    std::vector<std::uint8_t> pixels_;
    GlyphBitmap scratch_;
    int penX_ = 1;
    int penY_ = 1;
    int rowHeight_ = 0;
    bool changed_ = true;
    bool full_ = false;
};

}  // namespace engine
