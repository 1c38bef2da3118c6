#pragma once
// An OpenGL context with no window, for pictures, films, tests and benchmarks: EGL on Mesa's
// surfaceless platform (a pbuffer on the default display when that is missing). The renderer
// draws into its own framebuffer objects, so the context needs no surface of its own.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class OffscreenContext {
public:
    OffscreenContext();
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    enum class Api : std::uint8_t { OpenGL, OpenGLES };

    // Makes an OpenGL 3.3 core context (or, when there is none, OpenGL ES 3.0) current on this
    // thread; with Api::OpenGLES only an OpenGL ES 3.0 one, as phones and browsers give. False
    // with `error` saying what is missing (EGL, a display, a suitable context).
    bool Create(std::string& error, Api api = Api::OpenGL);
    bool IsCreated() const;
    // A framebuffer of `width` x `height` RGBA8 pixels bound for drawing and reading; remade on
    // a size change.
    void BindFramebuffer(int width, int height);
    // The bound framebuffer's pixels, RGBA, top row first (as image files store them).
    void ReadPixels(int width, int height, std::vector<std::uint8_t>& rgba) const;
    // "OpenGL 4.5 (Core Profile) Mesa 22.3.6, llvmpipe" and the like.
    std::string Description() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
