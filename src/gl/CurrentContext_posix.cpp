// Linux and the other ELF systems: whichever of EGL and GLX the host has loaded and made a
// context current with. Neither is linked, as for the entry-point lookups.
#include <dlfcn.h>

#include <mutex>

#include "gl/CurrentContext.h"

namespace fxgl {
namespace {

using GetCurrentContext = void* (*)();

struct CurrentContextApis {
  GetCurrentContext egl = nullptr;
  GetCurrentContext glx = nullptr;
};

GetCurrentContext LoadedFunction(const char* const* libraries, const char* symbol) {
  for (const char* const* lib = libraries; *lib != nullptr; ++lib) {
    // RTLD_NOLOAD: only libraries the host already has in the process.
    if (void* h = dlopen(*lib, RTLD_LAZY | RTLD_NOLOAD)) {
      if (void* s = dlsym(h, symbol)) return reinterpret_cast<GetCurrentContext>(s);
    }
  }
  return nullptr;
}

const CurrentContextApis& Apis() {
  static CurrentContextApis apis;
  static std::once_flag once;
  std::call_once(once, [] {
    static const char* const kEgl[] = {"libEGL.so.1", "libEGL.so", nullptr};
    static const char* const kGlx[] = {"libGLX.so.0", "libGL.so.1", "libGL.so", nullptr};
    apis.egl = LoadedFunction(kEgl, "eglGetCurrentContext");
    apis.glx = LoadedFunction(kGlx, "glXGetCurrentContext");
  });
  return apis;
}

}  // namespace

void* CurrentGlContext() {
  const CurrentContextApis& a = Apis();
  if (a.egl != nullptr) {
    if (void* context = a.egl()) return context;
  }
  return a.glx != nullptr ? a.glx() : nullptr;
}

}  // namespace fxgl
