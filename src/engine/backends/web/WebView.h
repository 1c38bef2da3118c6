#pragma once
// What the page's canvas shows each frame, drawn into the WebGL 2 context's framebuffer: the
// cameras' picture drawn by the GPU renderer (one view, or the phone viewer's view, one
// distorted picture per eye side by side) and, in the viewer's view, its close control (the
// same X at the top centre as the desktop player's).

#include <string>

#include "engine/render/gpu/GpuRenderer.h"
#include "engine/render/gpu/ViewerParams.h"

namespace engine::web {

// The page's canvas element, as the browser functions name it.
inline constexpr const char* kCanvas = "#canvas";

// Makes a WebGL 2 context on the page's canvas current: no depth or stencil of its own (the
// renderer draws into its own target and copies the picture out), no antialiasing, and the
// drawing kept, so a picture of the canvas (toDataURL) shows the last frame. False when the
// browser offers no WebGL 2.
bool MakeCanvasContextCurrent();

class WebView {
public:
    explicit WebView(const ViewerParams& viewer = {}) : viewer_(viewer) {}
    ~WebView() { renderer_.Shutdown(); }

    // Sets up the renderer on the current context; false with `error` when it lacks what is needed.
    bool Initialize(std::string& error) { return renderer_.Initialize(error); }
    // Draws one frame of `width` x `height` pixels; `stereo` for the viewer's view, `closeControl`
    // with its close control over it.
    void Draw(int width, int height, bool stereo, bool closeControl = true);
    GpuRenderer& Renderer() { return renderer_; }

private:
    GpuRenderer renderer_;
    ViewerParams viewer_;
};

}  // namespace engine::web
