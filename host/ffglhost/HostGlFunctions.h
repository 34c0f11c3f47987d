// The OpenGL entry points above 1.1 that the host and its tests call. Windows' opengl32.dll
// exports only OpenGL 1.1, so these are resolved through the context's own lookup each time
// a HeadlessContext is made, on every platform alike; nothing newer is called by name.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>

namespace host {

#define HOST_GL_FUNCTION_LIST(X) \
  X(glActiveTexture)             \
  X(glBindBuffer)                \
  X(glGenFramebuffers)           \
  X(glDeleteFramebuffers)        \
  X(glBindFramebuffer)           \
  X(glFramebufferTexture2D)      \
  X(glCheckFramebufferStatus)    \
  X(glClearBufferfv)             \
  X(glUseProgram)                \
  X(glBindVertexArray)           \
  X(glBindSampler)               \
  X(glBlendEquationSeparate)     \
  X(glBlendFuncSeparate)         \
  X(glIsBuffer)                  \
  X(glIsFramebuffer)             \
  X(glIsRenderbuffer)            \
  X(glIsProgram)                 \
  X(glIsShader)                  \
  X(glIsVertexArray)             \
  X(glIsSampler)

struct HostGlFunctions {
#define HOST_GL_DECLARE_SLOT(name) decltype(&::name) name = nullptr;
  HOST_GL_FUNCTION_LIST(HOST_GL_DECLARE_SLOT)
#undef HOST_GL_DECLARE_SLOT
};

extern HostGlFunctions hostGl;

// Fills `hostGl` through `lookup` on the current context; false when any entry is missing.
bool LoadHostGlFunctions(void* (*lookup)(const char* name));

}  // namespace host
