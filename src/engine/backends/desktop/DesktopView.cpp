/*
 * Checks that the current context is recent enough, then has the renderer draw either one plain
 * view or the stereo view with the close control over it.
 */
#include "engine/backends/desktop/DesktopView.h"

#include <epoxy/gl.h>

#include "engine/render/gpu/ViewerCloseControl.h"

namespace engine {

bool DesktopView::Initialize(std::string& error) {
    if (epoxy_gl_version() < 33) {
        // epoxy_gl_version() gives ten times the major version plus the minor, so 32 is reported
        // as "3.2".
        error = "the OpenGL context offers version " + std::to_string(epoxy_gl_version() / 10) + "." +
                std::to_string(epoxy_gl_version() % 10) + "; the player needs 3.3";
        return false;
    }
    return renderer_.Initialize(error);
}

void DesktopView::Draw(int width, int height, bool stereo) {
    if (!stereo) {
        renderer_.RenderFrame(width, height);
        return;
    }
    renderer_.RenderFrameStereo(width, height, viewer_);
    glViewport(0, 0, width, height);
    glEnable(GL_SCISSOR_TEST);
    ViewerCloseControl::Draw(width, height);
    glDisable(GL_SCISSOR_TEST);
}

}  // namespace engine
