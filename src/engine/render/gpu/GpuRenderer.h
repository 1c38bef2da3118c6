#pragma once
// Draws what the running engine's render data describes with OpenGL: every enabled camera by
// depth (viewport, clear flags, background, culling mask, clip planes), mesh and sprite
// renderers with their materials, lights with one shadow-casting directional light, and the UI
// canvases (overlay, camera and world space). Written against the part of OpenGL 3.3 core that
// OpenGL ES 3.0 and WebGL 2 share; its shaders compile as GLSL 330 and GLSL ES 300.
//
// Use: make a GL context current (a window's, or OffscreenContext), Initialize once, then after
// each Engine::Step call RenderFrame (or RenderFrameStereo for a phone viewer) with the size of
// the framebuffer that is bound. The picture is drawn into the renderer's own target and copied
// into the bound framebuffer at the end, so the bound one needs no depth buffer.
// Materials reach shaders by property name (see docs/RENDERING_AND_UI.md for the shaders).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/gpu/ViewerParams.h"

namespace engine {

// What the last frame submitted, for benchmarks and tests.
struct GpuFrameStats {
    int cameras = 0;
    int drawCalls = 0;       // glDraw* calls, all passes
    int instances = 0;       // objects drawn in the colour passes
    int stateChanges = 0;    // program or material switches
    int shadowCasters = 0;
    int uiQuads = 0;
};

class GpuRenderer {
public:
    GpuRenderer();
    // Frees its GL objects when still initialized; the context must still be current then.
    ~GpuRenderer();
    GpuRenderer(const GpuRenderer&) = delete;
    GpuRenderer& operator=(const GpuRenderer&) = delete;

    // Prepares shaders, buffers and targets on the GL context current on this thread. False
    // (logged, and `error` says what is missing) when there is no context, it offers neither
    // OpenGL 3.3 nor OpenGL ES 3.0, or a built-in shader does not compile.
    bool Initialize(std::string& error);
    bool IsInitialized() const;
    // Draws every camera of the running engine and its canvases into the framebuffer bound now,
    // `width` x `height` pixels. Does nothing before Initialize or without a running engine.
    void RenderFrame(int width, int height);
    // The phone viewer's view: the main camera drawn once per eye, side by side, eyes apart and
    // lens distortion as `viewer` says, through an offscreen target and a distortion pass.
    void RenderFrameStereo(int width, int height, const ViewerParams& viewer);
    // Frees every GL object; Initialize may be called again afterwards.
    void Shutdown();

    // Forgets the GL copies of meshes, textures and glyphs, so the next frame uploads them again
    // (after content was reloaded).
    void ForgetResources();
    const GpuFrameStats& LastFrameStats() const;

    // Whether a GL_VERSION text names OpenGL 3.3 or later, or OpenGL ES 3.0 or later; false
    // with `error` saying what the renderer needs otherwise.
    static bool SupportsVersion(std::string_view version, std::string& error);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
