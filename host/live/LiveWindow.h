// The live command's window: GLFW with an OpenGL 4.1 core context (the plugin runs on it), the
// output drawn over a checkerboard with its aspect kept, and the parameter panel beside it.
// Everything it owns is released in Close, with its context current. Keys go through a KeyQueue.
#pragma once

#include <imgui.h>

#include <chrono>
#include <string>
#include <vector>

#include "ffglhost/HostGl.h"
#include "live/KeyQueue.h"
#include "live/PanelModel.h"
#include "live/PanelView.h"

struct GLFWwindow;

namespace host {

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

  // Events since the last call, this frame's share of the keys in Keys(); true while the window
  // stays open.
  bool Poll();
  KeyPresses& Keys() { return keys_; }
  void ToggleFullScreen();
  // Waits for the next frame's time, taking events (and stamping keys) as they come.
  void WaitUntil(std::chrono::steady_clock::time_point deadline);
  // Timed key events from a script (ParseKeyScript), on a clock that starts at the first Poll.
  void Script(const std::vector<KeyEvent>& events) { script_ = events; }

  // One picture: the output (premultiplied) over the checkerboard, the panel unless null. With
  // `windowShot` the whole window is also written there as a PNG. False with `error` set when
  // that write fails.
  bool Draw(const HostFramebuffer& output, PanelModel* panel, const PanelStatus& status, const std::string& windowShot,
            std::string& error);

 private:
  void FeedPanel();

  GLFWwindow* window_ = nullptr;
  bool imgui_ = false;
  unsigned int checker_ = 0;
  KeyQueue queue_;
  KeyPresses keys_;
  std::vector<KeyEvent> forPanel_;  // this frame's events for the panel
  std::vector<KeyEvent> script_;
  size_t scripted_ = 0;  // script events already queued
  double scriptStart_ = -1.0;
  bool releaseClick_ = false;  // a scripted click's button goes up the frame after
  ImVec2 clickAt_;
  std::vector<ControlSpot> spots_;  // where the last panel drew its controls
  int windowedX_ = 0, windowedY_ = 0, windowedW_ = 0, windowedH_ = 0;
};

}  // namespace host
