// Messages for the people running the show: one "[QorFX] ..." line per event, to standard
// error and to the hook the plugin binding installs (the host's log window; a GUI host's
// standard error often goes nowhere). Sent on the thread of the event, never from a steady
// frame.
#pragma once

namespace fxgl {

using MessageHook = void (*)(const char* message);

// Null removes the hook. Any thread; the next message sees it.
void SetMessageHook(MessageHook hook);

// printf-style text, without the "[QorFX] " prefix and the final newline.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void Report(const char* format, ...);

}  // namespace fxgl
