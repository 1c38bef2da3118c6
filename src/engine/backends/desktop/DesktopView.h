#pragma once
// What the player's window shows each frame, drawn into the bound framebuffer of the
// current OpenGL 3.3 core context: the cameras' picture drawn by the GPU renderer (one view,
// or the phone viewer's view, one distorted picture per eye side by side) and, in the
// viewer's view, its close control.

#include <string>

#include "engine/render/gpu/GpuRenderer.h"
#include "engine/render/gpu/ViewerParams.h"

namespace engine {

class DesktopView {
public:
    // `viewer`: the lenses of the phone viewer the stereo view is drawn for.
    explicit DesktopView(const ViewerParams& viewer = {}) : viewer_(viewer) {}

    // Sets up the renderer on the current context; false with `error` when it lacks what is needed.
    bool Initialize(std::string& error);
    // Draws one frame of `width` x `height` pixels; `stereo` for the viewer's view.
    void Draw(int width, int height, bool stereo);

private:
    // Frees its GL objects with the view, so the view must go before the window's context.
    GpuRenderer renderer_;
    ViewerParams viewer_;
};

}  // namespace engine
