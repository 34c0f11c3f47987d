// GlFunctions: the process-wide table of the OpenGL entry points above 1.1 that the plugin calls.
//
// The table is filled once per process, all or nothing, on the context of the first GL
// instantiation (the host binding decides when). Slots stay null until resolved. The table
// is a plain mutable struct so that a test can wrap a slot (for example to count calls).
#pragma once

#include <cstdint>

#include "gl/GlApi.h"

namespace fxgl {

// X(name) for every entry, in resolution order: the entry points above 1.1 that the plugin's
// code calls, and no others. Each one is required, so an entry listed but never called would
// refuse, for nothing, every driver that lacks it; a call to one not listed does not compile.
// Each slot's type comes from the entry's prototype, which glcorearb.h and Apple's gl3.h both
// declare (only the former has the PFNGL...PROC names).
#define FXGL_FUNCTION_LIST(X) \
  X(glActiveTexture)          \
  X(glBlendEquation)          \
  X(glBlendFuncSeparate)      \
  X(glBindBuffer)             \
  X(glCreateShader)           \
  X(glShaderSource)           \
  X(glCompileShader)          \
  X(glGetShaderiv)            \
  X(glGetShaderInfoLog)       \
  X(glDeleteShader)           \
  X(glCreateProgram)          \
  X(glAttachShader)           \
  X(glDetachShader)           \
  X(glLinkProgram)            \
  X(glGetProgramiv)           \
  X(glGetProgramInfoLog)      \
  X(glDeleteProgram)          \
  X(glUseProgram)             \
  X(glGetUniformLocation)     \
  X(glBindFragDataLocation)   \
  X(glUniform1f)              \
  X(glUniform2f)              \
  X(glUniform3f)              \
  X(glUniform1i)              \
  X(glGenVertexArrays)        \
  X(glDeleteVertexArrays)     \
  X(glBindVertexArray)        \
  X(glDrawArraysInstanced)    \
  X(glGenFramebuffers)        \
  X(glDeleteFramebuffers)     \
  X(glBindFramebuffer)        \
  X(glFramebufferTexture2D)   \
  X(glCheckFramebufferStatus) \
  X(glDrawBuffers)            \
  X(glGenerateMipmap)         \
  X(glClearBufferfv)          \
  X(glGenSamplers)            \
  X(glDeleteSamplers)         \
  X(glBindSampler)            \
  X(glSamplerParameteri)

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
