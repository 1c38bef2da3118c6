#include "engine/backends/web/WebView.h"

#include <emscripten/html5.h>

#include "engine/backends/web/WebPlayer.h"
#include "engine/math/Color.h"
#include "engine/render/gpu/Gl.h"

namespace engine::web {
namespace {

void ClearRect(int x, int y, int width, int height, Color color) {
    glScissor(x, y, width, height);
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace

void WebView::Draw(int width, int height, bool stereo, bool closeControl) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!stereo) {
        renderer_.RenderFrame(width, height);
        return;
    }
    renderer_.RenderFrameStereo(width, height, viewer_);
    if (!closeControl) return;
    glViewport(0, 0, width, height);
    glEnable(GL_SCISSOR_TEST);
    DrawCloseControl(width, height);
    glDisable(GL_SCISSOR_TEST);
}

void WebView::DrawCloseControl(int width, int height) {
    constexpr int size = CloseControl::kSize;
    const int x = (width - size) / 2;
    const int top = height - size;  // GL counts rows from the bottom
    ClearRect(x, top, size, size, Color(0.15f, 0.15f, 0.15f, 1));
    constexpr int kDot = 4;
    for (int i = 10; i <= size - 10 - kDot; i += 2) {
        ClearRect(x + i, top + i, kDot, kDot, Color::White);
        ClearRect(x + size - i - kDot, top + i, kDot, kDot, Color::White);
    }
}

bool MakeCanvasContextCurrent() {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_FALSE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.preserveDrawingBuffer = EM_TRUE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvas, &attributes);
    if (context <= 0) return false;
    emscripten_webgl_make_context_current(context);
    return true;
}

}  // namespace engine::web
