/*
 * Formats a message, adds the prefix, writes it to standard error and passes it to the hook kept
 * in an atomic pointer.
 */
#include "gl/Messages.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

namespace fxgl {

namespace {

std::atomic<MessageHook> gHook{nullptr};

}  // namespace

void SetMessageHook(MessageHook hook) { gHook.store(hook); }

void Report(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  // Measures first and then formats from a copy, since the first vsnprintf consumes args; a length
  // of zero or below leaves only the prefix.
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string message = "[QorFX] ";
  if (length > 0) {
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, again);
    text.resize(static_cast<std::size_t>(length));
    message += text;
  }
  va_end(again);
  std::fprintf(stderr, "%s\n", message.c_str());
  if (MessageHook hook = gHook.load()) hook(message.c_str());
}

}  // namespace fxgl
