/*
 * Runs the live window: a hidden GLFW window with an OpenGL 4.1 core context, a 2×2 checker
 * texture, and ImGui on top. Key and character callbacks push time-stamped events into the
 * KeyQueue held in the window's user pointer. Each frame, Poll gathers events, adds scripted
 * events that are due, and hands both the queue's key output and this frame's panel events to
 * Take. Draw then starts an ImGui frame, injects those panel events, and draws the checkerboard,
 * the premultiplied output and the panel. It can write the back buffer as a PNG before swapping.
 * Open must succeed before Poll or Draw, because both use the ImGui context. Close releases
 * everything with the context current.
 */
#include "live/LiveWindow.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "ffglhost/HostGlFunctions.h"
#include "media/ImageIO.h"
#include "media/OutputFiles.h"

namespace host {
namespace {

constexpr float kPanelWidth = 380.0f;
constexpr int kCheckerCell = 12;  // window pixels per checkerboard square

// Keys are queued with the time they came; the frame loop takes them in order (KeyQueue).
void OnKey(GLFWwindow* window, int key, int, int action, int mods) {
  KeyEvent e;
  e.key = key;
  e.action = action;
  e.mods = mods;
  e.seconds = glfwGetTime();
  // The user pointer is set to `queue_` in Open, so these callbacks rely on Open having run.
  static_cast<KeyQueue*>(glfwGetWindowUserPointer(window))->Push(e);
}

void OnChar(GLFWwindow* window, unsigned int codepoint) {
  KeyEvent e;
  // Only the codepoint is set. FeedPanel passes events whose key is 0 to ImGui as characters.
  e.codepoint = codepoint;
  e.seconds = glfwGetTime();
  static_cast<KeyQueue*>(glfwGetWindowUserPointer(window))->Push(e);
}

// The output is premultiplied: drawn with ONE, not ImGui's SRC_ALPHA.
void PremultipliedBlend(const ImDrawList*, const ImDrawCmd*) { glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA); }

// The largest rectangle of the output's aspect inside the area, centred.
void FitRect(float areaX, float areaY, float areaW, float areaH, int w, int h, ImVec2& p0, ImVec2& p1) {
  // For example, an 800×600 area and a 1920×1080 output give scale = min(0.417, 0.556) = 0.417, so
  // the image is 800×450 with p0.y = 75.
  const float scale = std::min(areaW / static_cast<float>(w), areaH / static_cast<float>(h));
  const float dw = static_cast<float>(w) * scale;
  const float dh = static_cast<float>(h) * scale;
  p0 = ImVec2(areaX + 0.5f * (areaW - dw), areaY + 0.5f * (areaH - dh));
  p1 = ImVec2(p0.x + dw, p0.y + dh);
}

// The GL texture name is widened through intptr_t into ImGui's pointer-sized texture id.
ImTextureID Texture(uint32_t name) { return reinterpret_cast<ImTextureID>(static_cast<intptr_t>(name)); }

// The back buffer as it is about to be shown (rows bottom to top), written as an opaque PNG.
bool WriteWindowShot(const std::string& path, int width, int height, std::string& error) {
  // The first factor is size_t, so the byte count is computed in size_t rather than int.
  std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
  // Puts back GL's default pack alignment for later reads.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  std::vector<float> rgba(bytes.size());
  // Colour bytes are scaled to 0..1 (51 becomes 0.2), and every alpha is forced to 1.
  for (size_t i = 0; i < bytes.size(); ++i) rgba[i] = (i % 4 == 3) ? 1.0f : bytes[i] / 255.0f;
  return WriteFileAtomically(RealFiles(), path, EncodePng(ImageView(rgba, width, height)), error);
}

}  // namespace

void* LiveWindow::Lookup(const char* name) { return reinterpret_cast<void*>(glfwGetProcAddress(name)); }

