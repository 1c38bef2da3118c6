#pragma once
// What the render step hands to code that runs around each camera: where in the frame the
// camera stands and, once it has culled, what it sees. Headless runs stop there; a drawing
// backend draws `visibleRenderers` with each renderer's materials.

#include <cstdint>
#include <vector>

namespace engine {

class Renderer;

struct RenderContext {
    std::int64_t frame = 0;
    int cameraIndex = 0;  // this camera's place among the cameras rendered this frame
    int cameraCount = 0;
    int screenWidth = 0;
    int screenHeight = 0;
    // Filled after the before-render notification: renderers on the camera's culling layers whose
    // bounds meet its culling volume, in the order they were enabled. Valid during this frame only.
    std::vector<Renderer*> visibleRenderers;
};

}  // namespace engine
