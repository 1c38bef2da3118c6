/*
 * Brings up an OpenGL context through EGL with no window and gives it a colour framebuffer to draw
 * into and read back. Create builds an Impl, whose Open picks a display and tries the client APIs
 * in turn, and keeps it only on success. From then on BindFramebuffer, ReadPixels and Description
 * issue GL calls that rely on the context still being current on the calling thread. ReadPixels
 * reads whatever framebuffer is bound, so BindFramebuffer comes first. Destroying the Impl
 * releases the GL objects, the context and the surface.
 */
#include "engine/render/gpu/OffscreenContext.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <cstring>

#include "engine/log/Log.h"

namespace engine {

// The handles start at their "none" values and the destructor tests them, so an Impl whose Open
// stopped halfway can simply be dropped.
struct OffscreenContext::Impl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
    GLuint framebuffer = 0;
    GLuint color = 0;
    int width = 0;
    int height = 0;

    ~Impl() {
        if (display == EGL_NO_DISPLAY) return;
        if (context != EGL_NO_CONTEXT) {
            // Another context may have been made current since: the framebuffer is this one's.
            if (framebuffer != 0 && eglMakeCurrent(display, surface, surface, context) == EGL_TRUE) {
                glDeleteFramebuffers(1, &framebuffer);
                glDeleteRenderbuffers(1, &color);
            }
            // EGL puts off destroying a context while it is current, so it is released first; the
            // surface goes last, when nothing is bound to it.
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display, context);
        }
        if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
        // The display stays initialised: EGL shares it across the process, and terminating it
        // unloads the driver, whose few allocations kept until exit then show as leaks nobody
        // can name.
    }

    bool Open(std::string& error, bool onlyEs) {
        // Pictures are compared with committed ones: the software rasteriser draws the same on
        // every machine, a GPU that happens to be there would not.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        // Extensions of the EGL client itself are asked for with no display, because the platform
        // has to be known before a display exists.
        if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
            display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        }
        bool surfaceless = display != EGL_NO_DISPLAY;
        if (!surfaceless) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        if (display == EGL_NO_DISPLAY) {
            error = "EGL has no display (install libegl1 and libgl1-mesa-dri for Mesa's software rasteriser)";
            return false;
        }
        EGLint major = 0;
        EGLint minor = 0;
        if (eglInitialize(display, &major, &minor) == EGL_FALSE) {
            error = "EGL could not start on its display (install libgl1-mesa-dri for Mesa's software rasteriser)";
            // Clearing the handle makes the destructor return at once instead of working on a
            // display that did not start.
            display = EGL_NO_DISPLAY;
            return false;
        }
        if (!onlyEs && TryApi(EGL_OPENGL_API, surfaceless)) return true;
        if (TryApi(EGL_OPENGL_ES_API, surfaceless)) return true;
        error = "EGL offers neither an OpenGL 3.3 core nor an OpenGL ES 3.0 context";
        return false;
    }

    // Tries one client API; a failure leaves context and surface at their "none" values, so Open
    // can call it again for the next API on the same display.
    bool TryApi(EGLenum api, bool surfaceless) {
        if (eglBindAPI(api) == EGL_FALSE) return false;
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE,    EGL_PBUFFER_BIT,
                                           EGL_RENDERABLE_TYPE, api == EGL_OPENGL_API ? EGL_OPENGL_BIT : EGL_OPENGL_ES3_BIT,
                                           EGL_RED_SIZE,        8,
                                           EGL_GREEN_SIZE,      8,
                                           EGL_BLUE_SIZE,       8,
                                           EGL_ALPHA_SIZE,      8,
                                           EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        // eglChooseConfig also succeeds when no config matches, hence the check on count.
        if (eglChooseConfig(display, configAttributes, &config, 1, &count) == EGL_FALSE || count < 1) return false;
        const EGLint glAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                       EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        const EGLint esAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
        context = eglCreateContext(display, config, EGL_NO_CONTEXT, api == EGL_OPENGL_API ? glAttributes : esAttributes);
        if (context == EGL_NO_CONTEXT) return false;
        // Without surfaceless support a context needs some surface to become current; 16 x 16 is
        // enough because drawing goes to framebuffer objects.
        if (!surfaceless || !epoxy_has_egl_extension(display, "EGL_KHR_surfaceless_context")) {
            const EGLint pbufferAttributes[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
            surface = eglCreatePbufferSurface(display, config, pbufferAttributes);
        }
        if (eglMakeCurrent(display, surface, surface, context) == EGL_FALSE) {
            eglDestroyContext(display, context);
            context = EGL_NO_CONTEXT;
            if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
            surface = EGL_NO_SURFACE;
            return false;
        }
        return true;
    }
};

OffscreenContext::OffscreenContext() = default;
OffscreenContext::~OffscreenContext() = default;

// Works on a local Impl, so a failed attempt cleans up after itself and leaves impl_ as it was.
bool OffscreenContext::Create(std::string& error, Api api) {
    auto impl = std::make_unique<Impl>();
    if (!impl->Open(error, api == Api::OpenGLES)) {
        Log::Error("No offscreen OpenGL context: " + error);
        return false;
    }
    impl_ = std::move(impl);
    return true;
}

bool OffscreenContext::IsCreated() const { return impl_ != nullptr; }

void OffscreenContext::BindFramebuffer(int width, int height) {
    if (impl_ == nullptr) return;
    Impl& i = *impl_;
    if (i.framebuffer == 0) {
        glGenFramebuffers(1, &i.framebuffer);
        glGenRenderbuffers(1, &i.color);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, i.framebuffer);
    // Storage follows the last size asked for: a first call with 640 x 480 differs from 0 x 0 and
    // allocates, a second one with the same size only binds.
    if (i.width != width || i.height != height) {
        glBindRenderbuffer(GL_RENDERBUFFER, i.color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, i.color);
        i.width = width;
        i.height = height;
    }
}

void OffscreenContext::ReadPixels(int width, int height, std::vector<std::uint8_t>& rgba) const {
    const auto rowBytes = static_cast<std::size_t>(width) * 4;
    rgba.resize(rowBytes * static_cast<std::size_t>(height));
    if (impl_ == nullptr || width <= 0 || height <= 0) return;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL reads bottom row first; files and viewers want the top row first.
    std::vector<std::uint8_t> row(rowBytes);
    // Swaps rows from the outside in: with height 5, rows 0 and 4, then 1 and 3, trade places and
    // row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        std::uint8_t* a = rgba.data() + static_cast<std::size_t>(y) * rowBytes;
        std::uint8_t* b = rgba.data() + static_cast<std::size_t>(height - 1 - y) * rowBytes;
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
}

std::string OffscreenContext::Description() const {
    if (impl_ == nullptr) return "no context";
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString may return null, for instance with no current context, and a std::string must
    // not be built from null.
    return std::string(version != nullptr ? version : "?") + ", " + (renderer != nullptr ? renderer : "?");
}

}  // namespace engine
