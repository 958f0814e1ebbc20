#pragma once
// OpenGL 3.3 core entry points on the desktop; OpenGL ES 3.0 (WebGL 2) in the web build, whose
// subset the renderer keeps to (the few desktop-only calls are marked where they are made).
// libGL exports them directly on this platform, and emscripten's GL library in the browser, so
// no loader is needed: prototypes are enough.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
#endif
