#include "engine/backends/desktop/DesktopView.h"

#include <epoxy/gl.h>

#include "engine/math/Color.h"

namespace engine {
namespace {

void ClearRect(int x, int y, int width, int height, Color color) {
    glScissor(x, y, width, height);
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace

bool DesktopView::Initialize(std::string& error) {
    if (epoxy_gl_version() < 33) {
        error = "the OpenGL context offers version " + std::to_string(epoxy_gl_version() / 10) + "." +
                std::to_string(epoxy_gl_version() % 10) + "; the player needs 3.3";
        return false;
    }
    return renderer_.Initialize(error);
}

Rect DesktopView::CloseButton(int width, int /*height*/) {
    // Top centre, over the line between the eyes, where phone viewers put theirs.
    return {static_cast<float>(width - kCloseButtonSize) * 0.5f, 0.0f, static_cast<float>(kCloseButtonSize),
            static_cast<float>(kCloseButtonSize)};
}

void DesktopView::Draw(int width, int height, bool stereo) {
    if (!stereo) {
        renderer_.RenderFrame(width, height);
        return;
    }
    renderer_.RenderFrameStereo(width, height, viewer_);
    glViewport(0, 0, width, height);
    glEnable(GL_SCISSOR_TEST);
    DrawCloseButton(width, height);
    glDisable(GL_SCISSOR_TEST);
}

void DesktopView::DrawCloseButton(int width, int height) {
    const Rect r = CloseButton(width, height);
    const int x = static_cast<int>(r.x);
    const int size = kCloseButtonSize;
    const int top = height - size;  // GL counts rows from the bottom
    ClearRect(x, top, size, size, Color(0.15f, 0.15f, 0.15f, 1));
    // An X of small squares along both diagonals.
    constexpr int kDot = 4;
    for (int i = 10; i <= size - 10 - kDot; i += 2) {
        ClearRect(x + i, top + i, kDot, kDot, Color::White);
        ClearRect(x + size - i - kDot, top + i, kDot, kDot, Color::White);
    }
}

}  // namespace engine
