// The GL lookups of Linux and the other ELF systems: the lookup of whichever API (EGL or GLX)
// has a context current, then the system GL library through dlopen. Neither EGL nor GLX is
// linked: a host brings the one it uses, and the plugin finds it already loaded in the process.
#include <dlfcn.h>

#include <mutex>

#include "gl/GlFunctions.h"

namespace fxgl {
namespace {

using EglGetCurrentContext = void* (*)();
using EglGetProcAddress = void* (*)(const char*);
using GlxGetCurrentContext = void* (*)();
using GlxGetProcAddress = void* (*)(const unsigned char*);

struct ContextApis {
  EglGetCurrentContext eglCurrent = nullptr;
  EglGetProcAddress eglLookup = nullptr;
  GlxGetCurrentContext glxCurrent = nullptr;
  GlxGetProcAddress glxLookup = nullptr;
};

void* LoadedSymbol(const char* const* libraries, const char* symbol) {
  for (const char* const* lib = libraries; *lib != nullptr; ++lib) {
    // RTLD_NOLOAD: only libraries the host already has in the process.
    if (void* h = dlopen(*lib, RTLD_LAZY | RTLD_NOLOAD)) {
      if (void* s = dlsym(h, symbol)) return s;
    }
  }
  return nullptr;
}

const ContextApis& Apis() {
  static ContextApis apis;
  static std::once_flag once;
  std::call_once(once, [] {
    static const char* const kEgl[] = {"libEGL.so.1", "libEGL.so", nullptr};
    static const char* const kGlx[] = {"libGLX.so.0", "libGL.so.1", "libGL.so", nullptr};
    apis.eglCurrent = reinterpret_cast<EglGetCurrentContext>(LoadedSymbol(kEgl, "eglGetCurrentContext"));
    apis.eglLookup = reinterpret_cast<EglGetProcAddress>(LoadedSymbol(kEgl, "eglGetProcAddress"));
    apis.glxCurrent = reinterpret_cast<GlxGetCurrentContext>(LoadedSymbol(kGlx, "glXGetCurrentContext"));
    apis.glxLookup = reinterpret_cast<GlxGetProcAddress>(LoadedSymbol(kGlx, "glXGetProcAddressARB"));
  });
  return apis;
}

void* ContextLookup(const char* name) {
  const ContextApis& a = Apis();
  if (a.eglCurrent && a.eglLookup && a.eglCurrent() != nullptr) return a.eglLookup(name);
  if (a.glxCurrent && a.glxLookup && a.glxCurrent() != nullptr)
    return a.glxLookup(reinterpret_cast<const unsigned char*>(name));
  return nullptr;
}

void* OpenSystemGl() {
  if (void* h = dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL)) return h;
  return dlopen("libOpenGL.so.0", RTLD_LAZY | RTLD_LOCAL);
}

void* LibraryLookup(void* library, const char* name) { return dlsym(library, name); }

}  // namespace

GlLookups PlatformGlLookups() { return GlLookups{&ContextLookup, &OpenSystemGl, &LibraryLookup}; }

}  // namespace fxgl
