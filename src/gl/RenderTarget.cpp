/*
 * Makes textures and framebuffers without disturbing the host's bindings. CreateTexture saves and
 * restores the active unit, the unit-0 2D binding, the unpack alignment and the unpack buffer
 * around its upload. RenderTarget::Create gives back the host's framebuffer binding whether it
 * succeeds or fails. Ensure keeps a target whose size, format and output count match and otherwise
 * rebuilds it through Create, which always releases first; BindTarget then draws into it over the
 * full size of its first texture.
 */
#include "gl/RenderTarget.h"

#include "gl/GlFunctions.h"

namespace fxgl {

namespace {

struct PixelTransfer {
  GLenum format;
  GLenum type;
};

// With no pixels the format and type only need to suit the internal format; any format not listed
// falls back to RGBA bytes.
PixelTransfer TransferFor(GLenum internalFormat) {
  switch (internalFormat) {
    case GL_R8: return {GL_RED, GL_UNSIGNED_BYTE};
    case GL_RG8: return {GL_RG, GL_UNSIGNED_BYTE};
    case GL_R16F:
    case GL_R32F: return {GL_RED, GL_FLOAT};
    case GL_RG16F:
    case GL_RG32F: return {GL_RG, GL_FLOAT};
    case GL_RGBA16F:
    case GL_RGBA32F: return {GL_RGBA, GL_FLOAT};
    default: return {GL_RGBA, GL_UNSIGNED_BYTE};
  }
}

}  // namespace

bool CreateTexture(Texture& texture, int32_t width, int32_t height, GLenum internalFormat, GLenum filter, GLenum wrap,
                   const void* pixels, GLenum pixelFormat, GLenum pixelType, bool mipmaps) {
  // An error the host left pending is not ours to judge by: it is taken first (the host had
  // already lost it to whoever calls glGetError next). Bounded for a lost context, which keeps
  // answering an error.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
  GLint savedUnit = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &savedUnit);
  // GL_ACTIVE_TEXTURE answers an enum counted from GL_TEXTURE0; an answer of 0 is mapped to unit 0
  // so the restore below passes a valid enum.
  if (savedUnit == 0) savedUnit = GL_TEXTURE0;
  // Working on unit 0 makes the saved 2D binding that unit's.
  gl.glActiveTexture(GL_TEXTURE0);
  GLint savedTexture = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &savedTexture);

  glGenTextures(1, &texture.name);
  glBindTexture(GL_TEXTURE_2D, texture.name);
  if (pixels == nullptr) {
    const PixelTransfer t = TransferFor(internalFormat);
    pixelFormat = t.format;
    pixelType = t.type;
  }
  GLint savedAlignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &savedAlignment);
  // Alignment 1 reads rows tightly packed whatever their byte width; for example a 3-pixel GL_R8
  // row is 3 bytes, not padded to 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // A host's pixel-unpack buffer would turn `pixels` into an offset into it.
  GLint savedUnpackBuffer = 0;
  glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &savedUnpackBuffer);
  if (savedUnpackBuffer != 0) gl.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internalFormat), width, height, 0, pixelFormat, pixelType, pixels);
  if (savedUnpackBuffer != 0) gl.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(savedUnpackBuffer));
  glPixelStorei(GL_UNPACK_ALIGNMENT, savedAlignment);
  // With mipmaps the min filter is always trilinear and `filter` sets magnification only.
  if (mipmaps) {
    gl.glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap));
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap));

  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(savedTexture));
  gl.glActiveTexture(static_cast<GLenum>(savedUnit));

  texture.width = width;
  texture.height = height;
  texture.internalFormat = internalFormat;
  // Pending errors were drained at the top, so any error raised by a call in between fails the
  // texture; the name stays in `texture` so Release can delete it.
  return glGetError() == GL_NO_ERROR;
}

bool RenderTarget::Create(int32_t width, int32_t height, GLenum internalFormat, GLenum filter, GLenum wrap,
                          int outputs) {
  Release();
  // Release runs before the checks, so even rejected arguments leave the target empty; one or two
  // outputs match the two textures.
  if (width <= 0 || height <= 0 || outputs < 1 || outputs > 2) return false;
  Texture* const textures[2] = {&color, &color1};
  for (int i = 0; i < outputs; ++i) {
    if (!CreateTexture(*textures[i], width, height, internalFormat, filter, wrap, nullptr, 0, 0, false)) {
      Release();
      return false;
    }
  }
  GLint savedFramebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFramebuffer);
  gl.glGenFramebuffers(1, &framebuffer);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  const GLenum attachments[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
  for (int i = 0; i < outputs; ++i)
    gl.glFramebufferTexture2D(GL_FRAMEBUFFER, attachments[i], GL_TEXTURE_2D, textures[i]->name, 0);
  // Draw buffers belong to the framebuffer object: set once here, never touched per frame.
  if (outputs > 1) gl.glDrawBuffers(outputs, attachments);
  // The host's binding is restored before Release so that no deleted name is left bound.
  if (gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    gl.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer));
    Release();
    return false;
  }
  const GLfloat transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // Every attachment of a new target starts as transparent black, so a first read of an undrawn
  // buffer is defined.
  for (int i = 0; i < outputs; ++i) gl.glClearBufferfv(GL_COLOR, i, transparent);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer));
  return true;
}

EnsureResult RenderTarget::Ensure(int32_t width, int32_t height, GLenum internalFormat, GLenum filter, GLenum wrap,
                                  int outputs) {
  // Only width, height, format and output count decide reuse; filter and wrap are not compared.
  // Example: the same 640×360 format with outputs 1 and no color1 gives Kept with no GL call.
  if (framebuffer != 0 && width == color.width && height == color.height && internalFormat == color.internalFormat &&
      (color1.name != 0) == (outputs == 2))
    return EnsureResult::Kept;
  return Create(width, height, internalFormat, filter, wrap, outputs) ? EnsureResult::Remade : EnsureResult::Failed;
}

void RenderTarget::Release() {
  // Each name is deleted only when set, so an empty target makes no GL call; both Texture records
  // go back to zero.
  if (framebuffer != 0) gl.glDeleteFramebuffers(1, &framebuffer);
  framebuffer = 0;
  if (color.name != 0) glDeleteTextures(1, &color.name);
  color = Texture{};
  if (color1.name != 0) glDeleteTextures(1, &color1.name);
  color1 = Texture{};
}

// The viewport follows the first texture, which Create makes the same size as the second.
void BindTarget(const RenderTarget& target) {
  gl.glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
  glViewport(0, 0, target.color.width, target.color.height);
}

}  // namespace fxgl
