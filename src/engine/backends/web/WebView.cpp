/*
 * Binds the canvas's own framebuffer and has the GPU renderer fill it with one view or the stereo
 * picture. The context made by MakeCanvasContextCurrent must be current before the renderer is set
 * up or draws.
 */
#include "engine/backends/web/WebView.h"

#include <emscripten/html5.h>

#include "engine/render/gpu/Gl.h"
#include "engine/render/gpu/ViewerCloseControl.h"

namespace engine::web {

void WebView::Draw(int width, int height, bool stereo, bool closeControl) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!stereo) {
        renderer_.RenderFrame(width, height);
        return;
    }
    renderer_.RenderFrameStereo(width, height, viewer_);
    if (!closeControl) return;
    // The close control is placed on the whole canvas, not on one eye's half, and is drawn last so
    // it lies on top.
    glViewport(0, 0, width, height);
    glEnable(GL_SCISSOR_TEST);
    ViewerCloseControl::Draw(width, height);
    glDisable(GL_SCISSOR_TEST);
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