bool LiveWindow::Open(std::string& error) {
  glfwSetErrorCallback([](int, const char* text) { std::fprintf(stderr, "qorfx live: GLFW: %s\n", text); });
  if (!glfwInit()) {
    error = "no window system (is DISPLAY set? headless runs go through xvfb-run)";
    return false;
  }
  glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
  glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
  glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
  glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
  // Shown by Show once the output's size, which needs the context's limits, is known.
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  // The starting size only matters until Show resizes the window.
  window_ = glfwCreateWindow(1024, 640, "qorfx live", nullptr, nullptr);
  if (window_ == nullptr) {
    error = "cannot open a window with an OpenGL 4.1 core context";
    return false;
  }
  glfwMakeContextCurrent(window_);
  glfwSwapInterval(0);  // the frame loop keeps its own pace
  // This is the queue that OnKey and OnChar read back from the window.
  glfwSetWindowUserPointer(window_, &queue_);
  // The texture is two greys with matching diagonal cells. With REPEAT and NEAREST, texture
  // coordinates above 1 tile it in sharp squares, which Draw relies on.
  const unsigned char texels[16] = {150, 150, 150, 255, 100, 100, 100, 255, 100, 100, 100, 255, 150, 150, 150, 255};
  glGenTextures(1, &checker_);
  glBindTexture(GL_TEXTURE_2D, checker_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glBindTexture(GL_TEXTURE_2D, 0);
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;  // nothing written where the user happens to be
  StylePanel();
  // Both backends must start. The GLFW backend installs its own callbacks here, and the key and
  // character ones are replaced just below.
  imgui_ = ImGui_ImplGlfw_InitForOpenGL(window_, true) && ImGui_ImplOpenGL3_Init("#version 410 core");
  if (!imgui_) {
    error = "cannot start the parameter panel's drawing";
    return false;
  }
  // In place of ImGui's own, which would set the key's state at once and lose a press and release
  // that fall between two frames; ImGui keeps its mouse, scroll and focus callbacks.
  glfwSetKeyCallback(window_, OnKey);
  glfwSetCharCallback(window_, OnChar);
  return true;
}

// Room for the panel beside the output at its own size (at least a comfortable view), within
// the screen.
void LiveWindow::Show(int outputWidth, int outputHeight) {
  // For example, a 640×480 output gives 380 + 720 = 1100 × 860. Each side is then capped at 90% of
  // the monitor's work area, using integer arithmetic.
  int w = static_cast<int>(kPanelWidth) + std::max(outputWidth, 720);
  int h = std::max(outputHeight, 860);
  if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
    int x = 0, y = 0, areaW = 0, areaH = 0;
    glfwGetMonitorWorkarea(monitor, &x, &y, &areaW, &areaH);
    if (areaW > 0 && areaH > 0) {
      w = std::min(w, areaW * 9 / 10);
      h = std::min(h, areaH * 9 / 10);
    }
  }
  glfwSetWindowSize(window_, w, h);
  glfwShowWindow(window_);
}

void LiveWindow::MakeCurrent() {
  if (window_ != nullptr) glfwMakeContextCurrent(window_);
}

void LiveWindow::Close() {
  if (window_ != nullptr) {
    glfwMakeContextCurrent(window_);
    if (imgui_) {
      ImGui_ImplOpenGL3_Shutdown();
      ImGui_ImplGlfw_Shutdown();
    }
    // The ImGui context is destroyed even when its backends failed to start.
    if (ImGui::GetCurrentContext() != nullptr) ImGui::DestroyContext();
    if (checker_ != 0) glDeleteTextures(1, &checker_);
    glfwDestroyWindow(window_);
    glfwTerminate();
  }
  // These reset even without a window, so a second Close does nothing.
  checker_ = 0;
  imgui_ = false;
  window_ = nullptr;
}

bool LiveWindow::Poll() {
  glfwPollEvents();
  const double now = glfwGetTime();
  // The script clock starts at the first Poll.
  if (scriptStart_ < 0.0) scriptStart_ = now;
  // Each scripted event is queued once, as soon as its offset has passed. Its time is made
  // absolute, so an event at 0.5 s with the clock starting at 2.0 is stamped 2.5.
  for (; scripted_ < script_.size() && scriptStart_ + script_[scripted_].seconds <= now; ++scripted_) {
    KeyEvent e = script_[scripted_];
    e.seconds += scriptStart_;
    queue_.Push(e);
  }
  // As the last frame left it (io.WantTextInput would lag a frame behind).
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  PanelFocus focus = PanelFocus::kNothing;
  // An active text field takes priority over an open popup. Take receives the focus along with
  // both outputs.
  if (g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID)
    focus = PanelFocus::kTextField;
  else if (g.OpenPopupStack.Size > 0)
    focus = PanelFocus::kPopup;
  // Cleared first so that `forPanel_` holds only this Poll's events.
  forPanel_.clear();
  queue_.Take(focus, keys_, forPanel_);
  // The window stays open until the user closes it or the quit key is pressed.
  return !glfwWindowShouldClose(window_) && !keys_.quit;
}

void LiveWindow::WaitUntil(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // glfwWaitEventsTimeout returns on any event, so the remaining time is recomputed until the
    // deadline passes.
    const double left = std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0.0) return;
    glfwWaitEventsTimeout(left);
  }
}

