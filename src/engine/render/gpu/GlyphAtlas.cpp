/*
 * Packs glyph images left to right in rows and remembers where each one went. Get looks a glyph up
 * by font, character, size and style, and renders and copies it on a miss; TakeChanged tells the
 * renderer when the image needs uploading.
 */
#include "engine/render/gpu/GlyphAtlas.h"

#include <functional>

namespace engine {

std::size_t GlyphAtlas::KeyHash::operator()(const Key& k) const {
    std::size_t h = std::hash<const void*>()(k.font);
    h ^= (static_cast<std::size_t>(k.character) << 1) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= (static_cast<std::size_t>(k.size) << 3 | static_cast<std::size_t>(k.style)) + 0x9e3779b97f4a7c15ull +
         (h << 6) + (h >> 2);
    return h;
}

GlyphAtlas::GlyphAtlas() : pixels_(static_cast<std::size_t>(kSize) * kSize, 0) {}

void GlyphAtlas::Clear() {
    glyphs_.clear();
    std::fill(pixels_.begin(), pixels_.end(), std::uint8_t{0});
    penX_ = 1;
    penY_ = 1;
    rowHeight_ = 0;
    changed_ = true;
    full_ = false;
}

bool GlyphAtlas::TakeChanged() {
    const bool changed = changed_;
    changed_ = false;
    if (full_) Clear();  // the frame that filled it has drawn what fitted; start over for the next
    return changed;
}

const GlyphAtlas::Glyph* GlyphAtlas::Get(const Font& font, char32_t character, int size, FontStyle style) {
    const Key key{&font, character, size, style};
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return &it->second;
    if (full_) return nullptr;
    if (!font.RenderGlyph(character, size, style, scratch_)) return nullptr;
    const int w = scratch_.width;
    const int h = scratch_.height;
    // The 2 leaves a pixel of margin on both sides. A glyph too large for an empty image is
    // refused without setting full_, so it does not cause the others to be cleared.
    if (w + 2 > kSize || h + 2 > kSize) return nullptr;
    // Glyphs are one pixel apart. With a pen at 1000, a 30 pixel wide glyph needs 1031 of 1024 and
    // starts a new row above the tallest glyph of this one.
    if (penX_ + w + 1 > kSize) {
        penX_ = 1;
        penY_ += rowHeight_ + 1;
        rowHeight_ = 0;
    }
    if (penY_ + h + 1 > kSize) {
        full_ = true;
        return nullptr;
    }
    // FreeType gives the top row first; the image keeps the bottom row first, like textures.
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* src = scratch_.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        const int row = penY_ + (h - 1 - y);
        std::copy(src, src + w, pixels_.begin() + static_cast<std::ptrdiff_t>(row) * kSize + penX_);
    }
    Glyph g;
    const float scale = 1.0f / static_cast<float>(kSize);
    g.u0 = static_cast<float>(penX_) * scale;
    g.v0 = static_cast<float>(penY_) * scale;
    g.u1 = static_cast<float>(penX_ + w) * scale;
    g.v1 = static_cast<float>(penY_ + h) * scale;
    g.width = w;
    g.height = h;
    g.left = scratch_.left;
    g.top = scratch_.top;
    penX_ += w + 1;
    rowHeight_ = std::max(rowHeight_, h);
    changed_ = true;
    // Map elements do not move when others are added, so the pointer holds until Clear.
    return &glyphs_.emplace(key, g).first->second;
}

}  // namespace engine
