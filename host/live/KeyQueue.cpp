/*
 * Turns queued GLFW key events into one frame's window actions and panel events, and parses key
 * scripts into the same kind of events. Take drains the deque from the front and stops at a
 * scripted click, a key already changed in this frame, or 32 distinct keys. Events not taken stay
 * in the queue for the next call.
 */
#include "live/KeyQueue.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>

#include "ffglhost/ValueText.h"

namespace host {

void KeyQueue::Take(PanelFocus focus, KeyPresses& presses, std::vector<KeyEvent>& forPanel) {
  presses.fire = presses.togglePanel = presses.toggleFullScreen = presses.closePopup = presses.quit = false;
  presses.taps.clear();
  // The keys changed in this frame: a second change waits for the next, so the panel sees both.
  int changed[32];
  int changes = 0;
  while (!queue_.empty()) {
    const KeyEvent& e = queue_.front();
    if (e.key == KeyEvent::kClick) {
      // What the click opens decides where the following keys go: they wait for the next frame.
      forPanel.push_back(e);
      queue_.pop_front();
      break;
    }
    // Typed characters (key 0) never count as key changes. They reach the panel only while a text
    // field is open and are dropped otherwise.
    if (e.key == 0) {
      if (focus == PanelFocus::kTextField) forPanel.push_back(e);
      queue_.pop_front();
      continue;
    }
    // A key already changed this frame ends the frame's share. For example, with a Space press
    // then a Space release, the press is handled now and the release goes out next frame.
    if (std::find(changed, changed + changes, e.key) != changed + changes || changes == 32) break;
    if (e.action != GLFW_REPEAT) changed[changes++] = e.key;
    const bool press = e.action == GLFW_PRESS;
    // While a text field has focus, every key goes to the panel. Otherwise only presses are window
    // actions, and releases go to the panel.
    if (focus == PanelFocus::kTextField || !press) {
      forPanel.push_back(e);
    } else {
      switch (e.key) {
        case GLFW_KEY_SPACE: presses.fire = true; break;
        case GLFW_KEY_TAB: presses.togglePanel = true; break;
        case GLFW_KEY_F: presses.toggleFullScreen = true; break;
        case GLFW_KEY_T: presses.taps.push_back(e.seconds); break;
        case GLFW_KEY_ESCAPE:
          if (focus == PanelFocus::kPopup) {
            presses.closePopup = true;
          } else if (QuitArmed(e.seconds)) {
            presses.quit = true;
          } else {
            armedAt_ = e.seconds;
          }
          break;
        default: forPanel.push_back(e); break;
      }
    }
    queue_.pop_front();
  }
}

namespace {

struct NamedKey {
  const char* name;
  int key;
  int mods;
};
const NamedKey kNamedKeys[] = {
    {"T", GLFW_KEY_T, 0},
    {"Space", GLFW_KEY_SPACE, 0},
    {"Tab", GLFW_KEY_TAB, 0},
    {"F", GLFW_KEY_F, 0},
    {"Esc", GLFW_KEY_ESCAPE, 0},
    {"Return", GLFW_KEY_ENTER, 0},
    {"Ctrl+A", GLFW_KEY_A, GLFW_MOD_CONTROL},
};

void Press(std::vector<KeyEvent>& events, int key, int action, int mods, double seconds) {
  KeyEvent e;
  e.key = key;
  e.action = action;
  e.mods = mods;
  e.seconds = seconds;
  events.push_back(e);
}

}  // namespace

bool ParseKeyScript(const std::string& script, std::vector<KeyEvent>& events, std::string& error) {
  events.clear();
  size_t start = 0;
  // The empty test makes an empty script yield no events. A trailing comma still leaves start
  // equal to the size, so an empty entry is parsed and fails.
  while (start <= script.size() && !script.empty()) {
    const size_t end = std::min(script.find(',', start), script.size());
    const std::string entry = script.substr(start, end - start);
    start = end + 1;
    const size_t colon = entry.find(':');
    double seconds = 0.0;
    if (colon == std::string::npos || !ParseNumber(entry.substr(0, colon), seconds) || seconds < 0.0) {
      error = "\"" + entry + "\" is not SECONDS:WHAT";
      return false;
    }
    const std::string what = entry.substr(colon + 1);
    if (what.rfind("type=", 0) == 0) {
      // Each byte becomes one event with key 0 and codepoint set, so multi-byte UTF-8 text gives
      // one event per byte.
      for (unsigned char c : what.substr(5)) {
        KeyEvent e;
        e.codepoint = c;
        e.seconds = seconds;
        events.push_back(e);
      }
      continue;
    }
    if (what.rfind("click=", 0) == 0) {
      KeyEvent e;
      e.key = KeyEvent::kClick;
      e.label = what.substr(6);
      e.seconds = seconds;
      events.push_back(e);
      continue;
    }
    const auto named =
        std::find_if(std::begin(kNamedKeys), std::end(kNamedKeys), [&](const NamedKey& k) { return what == k.name; });
    if (named == std::end(kNamedKeys)) {
      error = "unknown key \"" + what + "\"";
      return false;
    }
    // Ctrl+A expands to a left-control press, an A press, an A release and a control release, all
    // at the same time.
    if (named->mods & GLFW_MOD_CONTROL) Press(events, GLFW_KEY_LEFT_CONTROL, GLFW_PRESS, 0, seconds);
    Press(events, named->key, GLFW_PRESS, named->mods, seconds);
    Press(events, named->key, GLFW_RELEASE, named->mods, seconds);
    if (named->mods & GLFW_MOD_CONTROL) Press(events, GLFW_KEY_LEFT_CONTROL, GLFW_RELEASE, 0, seconds);
  }
  // A stable sort keeps equal-time entries in script order, so each press stays before its
  // release.
  std::stable_sort(events.begin(), events.end(),
                   [](const KeyEvent& a, const KeyEvent& b) { return a.seconds < b.seconds; });
  return true;
}

}  // namespace host
