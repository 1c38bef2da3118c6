#pragma once
// The phone viewer's close control over the stereo view: a dark square with an X of small
// dots, at the top centre over the line between the eyes, where phone viewers put theirs. The
// desktop window and the web page draw it and hit-test it alike.

#include "engine/render/Rect.h"

namespace engine {

struct ViewerCloseControl {
    // Side of the control, in pixels.
    static constexpr int kSize = 56;
    // Where it sits on a picture `width` pixels wide, in pixels from the top left.
    static Rect Area(int width);
    // Whether a point, in pixels from the top left, is on it.
    static bool Contains(int width, float x, float y) { return Area(width).Contains({x, y}); }
    // Draws it into the bound framebuffer of `width` x `height` pixels with scissored clears;
    // the caller enables the scissor test and sets the whole picture's viewport.
    static void Draw(int width, int height);
};

}  // namespace engine
