// A headless OpenGL 4.1 core context, as the hosts give their plugins: EGL's surfaceless
// platform on Mesa (llvmpipe in CI), no window and no default framebuffer.
#pragma once

#include <string>

namespace host {

class HeadlessContext {
 public:
  HeadlessContext() = default;
  ~HeadlessContext();
  HeadlessContext(const HeadlessContext&) = delete;
  HeadlessContext& operator=(const HeadlessContext&) = delete;

  // Creates the context and makes it current on this thread. False with `Error()` set when
  // no 4.1 core context is to be had.
  bool Create(int major = 4, int minor = 1);
  void Destroy();
  bool MakeCurrent();
  bool Valid() const { return context_ != nullptr; }
  const std::string& Error() const { return error_; }

  // The context-level lookup of this API (eglGetProcAddress).
  static void* Lookup(const char* name);

 private:
  void* display_ = nullptr;
  void* context_ = nullptr;
  std::string error_;
};

}  // namespace host
