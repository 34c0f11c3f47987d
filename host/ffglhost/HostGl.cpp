/*
 * Uploads host pictures into 2D textures, builds single-attachment framebuffers for plugins to
 * draw into, and clears them or reads them back as floats. Every function here that changes
 * bindings, except BindFramebuffer, wraps its work in a SavedBindings so the caller's texture,
 * framebuffer, alignment and pixel-buffer bindings return on scope exit. HostTexture and
 * HostFramebuffer own their GL names: each create call releases the record first, and every
 * failure leaves it released. Calls above OpenGL 1.1 go through hostGl, so LoadHostGlFunctions
 * must already have filled it for the current context.
 */
#include "ffglhost/HostGl.h"

#include <algorithm>

#include "ffglhost/HostGlFunctions.h"

namespace host {

namespace {

// Rgba8, and any value outside the enum, falls through to GL_RGBA8.
GLenum InternalFormat(PixelFormat format) {
  switch (format) {
    case PixelFormat::Rgba16F: return GL_RGBA16F;
    case PixelFormat::Rgba32F: return GL_RGBA32F;
    case PixelFormat::Rgba8: break;
  }
  return GL_RGBA8;
}

// Both float formats pass GL_FLOAT; for Rgba16F, GL converts the floats to half floats when it
// stores them.
GLenum ComponentType(PixelFormat format) { return format == PixelFormat::Rgba8 ? GL_UNSIGNED_BYTE : GL_FLOAT; }

// Keeps the host's own bindings intact around its GL work.
struct SavedBindings {
  // Each member is overwritten by its query in the constructor, so these initial values take
  // effect only if a query fails.
  GLint texture = 0, framebuffer = 0, unpackAlignment = 4, packAlignment = 4, unpackBuffer = 0, packBuffer = 0;
  SavedBindings() {
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &unpackBuffer);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    // With no pixel buffers bound, the pointers given to glTexSubImage2D and glReadPixels address
    // client memory, not offsets into a buffer.
    hostGl.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    hostGl.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  }
  // Restores the 2D texture of the active unit only. The saved draw framebuffer is bound to both
  // draw and read targets.
  ~SavedBindings() {
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    hostGl.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer));
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment);
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    hostGl.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(unpackBuffer));
    hostGl.glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
  }
};

}  // namespace

// Zeroing the record means the plugin is never handed the deleted name; repeated calls do nothing
// further.
void HostTexture::Release() {
  if (name != 0) glDeleteTextures(1, &name);
  name = 0;
  record = FFGLTextureStruct{};
}

bool UploadTexture(HostTexture& texture, PixelFormat format, uint32_t width, uint32_t height, const void* pixels,
                   uint32_t hardwareWidth, uint32_t hardwareHeight) {
  texture.Release();
  if (width == 0 || height == 0) return false;
  // Hardware sizes below the picture size, including the default 0, are raised to it; for example,
  // 100x50 with hardware 128x0 allocates 128x50.
  if (hardwareWidth < width) hardwareWidth = width;
  if (hardwareHeight < height) hardwareHeight = height;
  SavedBindings saved;
  // Drains pending errors so the single check at the end reports only this upload's errors.
  while (glGetError() != GL_NO_ERROR) {
  }
  glGenTextures(1, &texture.name);
  glBindTexture(GL_TEXTURE_2D, texture.name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The rows of `pixels` are read tightly packed.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  const GLenum type = ComponentType(format);
  // Allocates the full hardware size with undefined contents; the picture then fills only the
  // lower-left width x height corner.
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(InternalFormat(format)), static_cast<GLsizei>(hardwareWidth),
               static_cast<GLsizei>(hardwareHeight), 0, GL_RGBA, type, nullptr);
  if (pixels != nullptr)
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_RGBA, type,
                    pixels);
  texture.format = format;
  // The record is set before the error check; on failure Release zeroes it again.
  texture.record = FFGLTextureStruct{width, height, hardwareWidth, hardwareHeight, texture.name};
  if (glGetError() != GL_NO_ERROR) {
    texture.Release();
    return false;
  }
  return true;
}

