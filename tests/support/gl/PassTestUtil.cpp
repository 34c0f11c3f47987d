/*
 * Uploads CPU reference images as float textures, draws one pass's program into fresh float render
 * targets, and reads the texels back. It also routes the reference model's noise hashes through
 * GPU lattices. Upload and UploadWithMips release the texture first, so a reused Texture does not
 * keep its previous name. GpuNoiseHooks works in two phases: its hooks first note lattice corners
 * while answering with CPU hashes, then Evaluate runs the three lattices on the GPU, and later
 * calls answer with GPU values.
 */
#include "support/gl/PassTestUtil.h"

#include <cstring>

#include "gl/GlFunctions.h"
#include "support/gl/ShaderEval.h"

namespace passtest {

using fxgl::gl;

namespace {

// Same-layout pixel data for glTexImage2D.
std::vector<float> Pixels(const ref::Image& image) {
  // Flattens each texel as x, y, z, w in texel order, the layout GL_RGBA with GL_FLOAT expects.
  std::vector<float> out;
  out.reserve(image.texels.size() * 4);
  for (const ref::vec4& t : image.texels) {
    out.push_back(t.x);
    out.push_back(t.y);
    out.push_back(t.z);
    out.push_back(t.w);
  }
  return out;
}

}  // namespace

bool Upload(fxgl::Texture& texture, const ref::Image& image, GLenum internalFormat) {
  Release(texture);
  const std::vector<float> pixels = Pixels(image);
  if (!fxgl::CreateTexture(texture, image.width, image.height, internalFormat, GL_LINEAR, GL_CLAMP_TO_EDGE,
                           pixels.data(), GL_RGBA, GL_FLOAT, false)) {
    // On failure the texture struct is reset, so the caller is not left holding a half-made name.
    Release(texture);
    return false;
  }
  return true;
}

bool UploadWithMips(fxgl::Texture& texture, const ref::MipImage& image, GLenum internalFormat) {
  if (!Upload(texture, image.levels[0], internalFormat)) return false;
  gl.glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture.name);
  // Rows of the extra levels are read tightly packed; the alignment is then restored to 4, not to
  // whatever value it held before.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (size_t level = 1; level < image.levels.size(); ++level) {
    const ref::Image& l = image.levels[level];
    const std::vector<float> pixels = Pixels(l);
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(internalFormat), l.width, l.height, 0,
                 GL_RGBA, GL_FLOAT, pixels.data());
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Reads one error flag only; any further pending flags stay queued for later checks.
  return glGetError() == GL_NO_ERROR;
}

void Release(fxgl::Texture& texture) { testsupport::ReleaseTexture(texture); }

void PassDraw::Bind(int unit, GLuint texture) {
  gl.glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  glBindTexture(GL_TEXTURE_2D, texture);
  // Unit 0 is made active again, so later texture calls by the caller do not land on `unit`.
  gl.glActiveTexture(GL_TEXTURE0);
}

std::vector<ref::vec4> PassDraw::Draw(int width, int height, GLenum format) {
  fxgl::RenderTarget target;
  std::vector<ref::vec4> texels;
  if (!target.Create(width, height, format, GL_NEAREST, GL_CLAMP_TO_EDGE)) return texels;
  program.Use();
  testsupport::DrawFullscreenInto(target);
  texels = testsupport::ReadRgba(target);
  // Leaves the default framebuffer bound before the target's objects are released.
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  target.Release();
  return texels;
}

std::vector<std::vector<ref::vec4>> PassDraw::DrawOutputs(int width, int height, int outputs, GLenum format) {
  fxgl::RenderTarget target;
  std::vector<std::vector<ref::vec4>> texels;
  if (!target.Create(width, height, format, GL_NEAREST, GL_CLAMP_TO_EDGE, outputs)) return texels;
  program.Use();
  testsupport::DrawFullscreenInto(target);
  // Reads one picture per colour attachment, in attachment order.
  for (int i = 0; i < outputs; ++i) texels.push_back(testsupport::ReadRgba(target, i));
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  target.Release();
  return texels;
}

void PassDraw::Release() { program.Release(); }

GpuNoiseHooks::GpuNoiseHooks()
    : hash12("vec4(hash12(a.xy), 0.0, 0.0, 0.0)",
             [](ref::vec4 p) { return ref::vec4(ref::hash12(p.xy()), 0.0f, 0.0f, 0.0f); }),
      hash22("vec4(hash22(a.xy), 0.0, 0.0)",
             [](ref::vec4 p) { return ref::vec4(ref::hash22(p.xy()), ref::vec2(0.0f)); }),
      hash32("vec4(hash32(a.xy), 0.0)", [](ref::vec4 p) { return ref::vec4(ref::hash32(p.xy()), 0.0f); }) {}

ref::NoiseHooks GpuNoiseHooks::Hooks() {
  ref::NoiseHooks hooks;
  hooks.hash12 = [this](ref::vec2 p) { return hash12(ref::vec4(p, ref::vec2(0.0f))).x; };
  hooks.hash22 = [this](ref::vec2 p) { return hash22(ref::vec4(p, ref::vec2(0.0f))).xy(); };
  hooks.hash32 = [this](ref::vec2 p) { return hash32(ref::vec4(p, ref::vec2(0.0f))).xyz(); };
  return hooks;
}

bool GpuNoiseHooks::Evaluate() {
  const bool ran12 = hash12.Evaluate();
  const bool ran22 = hash22.Evaluate();
  // All three lattices are evaluated even when one fails, so each of them switches to answering.
  return hash32.Evaluate() && ran12 && ran22;
}

}  // namespace passtest
