#pragma once
// An axis-aligned rectangle of floats: a position (its minimum corner) and a size. Used for
// camera viewports, sprite areas and the rectangles of UI elements.

#include <ostream>

#include "engine/math/Vector2.h"
#include "engine/reflection/FieldTraits.h"

namespace engine {

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float width_, float height_)
        : x(x_), y(y_), width(width_), height(height_) {}
    constexpr Rect(Vector2 position, Vector2 size)
        : x(position.x), y(position.y), width(size.x), height(size.y) {}

    // The rectangle spanning two corners given as minimum and maximum coordinates.
    static constexpr Rect MinMaxRect(float xMin, float yMin, float xMax, float yMax) {
        return {xMin, yMin, xMax - xMin, yMax - yMin};
    }

    constexpr float XMin() const { return width < 0 ? x + width : x; }
    constexpr float YMin() const { return height < 0 ? y + height : y; }
    constexpr float XMax() const { return width < 0 ? x : x + width; }
    constexpr float YMax() const { return height < 0 ? y : y + height; }
    constexpr Vector2 Position() const { return {x, y}; }
    constexpr Vector2 Size() const { return {width, height}; }
    constexpr Vector2 Min() const { return {XMin(), YMin()}; }
    constexpr Vector2 Max() const { return {XMax(), YMax()}; }
    constexpr Vector2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }

    // Whether the point lies inside or on the edge.
    constexpr bool Contains(Vector2 p) const {
        return p.x >= XMin() && p.x <= XMax() && p.y >= YMin() && p.y <= YMax();
    }
    // Whether the two rectangles share some area.
    constexpr bool Overlaps(const Rect& o) const {
        return o.XMax() > XMin() && o.XMin() < XMax() && o.YMax() > YMin() && o.YMin() < YMax();
    }
};

constexpr bool operator==(const Rect& a, const Rect& b) {
    return a.Position() == b.Position() && a.Size() == b.Size();
}
// Writes (x, y, width, height), for logs and test messages.
inline std::ostream& operator<<(std::ostream& os, const Rect& r) {
    return os << "(x " << r.x << ", y " << r.y << ", w " << r.width << ", h " << r.height << ')';
}

// Rectangles are written [x, y, width, height].
template <>
struct FieldTraits<Rect> {
    static std::string Name() { return "Rect"; }
    static bool Read(const Json& j, Rect& out, ReadContext& ctx) {
        float v[4] = {};
        if (!detail::ReadNumbers(j, v, 4, 4, "[x, y, width, height]", ctx)) return false;
        out = Rect(v[0], v[1], v[2], v[3]);
        return true;
    }
    static Json Write(const Rect& r) { return Json::array({r.x, r.y, r.width, r.height}); }
    static void Copy(Rect& dst, const Rect& src, CloneContext&) { dst = src; }
    static Json Schema() { return detail::NumberArraySchema(4, 4); }
};

}  // namespace engine
