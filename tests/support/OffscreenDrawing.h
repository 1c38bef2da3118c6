#pragma once
// The GPU renderer on an offscreen OpenGL context, for picture tests: made once per test, asked
// with Ready() in SetUp, and drawing the running engine's cameras into pixels.

#include <string>

#include "engine/render/gpu/GpuRenderer.h"
#include "engine/render/gpu/OffscreenContext.h"
#include "support/Golden.h"

namespace testsupport {

class OffscreenDrawing {
public:
    OffscreenDrawing() {
        std::string error;
        ready_ = context_.Create(error) && renderer_.Initialize(error);
        failure_ = error;
    }

    // Whether the context and the renderer could be made; Failure() says why not.
    bool Ready() const { return ready_; }
    const std::string& Failure() const { return failure_; }

    // One frame of `width` x `height` pixels as the cameras see it now.
    Pixels Draw(int width, int height) {
        context_.BindFramebuffer(width, height);
        renderer_.RenderFrame(width, height);
        Pixels rgba;
        context_.ReadPixels(width, height, rgba);
        return rgba;
    }

private:
    // The renderer frees its GL objects before the context goes.
    engine::OffscreenContext context_;
    engine::GpuRenderer renderer_;
    bool ready_ = false;
    std::string failure_;
};

}  // namespace testsupport
