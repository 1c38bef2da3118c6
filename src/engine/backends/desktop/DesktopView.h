#pragma once
// What the player's window shows each frame, drawn into the bound framebuffer of the
// current OpenGL 3.3 core context: the cameras' picture (one view, or one per eye side by
// side for the phone viewer) and, in the viewer's view, its close control.
//
// Until the GPU renderer draws the cameras, the view is cleared to the main camera's
// background colour (black without a camera).

#include <string>

#include "engine/render/Rect.h"

namespace engine {

class DesktopView {
public:
    // Side of the viewer's close control, in pixels.
    static constexpr int kCloseButtonSize = 56;

    // Sets up GL state on the current context; false with `error` when it lacks what is needed.
    bool Initialize(std::string& error);
    // Draws one frame of `width` x `height` pixels; `stereo` for the viewer's view.
    void Draw(int width, int height, bool stereo);
    // Where the viewer's close control sits (pixels from the top left, as SDL reports the mouse).
    static Rect CloseButton(int width, int height);

private:
    void DrawCloseButton(int width, int height);
    unsigned vertexArray_ = 0;
};

}  // namespace engine