void HostFramebuffer::Release() {
  if (framebuffer != 0) hostGl.glDeleteFramebuffers(1, &framebuffer);
  if (texture != 0) glDeleteTextures(1, &texture);
  framebuffer = 0;
  texture = 0;
  width = height = 0;
}

bool CreateFramebuffer(HostFramebuffer& target, uint32_t width, uint32_t height, PixelFormat format) {
  target.Release();
  // Rgba32F is refused as an output format, as is an empty size.
  if (width == 0 || height == 0 || format == PixelFormat::Rgba32F) return false;
  SavedBindings saved;
  glGenTextures(1, &target.texture);
  glBindTexture(GL_TEXTURE_2D, target.texture);
  // Nearest filtering without mipmaps keeps the texture complete with level 0 alone.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(InternalFormat(format)), static_cast<GLsizei>(width),
               static_cast<GLsizei>(height), 0, GL_RGBA, ComponentType(format), nullptr);
  hostGl.glGenFramebuffers(1, &target.framebuffer);
  hostGl.glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  hostGl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
  target.width = width;
  target.height = height;
  target.format = format;
  if (hostGl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    target.Release();
    return false;
  }
  const GLfloat transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // Clears colour attachment 0 while the new framebuffer is still bound, before SavedBindings
  // restores the previous binding.
  hostGl.glClearBufferfv(GL_COLOR, 0, transparent);
  return true;
}

// Takes no SavedBindings: the framebuffer and viewport are meant to stay set for the plugin call
// that follows.
void BindFramebuffer(const HostFramebuffer& target, const FFGLViewportStruct& viewport) {
  hostGl.glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  glViewport(static_cast<GLint>(viewport.x), static_cast<GLint>(viewport.y), static_cast<GLsizei>(viewport.width),
             static_cast<GLsizei>(viewport.height));
}

void ClearFramebuffer(const HostFramebuffer& target, const float rgba[4]) {
  SavedBindings saved;
  // The whole framebuffer, whatever scissor box a plugin or the window's drawing left on.
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  if (scissor) glDisable(GL_SCISSOR_TEST);
  hostGl.glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  hostGl.glClearBufferfv(GL_COLOR, 0, rgba);
  // Only the test is turned back on; the scissor box itself was never touched.
  if (scissor) glEnable(GL_SCISSOR_TEST);
}

std::vector<float> ReadPixels(const HostFramebuffer& target) {
  // The size is computed in size_t; 1920x1080 gives 8,294,400 floats. A target with framebuffer 0
  // but a non-zero size still returns a buffer of zeros.
  std::vector<float> pixels(static_cast<std::size_t>(target.width) * target.height * 4, 0.0f);
  if (target.framebuffer == 0) return pixels;
  SavedBindings saved;
  hostGl.glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  // GL converts normalised bytes to 0..1 floats on the way out.
  glReadPixels(0, 0, static_cast<GLsizei>(target.width), static_cast<GLsizei>(target.height), GL_RGBA, GL_FLOAT,
               pixels.data());
  return pixels;
}

void ReadOutput(const HostFramebuffer& target, std::vector<float>& pixels) {
  pixels = ReadPixels(target);
  // Starts at index 3 and steps by 4, so only alpha changes. The `> 0.0f` test is false for NaN
  // and for negatives, so both become 0; 1.7 becomes 1 and 0.5 stays.
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = pixels[i] > 0.0f ? std::min(pixels[i], 1.0f) : 0.0f;
}

// Takes the smallest of the texture limit and both viewport dimensions. Because the comparison is
// strict, a tie keeps GL_MAX_TEXTURE_SIZE: 16384 with 16384x16384 viewports names the texture
// limit.
OutputLimit MaxOutputSide() {
  GLint texture = 0;
  GLint viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  OutputLimit limit{texture, "GL_MAX_TEXTURE_SIZE"};
  for (GLint side : viewport)
    if (side < limit.side) limit = OutputLimit{side, "GL_MAX_VIEWPORT_DIMS"};
  return limit;
}

}  // namespace host
