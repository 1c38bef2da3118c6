/*
 * Turns UI images and text blocks into plain triangle lists, three vertices per triangle, each
 * vertex carrying its transformed position, texture coordinates and colour. An image first gets
 * its texture window and, if asked, an aspect-corrected rectangle, then is laid out by its type;
 * text walks the lines of a finished layout and fetches each glyph from the atlas. Both end in
 * AppendRectangle, except partial radial fills, which push their own fan of triangles. Results are
 * added to the end of the caller's vector and nothing is kept between calls, so call order is
 * vertex order.
 */
#include "engine/render/gpu/UiGeometry.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/render/Sprite.h"

namespace engine {
namespace {

// The defaults span the whole texture, which is what SpriteUv hands back when there is no sprite
// or texture.
struct UvRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};

// Divides the sprite's pixel rectangle by the texture size: x 16 and width 32 in a texture 64 wide
// give u from 0.25 to 0.75. Sizes are raised to at least 1 so an empty texture can't cause a
// division by zero.
UvRect SpriteUv(const Sprite* sprite) {
    if (sprite == nullptr || sprite->GetTexture() == nullptr) return {};
    const Texture2D& t = *sprite->GetTexture();
    const Rect& r = sprite->TextureRect();
    const float w = static_cast<float>(std::max(t.Width(), 1));
    const float h = static_cast<float>(std::max(t.Height(), 1));
    return {r.x / w, r.y / h, (r.x + r.width) / w, (r.y + r.height) / h};
}

// The matrix is applied here, on the CPU, so quads with different matrices can share one vector.
// Input points lie in the plane z = 0 of the element's own space.
void Push(std::vector<QuadVertex>& out, const Matrix4x4& m, float x, float y, float u, float v, Color c) {
    const Vector3 p = m.MultiplyPoint3x4(Vector3(x, y, 0));
    out.push_back({p.x, p.y, p.z, u, v, c.r, c.g, c.b, c.a});
}

// Points of the rectangle's edge where rays from `centre` at the given angles leave it.
Vector2 EdgePoint(const Rect& r, Vector2 centre, float angle) {
    const float dx = std::cos(angle);
    const float dy = std::sin(angle);
    // t is the distance along the unit ray to the nearest side it heads for; the smallest
    // candidate is where the ray leaves. From the middle of a 4 by 2 rectangle at angle 0 only the
    // right side counts, giving t = 2.
    float t = 1e30f;
    // The 1e-6 threshold matters when the centre sits on an edge or corner. The sine of a float pi
    // is a tiny non-zero number, and with the centre on the bottom edge that would give t = 0 and
    // collapse the point onto the centre.
    if (dx > 1e-6f) t = std::min(t, (r.x + r.width - centre.x) / dx);
    if (dx < -1e-6f) t = std::min(t, (r.x - centre.x) / dx);
    if (dy > 1e-6f) t = std::min(t, (r.y + r.height - centre.y) / dy);
    if (dy < -1e-6f) t = std::min(t, (r.y - centre.y) / dy);
    if (t > 1e29f) t = 0;
    return {centre.x + dx * t, centre.y + dy * t};
}

// Builds a fan around the centre for a partly filled radial image: choose centre, range and start
// angle, collect the angles where the outline bends, then emit one triangle between each
// neighbouring pair. The caller handles amounts of 1 and above, so the sweep here stays below the
// full range.
void AppendRadial(const Image& image, const Rect& r, const UvRect& uv, const Matrix4x4& m, Color c,
                  std::vector<QuadVertex>& out) {
    constexpr float kPi = 3.14159265f;
    // The mask keeps the origin in 0 to 3, so it can index the four-entry tables below.
    const int origin = image.FillOrigin() & 3;
    float range = 2 * kPi;
    Vector2 centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    // The angle the sweep starts at, counter-clockwise from +x. Radial 90 and 180 sweep across
    // their wedge from one side to the other; origins go bottom, left, top, right (corners for
    // radial 90: bottom left, top left, top right, bottom right).
    float start = 0;
    switch (image.GetFillMethod()) {
    case FillMethod::Radial90: {
        range = kPi * 0.5f;
        // Corners: bottom left, top left, top right, bottom right.
        const std::array<Vector2, 4> corners = {Vector2{r.x, r.y}, Vector2{r.x, r.y + r.height},
                                                Vector2{r.x + r.width, r.y + r.height}, Vector2{r.x + r.width, r.y}};
        centre = corners[static_cast<std::size_t>(origin)];
        const std::array<float, 4> clockwiseStart = {kPi * 0.5f, 0.0f, -kPi * 0.5f, kPi};
        start = clockwiseStart[static_cast<std::size_t>(origin)];
        // The table holds the clockwise start. Going the other way covers the same wedge from its
        // opposite side: at the bottom left corner, clockwise runs from pi/2 down to 0 and
        // counter-clockwise from 0 up to pi/2.
        if (!image.FillClockwise()) start -= range;
        break;
    }
    case FillMethod::Radial180: {
        range = kPi;
        const std::array<Vector2, 4> edges = {Vector2{centre.x, r.y}, Vector2{r.x, centre.y},
                                              Vector2{centre.x, r.y + r.height}, Vector2{r.x + r.width, centre.y}};
        centre = edges[static_cast<std::size_t>(origin)];
        const std::array<float, 4> clockwiseStart = {kPi, kPi * 0.5f, 0.0f, -kPi * 0.5f};
        start = clockwiseStart[static_cast<std::size_t>(origin)];
        if (!image.FillClockwise()) start -= range;
        break;
    }
    default: {
        const std::array<float, 4> fromCentre = {-kPi * 0.5f, kPi, kPi * 0.5f, 0.0f};
        start = fromCentre[static_cast<std::size_t>(origin)];
        break;
    }
    }
    const float sweep = range * image.FillAmount();
    if (sweep <= 0) return;
    // Clockwise sweeps go towards smaller angles.
    const float direction = image.FillClockwise() ? -1.0f : 1.0f;
    const float a0 = start;
    // Holds offsets from the start angle, measured along the sweep. At most six are used: the
    // start, four corners and the end.
    std::array<float, 8> angles{};
    std::size_t count = 0;
    angles[count++] = 0;
    // Corners inside the sweep keep the rectangle's shape exact.
    const std::array<Vector2, 4> corners = {Vector2{r.x, r.y}, Vector2{r.x, r.y + r.height},
                                            Vector2{r.x + r.width, r.y + r.height}, Vector2{r.x + r.width, r.y}};
    for (const Vector2& corner : corners) {
        const float dx = corner.x - centre.x;
        const float dy = corner.y - centre.y;
        // In radial 90 the centre is itself a corner and has no direction from there, so it is
        // skipped.
        if (std::abs(dx) < 1e-6f && std::abs(dy) < 1e-6f) continue;
        // Measures how far along the sweep the corner lies, wrapped into 0 to 2 pi. For a square
        // filled clockwise from the bottom left, the top right corner is at (pi/4 - pi/2) * -1 =
        // pi/4. At amount 0.75 the sweep is 3 pi/8, so that corner is kept and two triangles
        // result.
        float delta = (std::atan2(dy, dx) - a0) * direction;
        while (delta < 0) delta += 2 * kPi;
        while (delta >= 2 * kPi) delta -= 2 * kPi;
        // Corners that coincide with either end of the sweep are dropped, as they would only add
        // triangles with no area.
        if (delta > 1e-5f && delta < sweep - 1e-5f) angles[count++] = delta;
    }
    angles[count++] = sweep;
    // Corners were added in table order, but the loop below needs neighbours along the sweep.
    std::sort(angles.begin(), angles.begin() + static_cast<std::ptrdiff_t>(count));
    // Maps a point by its relative position in the rectangle, so the fill uncovers the picture
    // without stretching it. A side of zero length maps to the start of the range instead of
    // dividing by zero.
    const auto toUv = [&](Vector2 p, float& u, float& v) {
        u = uv.u0 + (uv.u1 - uv.u0) * (r.width != 0 ? (p.x - r.x) / r.width : 0);
        v = uv.v0 + (uv.v1 - uv.v0) * (r.height != 0 ? (p.y - r.y) / r.height : 0);
    };
    float cu = 0;
    float cv = 0;
    toUv(centre, cu, cv);
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const Vector2 p0 = EdgePoint(r, centre, a0 + direction * angles[i]);
        const Vector2 p1 = EdgePoint(r, centre, a0 + direction * angles[i + 1]);
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
        toUv(p0, u0, v0);
        toUv(p1, u1, v1);
        Push(out, m, centre.x, centre.y, cu, cv, c);
        Push(out, m, p0.x, p0.y, u0, v0, c);
        Push(out, m, p1.x, p1.y, u1, v1, c);
    }
}

}  // namespace