// This frame's panel events into ImGui's input, after the backend has read the mouse.
void LiveWindow::FeedPanel() {
  ImGuiIO& io = ImGui::GetIO();
  // A click injected last frame is released now at the same spot, so ImGui sees one frame with the
  // button down and one with it up.
  if (releaseClick_) {
    io.MousePos = clickAt_;
    io.MouseDown[0] = false;
    releaseClick_ = false;
  }
  for (const KeyEvent& e : forPanel_) {
    if (e.key == KeyEvent::kClick) {
      // Clicks aim at controls by label, using the spots recorded by the last DrawPanel. Labels
      // with no matching spot are skipped.
      const auto spot =
          std::find_if(spots_.begin(), spots_.end(), [&](const ControlSpot& s) { return s.label == e.label; });
      if (spot == spots_.end()) continue;
      clickAt_ = spot->centre;
      io.MousePos = clickAt_;
      io.MouseDown[0] = true;
      releaseClick_ = true;
    } else if (e.key == 0) {
      io.AddInputCharacter(e.codepoint);
    } else if (e.key >= 0 && e.key < IM_ARRAYSIZE(io.KeysDown) && e.action != GLFW_REPEAT) {
      io.KeysDown[e.key] = e.action == GLFW_PRESS;
    }
  }
  // The modifier flags are rebuilt from the key states, because the replaced callback no longer
  // sets them.
  io.KeyCtrl = io.KeysDown[GLFW_KEY_LEFT_CONTROL] || io.KeysDown[GLFW_KEY_RIGHT_CONTROL];
  io.KeyShift = io.KeysDown[GLFW_KEY_LEFT_SHIFT] || io.KeysDown[GLFW_KEY_RIGHT_SHIFT];
  io.KeyAlt = io.KeysDown[GLFW_KEY_LEFT_ALT] || io.KeysDown[GLFW_KEY_RIGHT_ALT];
  io.KeySuper = io.KeysDown[GLFW_KEY_LEFT_SUPER] || io.KeysDown[GLFW_KEY_RIGHT_SUPER];
  // Cleared so that no event is fed to ImGui twice.
  forPanel_.clear();
}

void LiveWindow::ToggleFullScreen() {
  // When already on a monitor, the window returns to the position and size saved on the way in.
  if (glfwGetWindowMonitor(window_) != nullptr) {
    glfwSetWindowMonitor(window_, nullptr, windowedX_, windowedY_, windowedW_, windowedH_, 0);
    return;
  }
  GLFWmonitor* monitor = glfwGetPrimaryMonitor();
  const GLFWvidmode* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
  if (mode == nullptr) return;
  // Saved before switching, so the next toggle can restore them.
  glfwGetWindowPos(window_, &windowedX_, &windowedY_);
  glfwGetWindowSize(window_, &windowedW_, &windowedH_);
  glfwSetWindowMonitor(window_, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
}

bool LiveWindow::Draw(const HostFramebuffer& output, PanelModel* panel, const PanelStatus& status,
                      const std::string& windowShot, std::string& error) {
  int fbWidth = 0, fbHeight = 0;
  glfwGetFramebufferSize(window_, &fbWidth, &fbHeight);
  // Draws to the window's own framebuffer, whatever was bound before.
  hostGl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, fbWidth, fbHeight);
  glClearColor(0.08f, 0.08f, 0.09f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);  // the plugin is handed GL's default state
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  // Runs after the backend's NewFrame has read the real mouse, so an injected click's position and
  // button take its place.
  FeedPanel();
  ImGui::NewFrame();
  // Closes every open popup.
  if (keys_.closePopup) ImGui::ClosePopupToLevel(0, true);
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const float left = panel != nullptr ? kPanelWidth : 0.0f;
  ImVec2 p0, p1;
  // The minimum of 1 keeps the fit area positive when the window is tiny.
  FitRect(left, 0.0f, std::max(display.x - left, 1.0f), std::max(display.y, 1.0f), static_cast<int>(output.width),
          static_cast<int>(output.height), p0, p1);
  ImDrawList* back = ImGui::GetBackgroundDrawList();
  // Each texture repeat spans two squares of 12 pixels. A 480-pixel-wide image gets UV 20, which
  // is 40 squares.
  const float cells = 2.0f * kCheckerCell;
  back->AddImage(Texture(checker_), p0, p1, ImVec2(0, 0), ImVec2((p1.x - p0.x) / cells, (p1.y - p0.y) / cells));
  // The blend change applies only to the output image. The reset callback then gives ImGui back
  // its own render state.
  back->AddCallback(PremultipliedBlend, nullptr);
  // GL rows run bottom to top.
  back->AddImage(Texture(output.texture), p0, p1, ImVec2(0, 1), ImVec2(1, 0));
  back->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
  const bool quitArmed = queue_.QuitArmed(glfwGetTime());
  if (panel != nullptr) {
    PanelStatus shown = status;
    shown.quitArmed = quitArmed;
    DrawPanel(*panel, shown, kPanelWidth, display.y, spots_);
  } else if (quitArmed) {
    ImGui::GetForegroundDrawList()->AddText(ImVec2(p0.x + 8.0f, p0.y + 8.0f), IM_COL32(255, 255, 255, 255),
                                            kQuitPrompt);
  }
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  // The back buffer is read before the swap. If the write fails, the function returns before
  // swapping.
  if (!windowShot.empty() && !WriteWindowShot(windowShot, fbWidth, fbHeight, error)) return false;
  glfwSwapBuffers(window_);
  return true;
}

}  // namespace host
