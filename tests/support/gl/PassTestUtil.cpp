#include "support/gl/PassTestUtil.h"

#include <cstring>

#include "gl/GlFunctions.h"
#include "support/gl/ShaderEval.h"

namespace passtest {

using fxgl::gl;

namespace {

// Same-layout pixel data for glTexImage2D.
std::vector<float> Pixels(const ref::Image& image) {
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
    Release(texture);
    return false;
  }
  return true;
}

bool UploadWithMips(fxgl::Texture& texture, const ref::MipImage& image, GLenum internalFormat) {
  if (!Upload(texture, image.levels[0], internalFormat)) return false;
  gl.glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture.name);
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
  return glGetError() == GL_NO_ERROR;
}

void Release(fxgl::Texture& texture) { testsupport::ReleaseTexture(texture); }

void PassDraw::Bind(int unit, GLuint texture) {
  gl.glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  glBindTexture(GL_TEXTURE_2D, texture);
  gl.glActiveTexture(GL_TEXTURE0);
}

std::vector<ref::vec4> PassDraw::Draw(int width, int height, GLenum format) {
  fxgl::RenderTarget target;
  std::vector<ref::vec4> texels;
  if (!target.Create(width, height, format, GL_NEAREST, GL_CLAMP_TO_EDGE)) return texels;
  program.Use();
  testsupport::DrawFullscreenInto(target);
  texels = testsupport::ReadRgba(target);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  target.Release();
  return texels;
}

void PassDraw::Release() { program.Release(); }

GpuHashes::Key GpuHashes::KeyOf(ref::vec2 p) {
  Key key;
  std::memcpy(&key.first, &p.x, sizeof(float));
  std::memcpy(&key.second, &p.y, sizeof(float));
  return key;
}

ref::NoiseHooks GpuHashes::Recording() {
  ref::NoiseHooks hooks;
  hooks.hash12 = [this](ref::vec2 p) {
    points_[KeyOf(p)] = p;
    return ref::hash12(p);
  };
  hooks.hash22 = [this](ref::vec2 p) {
    points_[KeyOf(p)] = p;
    return ref::hash22(p);
  };
  hooks.hash32 = [this](ref::vec2 p) {
    points_[KeyOf(p)] = p;
    return ref::hash32(p);
  };
  return hooks;
}

bool GpuHashes::Resolve() {
  std::vector<ref::vec4> in;
  std::vector<Key> keys;
  for (const auto& entry : points_) {
    keys.push_back(entry.first);
    in.push_back(ref::vec4(entry.second.x, entry.second.y, 0.0f, 0.0f));
  }
  if (in.empty()) return true;
  const std::vector<ref::vec4> a = testsupport::EvalOnGpu("return vec4(hash22(a.xy), hash12(a.xy), 0.0);", in);
  const std::vector<ref::vec4> b = testsupport::EvalOnGpu("return vec4(hash32(a.xy), 0.0);", in);
  if (a.size() != in.size() || b.size() != in.size()) return false;
  for (size_t k = 0; k < keys.size(); ++k) {
    hash22_[keys[k]] = ref::vec2(a[k].x, a[k].y);
    hash12_[keys[k]] = a[k].z;
    hash32_[keys[k]] = b[k].xyz();
  }
  return true;
}

ref::NoiseHooks GpuHashes::Lookup() const {
  ref::NoiseHooks hooks;
  hooks.hash12 = [this](ref::vec2 p) {
    const auto it = hash12_.find(KeyOf(p));
    return it != hash12_.end() ? it->second : ref::hash12(p);
  };
  hooks.hash22 = [this](ref::vec2 p) {
    const auto it = hash22_.find(KeyOf(p));
    return it != hash22_.end() ? it->second : ref::hash22(p);
  };
  hooks.hash32 = [this](ref::vec2 p) {
    const auto it = hash32_.find(KeyOf(p));
    return it != hash32_.end() ? it->second : ref::hash32(p);
  };
  return hooks;
}

}  // namespace passtest
