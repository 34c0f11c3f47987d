// The live command's window: GLFW with an OpenGL 4.1 core context (the plugin runs on it), the
// output drawn over a checkerboard with its aspect kept, and the parameter panel beside it.
// Everything it owns is released in Close, with its context current.
#pragma once

#include <string>

#include "ffglhost/HostGl.h"
#include "live/PanelModel.h"
#include "live/PanelView.h"

struct GLFWwindow;

namespace host {

// Keys arrive through GLFW's callback and are acted on in the frame loop, then cleared.
struct KeyPresses {
  bool fire = false;              // Space: the first event parameter
  bool togglePanel = false;       // Tab
  bool toggleFullScreen = false;  // F
  bool quit = false;              // Esc
  int taps = 0;                   // T: tap tempo
};

class LiveWindow {
 public:
  // Hidden until Show. False with `error` set when there is no window system or no 4.1 core
  // context; the context is current on success.
  bool Open(std::string& error);
  // The window sized for the panel and the output, then shown.
  void Show(int outputWidth, int outputHeight);
  void Close();
  void MakeCurrent();

  // The entry points of the window's context, for the host library.
  static void* Lookup(const char* name);

  // Events since the last call; true while the window stays open.
  bool Poll();
  KeyPresses& Keys() { return keys_; }
  void ToggleFullScreen();

  // One picture: the output (premultiplied) over the checkerboard, the panel unless null. With
  // `windowShot` the whole window is also written there as a PNG. False with `error` set when
  // that write fails.
  bool Draw(const HostFramebuffer& output, PanelModel* panel, const PanelStatus& status, const std::string& windowShot,
            std::string& error);

 private:
  GLFWwindow* window_ = nullptr;
  bool imgui_ = false;
  unsigned int checker_ = 0;
  KeyPresses keys_;
  int windowedX_ = 0, windowedY_ = 0, windowedW_ = 0, windowedH_ = 0;
};

}  // namespace host