// Two triangles share the diagonal from (x0, y0) to (x1, y1) and wind the same way. u0 and v0
// belong to the low x and low y sides, so callers that crop a rectangle must crop the coordinates
// on the same side.
void AppendRectangle(const Rect& r, float u0, float v0, float u1, float v1, const Matrix4x4& m, Color c,
                     std::vector<QuadVertex>& out) {
    const float x0 = r.x;
    const float y0 = r.y;
    const float x1 = r.x + r.width;
    const float y1 = r.y + r.height;
    Push(out, m, x0, y0, u0, v0, c);
    Push(out, m, x0, y1, u0, v1, c);
    Push(out, m, x1, y1, u1, v1, c);
    Push(out, m, x0, y0, u0, v0, c);
    Push(out, m, x1, y1, u1, v1, c);
    Push(out, m, x1, y0, u1, v0, c);
}

void AppendImageTriangles(const Image& image, const Rect& rect, const Matrix4x4& m, Color c,
                          std::vector<QuadVertex>& out) {
    const Sprite* sprite = image.Sprite();
    const UvRect uv = SpriteUv(sprite);
    Rect r = rect;
    // Without a sprite, sliced and tiled images become simple ones. The Sliced and Tiled branches
    // below rely on this, since they use the sprite without a null check.
    const ImageType type = sprite != nullptr ? image.GetImageType()
                                             : (image.GetImageType() == ImageType::Filled ? ImageType::Filled : ImageType::Simple);
    if (image.PreserveAspect() && sprite != nullptr && (type == ImageType::Simple || type == ImageType::Filled)) {
        const Rect& tr = sprite->TextureRect();
        if (tr.width > 0 && tr.height > 0 && r.width > 0 && r.height > 0) {
            const float spriteAspect = tr.width / tr.height;
            // Shrinks the side that is too long and centres the result. A square sprite in a 200
            // by 100 rectangle becomes 100 by 100, moved right by 50. Filled images are then
            // filled within this smaller rectangle.
            if (r.width / r.height > spriteAspect) {
                const float w = r.height * spriteAspect;
                r.x += (r.width - w) * 0.5f;
                r.width = w;
            } else {
                const float h = r.width / spriteAspect;
                r.y += (r.height - h) * 0.5f;
                r.height = h;
            }
        }
    }
    switch (type) {
    case ImageType::Simple:
        AppendRectangle(r, uv.u0, uv.v0, uv.u1, uv.v1, m, c, out);
        return;
    case ImageType::Sliced: {
        const Vector4 border = sprite->Border();  // left, bottom, right, top in pixels
        // At 100 pixels per unit a border pixel is one unit of the rectangle; at 200 it is half,
        // so a 10 pixel border is drawn 5 wide. The floor avoids dividing by zero.
        const float unitsPerPixel = 100.0f / std::max(sprite->PixelsPerUnit(), 1e-3f);
        float l = border.x * unitsPerPixel;
        float b = border.y * unitsPerPixel;
        float rr = border.z * unitsPerPixel;
        float t = border.w * unitsPerPixel;
        // Borders wider than the rectangle shrink together, keeping their proportion.
        if (l + rr > r.width && l + rr > 0) {
            // For example, borders of 30 and 10 in a width of 20 are halved to 15 and 5, leaving
            // no middle column.
            const float s = r.width / (l + rr);
            l *= s;
            rr *= s;
        }
        if (b + t > r.height && b + t > 0) {
            const float s = r.height / (b + t);
            b *= s;
            t *= s;
        }
        const Texture2D* texture = sprite->GetTexture();
        const float tw = texture != nullptr ? static_cast<float>(std::max(texture->Width(), 1)) : 1.0f;
        const float th = texture != nullptr ? static_cast<float>(std::max(texture->Height(), 1)) : 1.0f;
        const std::array<float, 4> xs = {r.x, r.x + l, r.x + r.width - rr, r.x + r.width};
        const std::array<float, 4> ys = {r.y, r.y + b, r.y + r.height - t, r.y + r.height};
        // Texture cuts use the unscaled pixel borders, so a shrunken border still shows its whole
        // strip of the picture, only smaller.
        const std::array<float, 4> us = {uv.u0, uv.u0 + border.x / tw, uv.u1 - border.z / tw, uv.u1};
        const std::array<float, 4> vs = {uv.v0, uv.v0 + border.y / th, uv.v1 - border.w / th, uv.v1};
        for (std::size_t y = 0; y < 3; ++y) {
            for (std::size_t x = 0; x < 3; ++x) {
                const Rect cell = Rect::MinMaxRect(xs[x], ys[y], xs[x + 1], ys[y + 1]);
                // Drops cells without area, such as the outer ones of a sprite with no border or a
                // middle squeezed out by the shrinking above.
                if (cell.width <= 0 || cell.height <= 0) continue;
                AppendRectangle(cell, us[x], vs[y], us[x + 1], vs[y + 1], m, c, out);
            }
        }
        return;
    }
    case ImageType::Tiled: {
        const Rect& tr = sprite->TextureRect();
        const float unitsPerPixel = 100.0f / std::max(sprite->PixelsPerUnit(), 1e-3f);
        // Tiles are at least one unit in size, so the loops advance and the divisions by tile size
        // are sound.
        const float tileW = std::max(tr.width * unitsPerPixel, 1.0f);
        const float tileH = std::max(tr.height * unitsPerPixel, 1.0f);
        // Bounds the vertices one image can add to 4096 * 6; tiles past the limit are not drawn.
        // Both loops test the shared counter.
        constexpr int kMaxTiles = 4096;
        int tiles = 0;
        // The small tolerance stops rounding in the repeated additions from adding a sliver of a
        // tile at the far edge.
        for (float y = r.y; y < r.y + r.height - 1e-4f && tiles < kMaxTiles; y += tileH) {
            const float h = std::min(tileH, r.y + r.height - y);
            for (float x = r.x; x < r.x + r.width - 1e-4f && tiles < kMaxTiles; x += tileW, ++tiles) {
                // The last tile in a row is cut, not squeezed: a width of 250 with tiles of 100
                // gives 100, 100 and 50, the last with half the u range. Rows are cut the same way
                // in v.
                const float w = std::min(tileW, r.x + r.width - x);
                AppendRectangle(Rect(x, y, w, h), uv.u0, uv.v0, uv.u0 + (uv.u1 - uv.u0) * w / tileW,
                                uv.v0 + (uv.v1 - uv.v0) * h / tileH, m, c, out);
            }
        }
        return;
    }
    case ImageType::Filled: {
        const float amount = image.FillAmount();
        if (amount <= 0) return;
        if (image.GetFillMethod() == FillMethod::Horizontal) {
            const float w = r.width * amount;
            // Position and texture range are cut by the same fraction, so the picture stays in
            // place as the amount changes. Origin 1 keeps the right part, other values the left.
            const float du = (uv.u1 - uv.u0) * amount;
            if (image.FillOrigin() == 1) {
                AppendRectangle(Rect(r.x + r.width - w, r.y, w, r.height), uv.u1 - du, uv.v0, uv.u1, uv.v1, m, c, out);
            } else {
                AppendRectangle(Rect(r.x, r.y, w, r.height), uv.u0, uv.v0, uv.u0 + du, uv.v1, m, c, out);
            }
            return;
        }
        if (image.GetFillMethod() == FillMethod::Vertical) {
            const float h = r.height * amount;
            const float dv = (uv.v1 - uv.v0) * amount;
            if (image.FillOrigin() == 1) {
                AppendRectangle(Rect(r.x, r.y + r.height - h, r.width, h), uv.u0, uv.v1 - dv, uv.u1, uv.v1, m, c, out);
            } else {
                AppendRectangle(Rect(r.x, r.y, r.width, h), uv.u0, uv.v0, uv.u1, uv.v0 + dv, m, c, out);
            }
            return;
        }
        // A full radial fill is the whole rectangle whatever the origin or direction, so two
        // triangles do.
        if (amount >= 1.0f) {
            AppendRectangle(r, uv.u0, uv.v0, uv.u1, uv.v1, m, c, out);
            return;
        }
        AppendRadial(image, r, uv, m, c, out);
        return;
    }
    }
}

