// The OpenGL declarations: prototypes of every core-profile function (the OpenGL 1.1 ones are
// called directly from the system library, the table in GlFunctions.h takes its pointer types
// from the rest) and the core enums.
//
// Khronos' platform-neutral glcorearb.h serves Linux, Windows and the macOS cross build; a
// native macOS build uses the SDK's own gl3.h (CMake defines QORFX_GL_SDK_GL3). On Windows the
// build defines WIN32_LEAN_AND_MEAN and NOMINMAX for the windows.h that glcorearb.h pulls in.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif

#if defined(QORFX_GL_SDK_GL3)
#include <OpenGL/gl3.h>
#else
#include <GL/glcorearb.h>
#endif
