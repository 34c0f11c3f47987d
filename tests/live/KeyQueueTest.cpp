// The live window's keys, taken frame by frame from the queue its callbacks fill (no window
// needed): what reaches the panel, what the window acts on, and when Esc quits.
#include <gtest/gtest.h>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <string>
#include <vector>

#include "live/KeyQueue.h"

namespace {

using host::KeyEvent;
using host::KeyPresses;
using host::KeyQueue;
using host::PanelFocus;

// Builds a key press or release at a time in seconds; codepoint keeps KeyEvent's default.
KeyEvent Key(int key, int action, double seconds) {
  KeyEvent e;
  e.key = key;
  e.action = action;
  e.seconds = seconds;
  return e;
}

// Builds a typed-character event; key keeps KeyEvent's default, and action is left unset.
KeyEvent Char(unsigned codepoint, double seconds) {
  KeyEvent e;
  e.codepoint = codepoint;
  e.seconds = seconds;
  return e;
}

// "Return+" a press, "Return-" a release, "x" a character: what the panel got in one frame.
std::string Describe(const std::vector<KeyEvent>& events) {
  std::string text;
  for (const KeyEvent& e : events) {
    if (!text.empty()) text += ' ';
    // Return and Esc are shown by name and other keys by their GLFW key number, so T appears as
    // 84.
    if (e.key == 0)
      text += static_cast<char>(e.codepoint);
    else
      text += (e.key == GLFW_KEY_ENTER    ? "Return"
               : e.key == GLFW_KEY_ESCAPE ? "Esc"
                                          : std::to_string(e.key)) +
              (e.action == GLFW_PRESS ? "+" : "-");
  }
  return text;
}

// The first frame takes everything up to the Return press, and the release waits for the next
// frame, so the field still sees the press when both happen between frames. With a text field
// focused, T goes to the panel too, leaving no taps.
TEST(KeyQueue, APressAndItsReleaseBetweenTwoFramesBothReachTheTextField) {
  // Typed into a field, then Return pressed and released before the next frame, as at 2 fps.
  KeyQueue queue;
  for (const KeyEvent& e : {Char('o', 0.1), Char('k', 0.12), Key(GLFW_KEY_ENTER, GLFW_PRESS, 0.2),
                            Key(GLFW_KEY_ENTER, GLFW_RELEASE, 0.25), Key(GLFW_KEY_T, GLFW_PRESS, 0.3)})
    queue.Push(e);
  KeyPresses presses;
  std::vector<KeyEvent> panel;
  queue.Take(PanelFocus::kTextField, presses, panel);
  EXPECT_EQ(Describe(panel), "o k Return+");
  panel.clear();
  queue.Take(PanelFocus::kTextField, presses, panel);
  EXPECT_EQ(Describe(panel), "Return- 84+") << "T is typed into the field, not tapped";
  EXPECT_TRUE(presses.taps.empty());
  EXPECT_TRUE(queue.Empty());
}

// Each case pushes Esc presses and releases, then takes frames until the queue is empty, noting
// whether any frame closed a popup or quit. Two presses 0.9 s apart quit and presses 1.1 s apart
// do not. Esc also does not quit when a popup or text field takes it.
TEST(KeyQueue, EscClosesWhatIsOpenAndQuitsOnlyTwiceWithinASecond) {
  const struct {
    const char* what;
    PanelFocus focus;
    std::vector<double> escapes;  // each a press and a release, one frame each
    bool closesPopup;
    bool quits;
    const char* panel;  // what the panel got of the first press
  } cases[] = {
      {"a drop-down or colour picker open", PanelFocus::kPopup, {1.0}, true, false, ""},
      {"a text field open", PanelFocus::kTextField, {1.0, 1.2}, false, false, "Esc+"},
      {"nothing open, once", PanelFocus::kNothing, {1.0}, false, false, ""},
      {"nothing open, twice within a second", PanelFocus::kNothing, {1.0, 1.9}, false, true, ""},
      {"nothing open, twice a second and more apart", PanelFocus::kNothing, {1.0, 2.1}, false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KeyQueue queue;
    for (double seconds : c.escapes) {
      queue.Push(Key(GLFW_KEY_ESCAPE, GLFW_PRESS, seconds));
      queue.Push(Key(GLFW_KEY_ESCAPE, GLFW_RELEASE, seconds + 0.05));
    }
    KeyPresses presses;
    std::vector<KeyEvent> panel;
    bool closed = false, quit = false;
    std::string first;
    for (int frame = 0; !queue.Empty(); ++frame) {
      panel.clear();
      queue.Take(c.focus, presses, panel);
      // Only the first frame's panel events are compared, to see whether the first Esc press
      // reached the panel.
      if (frame == 0) first = Describe(panel);
      closed = closed || presses.closePopup;
      quit = quit || presses.quit;
    }
    EXPECT_EQ(closed, c.closesPopup);
    EXPECT_EQ(quit, c.quits);
    EXPECT_EQ(first, c.panel);
  }
  // After one Esc at 5.0 s, quitting is still armed at 5.5 s and has lapsed by 6.5 s, one second
  // after the press.
  KeyQueue queue;
  KeyPresses presses;
  std::vector<KeyEvent> panel;
  queue.Push(Key(GLFW_KEY_ESCAPE, GLFW_PRESS, 5.0));
  queue.Take(PanelFocus::kNothing, presses, panel);
  EXPECT_TRUE(queue.QuitArmed(5.5)) << "the status line says a second Esc quits";
  EXPECT_FALSE(queue.QuitArmed(6.5));
}

// Expects each tap to carry its own press time, rather than its release time or the time of the
// frame that handled it.
TEST(KeyQueue, TapsKeepTheirOwnTimesWhenFewerFramesHandleThem) {
  // Five taps half a second apart, all handled by one slow frame.
  KeyQueue queue;
  for (int i = 0; i < 5; ++i) {
    queue.Push(Key(GLFW_KEY_T, GLFW_PRESS, 10.0 + 0.5 * i));
    queue.Push(Key(GLFW_KEY_T, GLFW_RELEASE, 10.1 + 0.5 * i));
  }
  KeyPresses presses;
  std::vector<KeyEvent> panel;
  std::vector<double> taps;
  while (!queue.Empty()) {
    panel.clear();
    queue.Take(PanelFocus::kNothing, presses, panel);
    taps.insert(taps.end(), presses.taps.begin(), presses.taps.end());
  }
  EXPECT_EQ(taps, (std::vector<double>{10.0, 10.5, 11.0, 11.5, 12.0}));
}

TEST(KeyQueue, ScriptsAreTimedKeysTextAndClicks) {
  std::vector<KeyEvent> events;
  std::string error;
  // T, due at 0.25, is expected before the click at 0.5, so events are ordered by time rather than
  // by their place in the script. The count of 7 is one click, two typed characters, and a press
  // and release each for Return and T.
  ASSERT_TRUE(host::ParseKeyScript("0.5:click=Caption,1:type=ab,1:Return,0.25:T", events, error)) << error;
  ASSERT_EQ(events.size(), 7u);
  EXPECT_EQ(events[0].key, GLFW_KEY_T);
  EXPECT_EQ(events[0].seconds, 0.25);
  EXPECT_EQ(events[2].key, KeyEvent::kClick);
  EXPECT_EQ(events[2].label, "Caption");
  EXPECT_EQ(Describe({events[3], events[4], events[5], events[6]}), "a b Return+ Return-");
  // These must be rejected: a step with no time, a time that is not a number, a key name the
  // parser does not accept, and a trailing comma. Each must also leave an error message.
  for (const char* bad : {"T", "x:T", "1:Q", "1:T,"}) {
    EXPECT_FALSE(host::ParseKeyScript(bad, events, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
  // An empty script is valid and yields no events.
  EXPECT_TRUE(host::ParseKeyScript("", events, error));
  EXPECT_TRUE(events.empty());
}

}  // namespace
