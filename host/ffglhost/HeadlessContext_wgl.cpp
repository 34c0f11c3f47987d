// The Windows backend: WGL needs a window's device context even when nothing is shown, so the
// context lives on a hidden window of its own. A 4.1 core context takes two steps: a legacy
// context makes wglCreateContextAttribsARB reachable, then that function makes the real one.
#include <GL/gl.h>
#include <GL/wglext.h>
#include <windows.h>

#include "ffglhost/HeadlessContext.h"
#include "ffglhost/HostGlFunctions.h"

namespace host {

namespace {

constexpr const wchar_t* kWindowClass = L"QorFXHeadlessContext";

// Registration reports success when an earlier Create already registered the class, so every
// Create can call this.
bool RegisterWindowClass() {
  WNDCLASSW windowClass{};
  windowClass.style = CS_OWNDC;  // one device context for the window's whole life
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kWindowClass;
  return RegisterClassW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Loaded once per process on first use and never freed; if the load fails it stays null and Lookup
// then answers null.
HMODULE OpenGl32() {
  static HMODULE module = LoadLibraryA("opengl32.dll");
  return module;
}

}  // namespace

HeadlessContext::~HeadlessContext() { Destroy(); }

bool HeadlessContext::Create(int major, int minor, const HeadlessContext* share) {
  Destroy();
  if (!RegisterWindowClass()) {
    error_ = "cannot register the window class";
    return false;
  }
  // Without WS_VISIBLE the window is never shown; its 16x16 size matters only as the owner of the
  // device context.
  HWND window = CreateWindowExW(0, kWindowClass, L"", WS_OVERLAPPEDWINDOW, 0, 0, 16, 16, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (window == nullptr) {
    error_ = "cannot create the hidden window";
    return false;
  }
  HDC dc = GetDC(window);
  // Stored before any further step so that Destroy on a later failure releases the DC and destroys
  // the window.
  display_ = dc;
  // Windows lets a window's pixel format be set once, so the legacy and core contexts both render
  // through this one.
  PIXELFORMATDESCRIPTOR format{};
  format.nSize = sizeof format;
  format.nVersion = 1;
  format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  format.iPixelType = PFD_TYPE_RGBA;
  format.cColorBits = 32;
  format.cAlphaBits = 8;
  format.iLayerType = PFD_MAIN_PLANE;
  const int chosen = ChoosePixelFormat(dc, &format);
  if (chosen == 0 || !SetPixelFormat(dc, chosen, &format)) {
    error_ = "no pixel format for OpenGL";
    Destroy();
    return false;
  }

  HGLRC legacy = wglCreateContext(dc);
  if (legacy == nullptr || !wglMakeCurrent(dc, legacy)) {
    if (legacy != nullptr) wglDeleteContext(legacy);
    error_ = "wglCreateContext failed";
    Destroy();
    return false;
  }
  // wglGetProcAddress answers for the current context, so the lookup has to happen while the
  // legacy context is current; the pointer is then used after that context is gone.
  auto createContextAttribs = reinterpret_cast<PFNWGLCREATECONTEXTATTRIBSARBPROC>(Lookup("wglCreateContextAttribsARB"));
  // The legacy context is deleted before the null check, so neither the success path nor the
  // missing-function path leaves it behind.
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(legacy);
  if (createContextAttribs == nullptr) {
    error_ = "wglCreateContextAttribsARB is missing";
    Destroy();
    return false;
  }
  // The list ends with 0. It asks for exactly major.minor in the core profile, 4.1 by default.
  const int attributes[] = {
      WGL_CONTEXT_MAJOR_VERSION_ARB,    major, WGL_CONTEXT_MINOR_VERSION_ARB, minor, WGL_CONTEXT_PROFILE_MASK_ARB,
      WGL_CONTEXT_CORE_PROFILE_BIT_ARB, 0};
  HGLRC context =
      createContextAttribs(dc, share != nullptr ? static_cast<HGLRC>(share->context_) : nullptr, attributes);
  if (context == nullptr) {
    error_ = "wglCreateContextAttribsARB for OpenGL core failed";
    Destroy();
    return false;
  }
  context_ = context;
  // The host's entry points are resolved through this context, so it has to be current before
  // LoadHostGlFunctions.
  if (!MakeCurrent()) {
    error_ = "wglMakeCurrent failed";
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
  return wglMakeCurrent(static_cast<HDC>(display_), static_cast<HGLRC>(context_)) == TRUE;
}

void HeadlessContext::Destroy() {
  if (context_ != nullptr) {
    // Clears the current context only when it is this one, so destroying one of two contexts
    // leaves the other current if it was.
    if (wglGetCurrentContext() == static_cast<HGLRC>(context_)) wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(static_cast<HGLRC>(context_));
  }
  if (display_ != nullptr) {
    HDC dc = static_cast<HDC>(display_);
    // Only the DC is kept, so the window is recovered from it for release and destruction.
    HWND window = WindowFromDC(dc);
    ReleaseDC(window, dc);
    DestroyWindow(window);
  }
  context_ = nullptr;
  display_ = nullptr;
}

void* HeadlessContext::Lookup(const char* name) {
  // wglGetProcAddress answers NULL (or, from some drivers, 1, 2, 3 or -1) for the OpenGL 1.1
  // names, which only opengl32.dll exports.
  const auto p = reinterpret_cast<INT_PTR>(wglGetProcAddress(name));
  if (p != 0 && p != 1 && p != 2 && p != 3 && p != -1) return reinterpret_cast<void*>(p);
  // Names that wglGetProcAddress does not answer fall through to opengl32.dll's exports; a name in
  // neither yields null.
  HMODULE opengl32 = OpenGl32();
  return opengl32 ? reinterpret_cast<void*>(GetProcAddress(opengl32, name)) : nullptr;
}

}  // namespace host
