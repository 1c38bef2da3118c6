#pragma once
// What the player's window shows each frame, drawn into the bound framebuffer of the
// current OpenGL 3.3 core context: the cameras' picture (one view, or the phone viewer's
// view, one distorted picture per eye side by side) and, in the viewer's view, its close
// control.
//
// The GPU renderer (engine/render/gpu) draws the cameras when the engine is built with it;
// an engine without it shows the main camera's background colour (black without a camera).

#include <memory>
#include <string>

#include "engine/render/Rect.h"

namespace engine {

class DesktopView {
public:
    // Side of the viewer's close control, in pixels.
    static constexpr int kCloseButtonSize = 56;

    DesktopView();
    // Frees the renderer's GL objects; the context must still be current.
    ~DesktopView();
    DesktopView(const DesktopView&) = delete;
    DesktopView& operator=(const DesktopView&) = delete;

    // Sets up GL state on the current context; false with `error` when it lacks what is needed.
    bool Initialize(std::string& error);
    // Draws one frame of `width` x `height` pixels; `stereo` for the viewer's view.
    void Draw(int width, int height, bool stereo);
    // Where the viewer's close control sits (pixels from the top left, as SDL reports the mouse).
    static Rect CloseButton(int width, int height);

private:
    struct Renderer;
    void DrawCloseButton(int width, int height);
    std::unique_ptr<Renderer> renderer_;
    unsigned vertexArray_ = 0;
};

}  // namespace engine
