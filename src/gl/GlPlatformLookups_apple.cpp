// The GL lookups of macOS, which has no context-level lookup: every entry point of the core
// profile is an exported symbol of the OpenGL framework. The framework lives in the dyld
// shared cache, not as a file, so it is opened by its install name; the host has it loaded
// already, and dlopen only takes another reference.
#include <dlfcn.h>

#include "gl/GlFunctions.h"

namespace fxgl {
namespace {

constexpr const char* kOpenGlFramework = "/System/Library/Frameworks/OpenGL.framework/Versions/A/OpenGL";

void* OpenFramework() { return dlopen(kOpenGlFramework, RTLD_LAZY | RTLD_LOCAL); }
void* FrameworkLookup(void* library, const char* name) { return dlsym(library, name); }

}  // namespace

// No context lookup: every name goes to the framework, which the loader opens once.
GlLookups PlatformGlLookups() { return GlLookups{nullptr, &OpenFramework, &FrameworkLookup}; }

}  // namespace fxgl
