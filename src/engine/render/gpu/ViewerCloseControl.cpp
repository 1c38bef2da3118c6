/*
 * Paints the control with nothing but scissored colour clears, so no shader, texture or vertex
 * buffer is needed, and gives its square in top-left coordinates for hit tests.
 */
#include "engine/render/gpu/ViewerCloseControl.h"

#include "engine/math/Color.h"
#include "engine/render/gpu/Gl.h"

namespace engine {
namespace {

void ClearRect(int x, int y, int width, int height, Color color) {
    glScissor(x, y, width, height);
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace

Rect ViewerCloseControl::Area(int width) {
    return {static_cast<float>(width - kSize) * 0.5f, 0.0f, static_cast<float>(kSize), static_cast<float>(kSize)};
}

void ViewerCloseControl::Draw(int width, int height) {
    const int x = (width - kSize) / 2;
    const int top = height - kSize;  // GL counts rows from the bottom
    ClearRect(x, top, kSize, kSize, Color(0.15f, 0.15f, 0.15f, 1));
    // An X of small squares along both diagonals.
    constexpr int kDot = 4;
    // With kSize 56 and kDot 4, i runs from 10 to 42, leaving 10 pixels free at both ends; the
    // second dot mirrors the first, starting at 42 when i is 10.
    for (int i = 10; i <= kSize - 10 - kDot; i += 2) {
        ClearRect(x + i, top + i, kDot, kDot, Color::White);
        ClearRect(x + kSize - i - kDot, top + i, kDot, kDot, Color::White);
    }
}

}  // namespace engine
