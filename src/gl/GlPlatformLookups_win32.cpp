// The GL lookups of Windows: wglGetProcAddress on the current context, then opengl32.dll,
// which exports the OpenGL 1.1 names that wglGetProcAddress does not answer.
#include <windows.h>

#include "gl/GlFunctions.h"

namespace fxgl {
namespace {

void* WglLookup(const char* name) { return reinterpret_cast<void*>(wglGetProcAddress(name)); }
void* OpenOpenGl32() { return reinterpret_cast<void*>(LoadLibraryA("opengl32.dll")); }
void* ModuleLookup(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace

GlLookups PlatformGlLookups() { return GlLookups{&WglLookup, &OpenOpenGl32, &ModuleLookup}; }

}  // namespace fxgl