// Returns false when the atlas gave no glyph for a character the font does have. The remaining
// glyphs are still appended, so a false result comes with partial text in out. A block without
// font, characters or layout has nothing to draw and counts as complete.
bool AppendTextTriangles(GlyphAtlas& atlas, const TextBlock& text, const Matrix4x4& m, std::vector<QuadVertex>& out) {
    if (text.font == nullptr || text.characters == nullptr || text.layout == nullptr) return true;
    const TextLayoutResult& layout = *text.layout;
    const std::u32string& chars = *text.characters;
    const int size = layout.fontSize > 0 ? layout.fontSize : Font::kDefaultSize;
    const float scale = std::max(text.rasterScale, 0.25f);
    // Layout sizes and advances are in font pixels; upp turns them into units of the rectangle.
    const float upp = text.unitsPerPixel;
    const float lineStep = layout.lineHeight * text.lineSpacing;
    const int lines = std::min(text.lineCount, static_cast<int>(layout.lines.size()));
    // The first line counts its full height and later ones the spaced step, so line spacing adds
    // nothing below the last line.
    const float height = lines > 0 ? layout.lineHeight + lineStep * static_cast<float>(lines - 1) : 0.0f;
    const auto anchor = static_cast<int>(text.alignment);
    // Alignment is read as row * 3 + column: 4 gives column 1 and row 1, the middle of the
    // rectangle.
    const int column = anchor % 3;  // left, centre, right
    const int row = anchor / 3;     // upper, middle, lower
    const Rect& r = text.rect;
    float top = r.y + r.height;
    // Puts equal space above and below: a text height of 40 in a rectangle of 100 starts at 70 and
    // ends at 30.
    if (row == 1) top = r.y + (r.height + height * upp) * 0.5f;
    if (row == 2) top = r.y + height * upp;
    // Taken from the block's base size, so characters with their own size still share the line's
    // baseline.
    const float ascent = static_cast<float>(text.font->Ascent(size));
    bool complete = true;
    for (int li = 0; li < lines; ++li) {
        const TextLine& line = layout.lines[static_cast<std::size_t>(li)];
        float x = r.x;
        if (column == 1) x = r.x + (r.width - line.width * upp) * 0.5f;
        if (column == 2) x = r.x + r.width - line.width * upp;
        const float baseline = top - (ascent + lineStep * static_cast<float>(li)) * upp;
        for (int k = 0; k < line.count; ++k) {
            const auto index = static_cast<std::size_t>(line.first + k);
            if (index >= chars.size()) break;
            const char32_t ch = chars[index];
            Color color = text.color;
            FontStyle style = text.style;
            int charSize = size;
            if (text.styles != nullptr && index < text.styles->size()) {
                const CharacterStyle& s = (*text.styles)[index];
                color = s.color;
                style = s.style;
                if (s.size > 0) charSize = s.size;
            }
            CharacterInfo info;
            // A character without metrics is skipped entirely and doesn't move the pen.
            if (!text.font->GetCharacterInfo(ch, info, charSize, style)) continue;
            if (ch != U' ' && ch != U'\t') {
                // Glyphs are rasterised at the scaled size and their measures divided by scale
                // again below, so scale changes sharpness and not layout. Size 20 at scale 2 is
                // rasterised at 40, and a bitmap 30 wide covers 15 font pixels.
                const int rasterSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(charSize) * scale)));
                const GlyphAtlas::Glyph* g = atlas.Get(*text.font, ch, rasterSize, style);
                if (g == nullptr) {
                    // A character the font lacks doesn't make the text incomplete, since asking
                    // again would not supply it.
                    complete = complete && !text.font->HasCharacter(ch);
                } else if (g->width > 0 && g->height > 0) {
                    const float gx = x + static_cast<float>(g->left) / scale * upp;
                    const float gyTop = baseline + static_cast<float>(g->top) / scale * upp;
                    const float gw = static_cast<float>(g->width) / scale * upp;
                    const float gh = static_cast<float>(g->height) / scale * upp;
                    AppendRectangle(Rect(gx, gyTop - gh, gw, gh), g->u0, g->v0, g->u1, g->v1, m, color, out);
                }
            }
            // Uses the unscaled advance and also runs for spaces and missing glyphs, so later
            // characters keep their places.
            x += static_cast<float>(info.advance) * upp;
        }
    }
    return complete;
}

}  // namespace engine
