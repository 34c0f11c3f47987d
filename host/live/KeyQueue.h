// The live window's keys as events, queued by GLFW's callbacks in the order they came and each
// stamped with its own time, then handed out a frame at a time: a press and its release that fall
// between two frames both reach the panel (in consecutive frames), and a tap is timed from its key
// event, not from the frame that handles it. Esc closes what the panel has open first; with
// nothing open, quitting takes a second Esc within a second.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace host {

struct KeyEvent {
  int key = 0;             // a GLFW key code; 0 for a typed character, kClick for a scripted click
  int action = 0;          // GLFW_PRESS, GLFW_RELEASE or GLFW_REPEAT
  int mods = 0;            // GLFW_MOD_* at the event
  unsigned codepoint = 0;  // the typed character
  double seconds = 0.0;    // when it happened, on the window's clock
  std::string label;       // the control a scripted click lands on
  static constexpr int kClick = -1;
};

// What the panel has open, which decides who a key is for.
enum class PanelFocus { kNothing, kPopup, kTextField };

// What one frame's events ask of the window.
struct KeyPresses {
  bool fire = false;              // Space: the first event parameter
  bool togglePanel = false;       // Tab
  bool toggleFullScreen = false;  // F
  bool closePopup = false;        // Esc with a drop-down or colour picker open
  bool quit = false;              // Esc twice within a second with nothing open
  std::vector<double> taps;       // T: tap tempo, each at its key event's time
};

class KeyQueue {
 public:
  static constexpr double kQuitWindow = 1.0;  // seconds between the two Esc presses that quit

  void Push(const KeyEvent& event) { queue_.push_back(event); }
  bool Empty() const { return queue_.empty(); }
  // One frame's share of the events, in order, up to the first that changes a key already changed
  // in this frame. Window keys are acted on in `presses` (cleared first); what is for the panel
  // (keys and characters while a text field is open, every release, scripted clicks) is appended
  // to `forPanel`.
  void Take(PanelFocus focus, KeyPresses& presses, std::vector<KeyEvent>& forPanel);
  // A first Esc with nothing open, waiting for the second until `seconds`; shown in the status.
  bool QuitArmed(double seconds) const { return seconds - armedAt_ <= kQuitWindow; }

 private:
  std::deque<KeyEvent> queue_;
  double armedAt_ = -1e30;
};

// Timed events from a script, for driving the window without a keyboard: comma-separated
// SECONDS:WHAT with WHAT a key pressed and released (T, Space, Tab, F, Esc, Return, Ctrl+A), a
// text typed (type=TEXT) or a click on the control labelled LABEL (click=LABEL). False with
// `error` set on a malformed entry.
bool ParseKeyScript(const std::string& script, std::vector<KeyEvent>& events, std::string& error);

}  // namespace host
