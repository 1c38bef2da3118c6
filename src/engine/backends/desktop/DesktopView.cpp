#include "engine/backends/desktop/DesktopView.h"

#include <epoxy/gl.h>

#include "engine/render/Camera.h"

#if __has_include("engine/render/gpu/GpuRenderer.h")
#include "engine/render/gpu/GpuRenderer.h"
#define BRAMBLETON_GPU_RENDERER 1
#endif

namespace engine {

#ifdef BRAMBLETON_GPU_RENDERER
struct DesktopView::Renderer {
    GpuRenderer gpu;
    ViewerParams viewer;
};
#else
struct DesktopView::Renderer {};
#endif

namespace {

void ClearRect(int x, int y, int width, int height, Color color) {
    glScissor(x, y, width, height);
    glClearColor(color.r, color.g, color.b, color.a);
    glClear(GL_COLOR_BUFFER_BIT);
}

void ClearView(int x, int width, int height) {
    const Camera* camera = Camera::Main();
    Color background = camera != nullptr ? camera->BackgroundColor() : Color(0, 0, 0, 1);
    background.a = 1;
    glScissor(x, 0, width, height);
    glClearColor(background.r, background.g, background.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace

DesktopView::DesktopView() : renderer_(std::make_unique<Renderer>()) {}

DesktopView::~DesktopView() = default;

bool DesktopView::Initialize(std::string& error) {
    if (epoxy_gl_version() < 33) {
        error = "the OpenGL context offers version " + std::to_string(epoxy_gl_version() / 10) + "." +
                std::to_string(epoxy_gl_version() % 10) + "; the player needs 3.3";
        return false;
    }
    // Core profile draws nothing without a vertex array bound.
#ifdef BRAMBLETON_GPU_RENDERER
    return renderer_->gpu.Initialize(error);
#else
    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    return true;
#endif
}

Rect DesktopView::CloseButton(int width, int /*height*/) {
    // Top centre, over the line between the eyes, where phone viewers put theirs.
    return {static_cast<float>(width - kCloseButtonSize) * 0.5f, 0.0f, static_cast<float>(kCloseButtonSize),
            static_cast<float>(kCloseButtonSize)};
}

void DesktopView::Draw(int width, int height, bool stereo) {
#ifdef BRAMBLETON_GPU_RENDERER
    if (stereo) {
        renderer_->gpu.RenderFrameStereo(width, height, renderer_->viewer);
    } else {
        renderer_->gpu.RenderFrame(width, height);
    }
    if (!stereo) return;
    glViewport(0, 0, width, height);
    glEnable(GL_SCISSOR_TEST);
    DrawCloseButton(width, height);
    glDisable(GL_SCISSOR_TEST);
    return;
#endif
    glViewport(0, 0, width, height);
    glEnable(GL_SCISSOR_TEST);
    if (stereo) {
        const int half = width / 2;
        ClearView(0, half, height);
        ClearView(half, width - half, height);
        ClearRect(half - 1, 0, 2, height, Color(0.5f, 0.5f, 0.5f, 1));
        DrawCloseButton(width, height);
    } else {
        ClearView(0, width, height);
    }
    glDisable(GL_SCISSOR_TEST);
}

void DesktopView::DrawCloseButton(int width, int height) {
    const Rect r = CloseButton(width, height);
    const int x = static_cast<int>(r.x);
    const int size = kCloseButtonSize;
    const int top = height - size;  // GL counts rows from the bottom
    ClearRect(x, top, size, size, Color(0.15f, 0.15f, 0.15f, 1));
    // An X of small squares along both diagonals.
    constexpr int kDot = 4;
    for (int i = 10; i <= size - 10 - kDot; i += 2) {
        ClearRect(x + i, top + i, kDot, kDot, Color::White);
        ClearRect(x + size - i - kDot, top + i, kDot, kDot, Color::White);
    }
}

}  // namespace engine
