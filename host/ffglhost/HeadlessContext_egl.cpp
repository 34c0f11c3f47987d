// The Linux backend: EGL's surfaceless platform on Mesa (llvmpipe in CI), no window and no
// default framebuffer.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

#include "ffglhost/HeadlessContext.h"
#include "ffglhost/HostGlFunctions.h"

namespace host {

namespace {

// Prefers Mesa's surfaceless platform when eglGetPlatformDisplayEXT resolves and the client
// extension string names it. Otherwise, or when that platform yields no display, it falls back to
// the default display, which can itself be EGL_NO_DISPLAY.
EGLDisplay OpenDisplay() {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  // Queried on EGL_NO_DISPLAY, this returns the client extensions; it may be null, so the check
  // guards strstr.
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (getPlatformDisplay != nullptr && clientExtensions != nullptr &&
      std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless") != nullptr) {
    EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d != EGL_NO_DISPLAY) return d;
  }
  return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

}  // namespace

HeadlessContext::~HeadlessContext() { Destroy(); }

bool HeadlessContext::Create(int major, int minor, const HeadlessContext* share) {
  // A second Create first drops the earlier context, so one object holds at most one context.
  Destroy();
  EGLDisplay display = OpenDisplay();
  if (display == EGL_NO_DISPLAY) {
    error_ = "no EGL display";
    return false;
  }
  EGLint eglMajor = 0, eglMinor = 0;
  if (!eglInitialize(display, &eglMajor, &eglMinor)) {
    error_ = "eglInitialize failed";
    return false;
  }
  // display_ is stored only once initialisation succeeds, so Destroy only ever calls
  // eglMakeCurrent on an initialised display.
  display_ = display;
  if (!eglBindAPI(EGL_OPENGL_API)) {
    error_ = "eglBindAPI(EGL_OPENGL_API) failed";
    return false;
  }
  // Asks for 8-bit RGBA able to back a pbuffer and render desktop OpenGL; only the first matching
  // config is taken.
  const EGLint configAttribs[] = {EGL_SURFACE_TYPE,
                                  EGL_PBUFFER_BIT,
                                  EGL_RENDERABLE_TYPE,
                                  EGL_OPENGL_BIT,
                                  EGL_RED_SIZE,
                                  8,
                                  EGL_GREEN_SIZE,
                                  8,
                                  EGL_BLUE_SIZE,
                                  8,
                                  EGL_ALPHA_SIZE,
                                  8,
                                  EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count == 0) {
    // Surfaceless contexts need no surface type; try once more without it.
    const EGLint anyConfig[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    if (!eglChooseConfig(display, anyConfig, &config, 1, &count) || count == 0) {
      error_ = "no EGL config for desktop OpenGL";
      return false;
    }
  }
  // Requests exactly major.minor in the core profile, 4.1 by default. With `share`, objects come
  // from the other context, which must use a compatible display and config or creation fails.
  const EGLint contextAttribs[] = {
      EGL_CONTEXT_MAJOR_VERSION,           major,   EGL_CONTEXT_MINOR_VERSION, minor, EGL_CONTEXT_OPENGL_PROFILE_MASK,
      EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  EGLContext context = eglCreateContext(
      display, config, share != nullptr ? static_cast<EGLContext>(share->context_) : EGL_NO_CONTEXT, contextAttribs);
  if (context == EGL_NO_CONTEXT) {
    error_ = "eglCreateContext for OpenGL core failed";
    return false;
  }
  context_ = context;
  // LoadHostGlFunctions fills hostGl on the current context, so the context must be current before
  // the lookup runs.
  if (!MakeCurrent()) {
    error_ = "eglMakeCurrent failed";
    Destroy();
    return false;
  }
  if (!LoadHostGlFunctions(&Lookup)) {
    error_ = "the context lacks an OpenGL entry point the host needs";
    Destroy();
    return false;
  }
  return true;
}

bool HeadlessContext::MakeCurrent() {
  if (context_ == nullptr) return false;
  // No draw or read surface is bound; the context renders only into framebuffer objects the host
  // creates.
  return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(context_)) == EGL_TRUE;
}

void HeadlessContext::Destroy() {
  if (display_ != nullptr) {
    // Releasing the context from this thread first lets eglDestroyContext free it at once rather
    // than deferring until it stops being current.
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (context_ != nullptr) eglDestroyContext(display_, static_cast<EGLContext>(context_));
  }
  // The display stays initialised: EGL displays are process-wide and cheap to keep.
  context_ = nullptr;
  display_ = nullptr;
}

// Every name, OpenGL 1.1 included, goes through eglGetProcAddress.
void* HeadlessContext::Lookup(const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

}  // namespace host
