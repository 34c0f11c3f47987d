/*
 * Reads the current context's size limits and reduces them to one side that fits both a texture
 * and a viewport.
 */
#include "gl/GlLimits.h"

#include <algorithm>

#include "gl/GlApi.h"

namespace fxgl {

GlLimits QueryGlLimits() {
  GlLimits limits;
  GLint texture = 0;
  GLint viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  limits.maxTextureSize = texture;
  limits.maxViewportWidth = viewport[0];
  limits.maxViewportHeight = viewport[1];
  return limits;
}

// Example: texture 16384 and viewport 16384×8192 give 8192.
int32_t LargestSide(const GlLimits& limits) {
  return std::min({limits.maxTextureSize, limits.maxViewportWidth, limits.maxViewportHeight});
}

}  // namespace fxgl
