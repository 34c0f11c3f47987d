// A headless OpenGL 4.1 core context, as the hosts give their plugins, with no default
// framebuffer in use: EGL's surfaceless platform on Linux, WGL on a hidden window on Windows
// (one backend file per API).
#pragma once

#include <string>

namespace host {

class HeadlessContext {
 public:
  HeadlessContext() = default;
  ~HeadlessContext();
  HeadlessContext(const HeadlessContext&) = delete;
  HeadlessContext& operator=(const HeadlessContext&) = delete;

  // Creates the context, makes it current on this thread and resolves the host's GL entries
  // (HostGlFunctions.h). False with `Error()` set when no 4.1 core context is to be had.
  // With `share`, the new context shares that one's objects (textures, buffers, programs;
  // never framebuffers or vertex arrays), as a host's second context may.
  bool Create(int major = 4, int minor = 1, const HeadlessContext* share = nullptr);
  void Destroy();
  bool MakeCurrent();
  bool Valid() const { return context_ != nullptr; }
  const std::string& Error() const { return error_; }

  // The context-level lookup of this API (eglGetProcAddress; wglGetProcAddress with
  // opengl32.dll for the OpenGL 1.1 names it does not answer).
  static void* Lookup(const char* name);

 private:
  void* display_ = nullptr;  // EGLDisplay; the hidden window's HDC
  void* context_ = nullptr;  // EGLContext; HGLRC
  std::string error_;
};

}  // namespace host
