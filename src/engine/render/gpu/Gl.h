#pragma once
// The OpenGL entry points of the GPU renderer: libepoxy's loader on the desktop (GL 3.3 core,
// or GLES 3 through EGL), the GLES 3 headers on the web, where WebGL 2 is that same subset
// and the browser binds the functions itself.

#if defined(BRAMBLETON_GLES)
#include <GLES3/gl3.h>
// Desktop GL only: the renderer asks the context what it is and skips these on GLES.
#ifndef GL_FRAMEBUFFER_SRGB
#define GL_FRAMEBUFFER_SRGB 0x8DB9
#endif
#else
#include <epoxy/gl.h>
#endif
