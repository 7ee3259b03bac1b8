#pragma once
// The GL ES types and constants, from the system's ES 3 headers without
// their prototypes: every call goes through the dispatch table.

#ifndef GL_GLES_PROTOTYPES
#define GL_GLES_PROTOTYPES 0
#endif
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
