#pragma once
// OpenGL 3.3 core entry points. libGL exports them directly on this platform, so no
// loader is needed: prototypes are enough.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/gl.h>
#include <GL/glext.h>
