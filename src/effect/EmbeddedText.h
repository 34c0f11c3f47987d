// A file embedded at build time (cmake/EmbedText.cmake): its bytes, followed by a terminator.
#pragma once

#include <cstddef>

namespace tide {

struct EmbeddedText {
  const char* name;  // the file name without its extension
  const char* text;
};

}  // namespace tide
