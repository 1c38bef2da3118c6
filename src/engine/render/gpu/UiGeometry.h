#pragma once
// The triangles the renderer draws for UI graphics and texts, worked out on the CPU: images
// (simple, sliced, tiled, filled), glyph quads of laid-out text. Positions are in world space
// (the graphic's own space mapped by `toWorld`), colours linear.

#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/render/Rect.h"
#include "engine/render/gpu/GlyphAtlas.h"
#include "engine/ui/Image.h"
#include "engine/ui/TextLayout.h"

namespace engine {

struct QuadVertex {
    float x, y, z;
    float u, v;
    float r, g, b, a;
};

// How one character of a text is drawn.
struct CharacterStyle {
    Color color;
    FontStyle style = FontStyle::Normal;
    int size = 0;  // 0: the text's size
};

// A laid-out text to turn into glyph quads.
struct TextBlock {
    const Font* font = nullptr;
    const std::u32string* characters = nullptr;
    const std::vector<CharacterStyle>* styles = nullptr;  // one per character, or null for `color`
    const TextLayoutResult* layout = nullptr;
    int lineCount = 0;  // lines shown, from the first
    Rect rect;          // in the graphic's own space
    TextAnchor alignment = TextAnchor::UpperLeft;
    float lineSpacing = 1.0f;
    FontStyle style = FontStyle::Normal;
    Color color = Color::White;
    // Glyphs are drawn at size × rasterScale pixels and shrunk back, so texts on scaled
    // canvases stay sharp.
    float rasterScale = 1.0f;
    // Units per pixel of the layout (1 on canvases; text meshes use their character size).
    float unitsPerPixel = 1.0f;
};

// Appends the triangles of an image filling `rect` (its own space) in `color`.
void AppendImageTriangles(const Image& image, const Rect& rect, const Matrix4x4& toWorld, Color color,
                          std::vector<QuadVertex>& out);
// Appends one rectangle with texture coordinates u0..u1, v0..v1.
void AppendRectangle(const Rect& rect, float u0, float v0, float u1, float v1, const Matrix4x4& toWorld, Color color,
                     std::vector<QuadVertex>& out);
// Appends a glyph quad per visible character of a laid-out text; false when the atlas was
// full (some glyphs are missing this frame).
bool AppendTextTriangles(GlyphAtlas& atlas, const TextBlock& text, const Matrix4x4& toWorld,
                         std::vector<QuadVertex>& out);

}  // namespace engine
