// GlFunctions: the process-wide table of the OpenGL entry points above 1.1 that the plugin calls.
//
// The table is filled once per process, all or nothing, on the context of the first GL
// instantiation (the host binding decides when). Slots stay null until resolved. The table
// is a plain mutable struct so that a test can wrap a slot (for example to count calls).
#pragma once

#include <cstdint>

#include "gl/GlApi.h"

namespace fxgl {

// X(name) for every entry, in resolution order. Each slot's type comes from the entry's
// prototype, which glcorearb.h and Apple's gl3.h both declare (only the former has the
// PFNGL...PROC names).
#define FXGL_FUNCTION_LIST(X)   \
  X(glActiveTexture)            \
  X(glBlendEquation)            \
  X(glBlendEquationSeparate)    \
  X(glBlendFuncSeparate)        \
  X(glBlendColor)               \
  X(glTexImage3D)               \
  X(glTexSubImage3D)            \
  X(glGenBuffers)               \
  X(glDeleteBuffers)            \
  X(glBindBuffer)               \
  X(glBufferData)               \
  X(glBufferSubData)            \
  X(glMapBufferRange)           \
  X(glUnmapBuffer)              \
  X(glCreateShader)             \
  X(glShaderSource)             \
  X(glCompileShader)            \
  X(glGetShaderiv)              \
  X(glGetShaderInfoLog)         \
  X(glDeleteShader)             \
  X(glCreateProgram)            \
  X(glAttachShader)             \
  X(glDetachShader)             \
  X(glLinkProgram)              \
  X(glGetProgramiv)             \
  X(glGetProgramInfoLog)        \
  X(glDeleteProgram)            \
  X(glUseProgram)               \
  X(glGetUniformLocation)       \
  X(glGetAttribLocation)        \
  X(glBindAttribLocation)       \
  X(glBindFragDataLocation)     \
  X(glUniform1f)                \
  X(glUniform2f)                \
  X(glUniform3f)                \
  X(glUniform4f)                \
  X(glUniform1i)                \
  X(glUniform2i)                \
  X(glUniform1fv)               \
  X(glUniform2fv)               \
  X(glUniform3fv)               \
  X(glUniform4fv)               \
  X(glUniform1iv)               \
  X(glUniformMatrix3fv)         \
  X(glUniformMatrix4fv)         \
  X(glGenVertexArrays)          \
  X(glDeleteVertexArrays)       \
  X(glBindVertexArray)          \
  X(glEnableVertexAttribArray)  \
  X(glDisableVertexAttribArray) \
  X(glVertexAttribPointer)      \
  X(glVertexAttribDivisor)      \
  X(glDrawArraysInstanced)      \
  X(glDrawElementsInstanced)    \
  X(glGenFramebuffers)          \
  X(glDeleteFramebuffers)       \
  X(glBindFramebuffer)          \
  X(glFramebufferTexture2D)     \
  X(glFramebufferTextureLayer)  \
  X(glCheckFramebufferStatus)   \
  X(glBlitFramebuffer)          \
  X(glDrawBuffers)              \
  X(glGenerateMipmap)           \
  X(glClearBufferfv)            \
  X(glGenSamplers)              \
  X(glDeleteSamplers)           \
  X(glBindSampler)              \
  X(glSamplerParameteri)        \
  X(glFenceSync)                \
  X(glClientWaitSync)           \
  X(glDeleteSync)               \
  X(glGetStringi)

struct GlFunctions {
#define FXGL_DECLARE_SLOT(name) decltype(&::name) name = nullptr;
  FXGL_FUNCTION_LIST(FXGL_DECLARE_SLOT)
#undef FXGL_DECLARE_SLOT
};

#define FXGL_COUNT_SLOT(name) +1
constexpr int kGlFunctionCount = 0 FXGL_FUNCTION_LIST(FXGL_COUNT_SLOT);
#undef FXGL_COUNT_SLOT

// The table every part of the plugin calls through.
extern GlFunctions gl;

// The entry names in resolution order (kGlFunctionCount of them).
extern const char* const kGlFunctionNames[kGlFunctionCount];

enum class GlLoadState { NotLoaded, Loaded, Failed };

// Resolves one name on the current context: the context-level lookup first, the system GL
// library as fallback. Answers 0, 1, 2, 3 and -1 from the context lookup count as absent
// (the Windows driver convention); they never reach the caller.
void* GetGlProcAddress(const char* name);

// Fills the table. True when every entry resolved; never stops at the first miss.
bool LoadGlFunctions();

GlLoadState GetGlLoadState();

// The two platform lookups, replaceable so that tests can count calls and simulate answers.
struct GlLookups {
  void* (*contextLookup)(const char* name) = nullptr;                 // wglGetProcAddress or equivalent
  void* (*openSystemLibrary)() = nullptr;                             // LoadLibraryA("opengl32.dll") or dlopen
  void* (*libraryLookup)(void* library, const char* name) = nullptr;  // GetProcAddress / dlsym
};

// The lookups of this platform.
GlLookups PlatformGlLookups();

// Test seam: installs lookups and returns the loader to its start (not loaded, no library
// handle, empty table). Not for production use.
void ResetGlLoaderForTesting(const GlLookups& lookups);

}  // namespace fxgl
