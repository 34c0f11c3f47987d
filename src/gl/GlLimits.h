// GlLimits: the size limits of one context, read once when an instance is made on it. Every
// buffer side and every viewport the plugin sets stays within them; a frame that would need
// more is refused instead of handing the driver a size it rejects (or, past some sizes,
// aborts on).
#pragma once

#include <cstdint>

namespace fxgl {

struct GlLimits {
  int32_t maxTextureSize = 0;
  int32_t maxViewportWidth = 0;
  int32_t maxViewportHeight = 0;
};

// Reads GL_MAX_TEXTURE_SIZE and GL_MAX_VIEWPORT_DIMS on the current context.
GlLimits QueryGlLimits();

// The largest side that is both a texture side and a viewport side on that context.
int32_t LargestSide(const GlLimits& limits);

}  // namespace fxgl
