// GlFunctions: the process-wide table of the OpenGL entry points above 1.1 that the plugin calls.
//
// The table is filled once per process, all or nothing, on the context of the first GL
// instantiation (the host binding decides when). Slots stay null until resolved. The table
// is a plain mutable struct so that a test can wrap a slot (for example to count calls).
#pragma once

#include <cstdint>

#include "gl/GlApi.h"

namespace fxgl {

// X(type suffix, name) for every entry, in resolution order.
#define FXGL_FUNCTION_LIST(X)                             \
  X(ACTIVETEXTURE, glActiveTexture)                       \
  X(BLENDEQUATION, glBlendEquation)                       \
  X(BLENDEQUATIONSEPARATE, glBlendEquationSeparate)       \
  X(BLENDFUNCSEPARATE, glBlendFuncSeparate)               \
  X(BLENDCOLOR, glBlendColor)                             \
  X(TEXIMAGE3D, glTexImage3D)                             \
  X(TEXSUBIMAGE3D, glTexSubImage3D)                       \
  X(GENBUFFERS, glGenBuffers)                             \
  X(DELETEBUFFERS, glDeleteBuffers)                       \
  X(BINDBUFFER, glBindBuffer)                             \
  X(BUFFERDATA, glBufferData)                             \
  X(BUFFERSUBDATA, glBufferSubData)                       \
  X(MAPBUFFERRANGE, glMapBufferRange)                     \
  X(UNMAPBUFFER, glUnmapBuffer)                           \
  X(CREATESHADER, glCreateShader)                         \
  X(SHADERSOURCE, glShaderSource)                         \
  X(COMPILESHADER, glCompileShader)                       \
  X(GETSHADERIV, glGetShaderiv)                           \
  X(GETSHADERINFOLOG, glGetShaderInfoLog)                 \
  X(DELETESHADER, glDeleteShader)                         \
  X(CREATEPROGRAM, glCreateProgram)                       \
  X(ATTACHSHADER, glAttachShader)                         \
  X(DETACHSHADER, glDetachShader)                         \
  X(LINKPROGRAM, glLinkProgram)                           \
  X(GETPROGRAMIV, glGetProgramiv)                         \
  X(GETPROGRAMINFOLOG, glGetProgramInfoLog)               \
  X(DELETEPROGRAM, glDeleteProgram)                       \
  X(USEPROGRAM, glUseProgram)                             \
  X(GETUNIFORMLOCATION, glGetUniformLocation)             \
  X(GETATTRIBLOCATION, glGetAttribLocation)               \
  X(BINDATTRIBLOCATION, glBindAttribLocation)             \
  X(BINDFRAGDATALOCATION, glBindFragDataLocation)         \
  X(UNIFORM1F, glUniform1f)                               \
  X(UNIFORM2F, glUniform2f)                               \
  X(UNIFORM3F, glUniform3f)                               \
  X(UNIFORM4F, glUniform4f)                               \
  X(UNIFORM1I, glUniform1i)                               \
  X(UNIFORM2I, glUniform2i)                               \
  X(UNIFORM1FV, glUniform1fv)                             \
  X(UNIFORM2FV, glUniform2fv)                             \
  X(UNIFORM3FV, glUniform3fv)                             \
  X(UNIFORM4FV, glUniform4fv)                             \
  X(UNIFORM1IV, glUniform1iv)                             \
  X(UNIFORMMATRIX3FV, glUniformMatrix3fv)                 \
  X(UNIFORMMATRIX4FV, glUniformMatrix4fv)                 \
  X(GENVERTEXARRAYS, glGenVertexArrays)                   \
  X(DELETEVERTEXARRAYS, glDeleteVertexArrays)             \
  X(BINDVERTEXARRAY, glBindVertexArray)                   \
  X(ENABLEVERTEXATTRIBARRAY, glEnableVertexAttribArray)   \
  X(DISABLEVERTEXATTRIBARRAY, glDisableVertexAttribArray) \
  X(VERTEXATTRIBPOINTER, glVertexAttribPointer)           \
  X(VERTEXATTRIBDIVISOR, glVertexAttribDivisor)           \
  X(DRAWARRAYSINSTANCED, glDrawArraysInstanced)           \
  X(DRAWELEMENTSINSTANCED, glDrawElementsInstanced)       \
  X(GENFRAMEBUFFERS, glGenFramebuffers)                   \
  X(DELETEFRAMEBUFFERS, glDeleteFramebuffers)             \
  X(BINDFRAMEBUFFER, glBindFramebuffer)                   \
  X(FRAMEBUFFERTEXTURE2D, glFramebufferTexture2D)         \
  X(FRAMEBUFFERTEXTURELAYER, glFramebufferTextureLayer)   \
  X(CHECKFRAMEBUFFERSTATUS, glCheckFramebufferStatus)     \
  X(BLITFRAMEBUFFER, glBlitFramebuffer)                   \
  X(DRAWBUFFERS, glDrawBuffers)                           \
  X(GENERATEMIPMAP, glGenerateMipmap)                     \
  X(CLEARBUFFERFV, glClearBufferfv)                       \
  X(FENCESYNC, glFenceSync)                               \
  X(CLIENTWAITSYNC, glClientWaitSync)                     \
  X(DELETESYNC, glDeleteSync)                             \
  X(GETSTRINGI, glGetStringi)

struct GlFunctions {
#define FXGL_DECLARE_SLOT(suffix, name) PFNGL##suffix##PROC name = nullptr;
  FXGL_FUNCTION_LIST(FXGL_DECLARE_SLOT)
#undef FXGL_DECLARE_SLOT
};

#define FXGL_COUNT_SLOT(suffix, name) +1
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
