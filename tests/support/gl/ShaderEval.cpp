/*
 * Runs a GLSL expression on the GPU over up to four vec4 input arrays, one fragment per element,
 * and serves as the GPU side of lattice lookups. EvalFragmentSource wraps a body so that evalAt
 * receives texel px of four samplers. Build expands the include markers and compiles the shader.
 * Run packs the inputs row-major into RGBA32F textures kWidth wide, draws into a target of the
 * same size, and keeps the first count texels. GpuLattice collects distinct points before Evaluate
 * and afterwards returns the GPU results by exact byte pattern.
 */
#include "support/gl/ShaderEval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "effect/ShaderSources.h"
#include "gl/GlFunctions.h"

namespace testsupport {

using fxgl::gl;

bool UploadRgba32F(fxgl::Texture& texture, int width, int height, const float* rgba) {
  ReleaseTexture(texture);
  if (!fxgl::CreateTexture(texture, width, height, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE, rgba, GL_RGBA, GL_FLOAT,
                           false)) {
    ReleaseTexture(texture);
    return false;
  }
  return true;
}

bool UploadRgba32F(fxgl::Texture& texture, int width, int height, const std::vector<ref::vec4>& texels) {
  static_assert(sizeof(ref::vec4) == 4 * sizeof(float), "vec4 is four packed floats");
  // A vector too short for width by height is refused rather than read past its end.
  if (texels.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) return false;
  return UploadRgba32F(texture, width, height, &texels[0].x);
}

void ReleaseTexture(fxgl::Texture& texture) {
  if (texture.name != 0) glDeleteTextures(1, &texture.name);
  texture = fxgl::Texture{};
}

std::vector<ref::vec4> ReadRgba(const fxgl::RenderTarget& target, int output) {
  const int w = target.color.width, h = target.color.height;
  std::vector<ref::vec4> texels(static_cast<size_t>(w) * static_cast<size_t>(h));
  if (texels.empty()) return texels;
  // The read framebuffer binding and the pack alignment are saved here and restored below, so the
  // caller's state is unchanged.
  GLint savedFramebuffer = 0, savedPack = 4;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &savedFramebuffer);
  glGetIntegerv(GL_PACK_ALIGNMENT, &savedPack);
  gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, target.framebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(static_cast<GLenum>(GL_COLOR_ATTACHMENT0 + output));
  glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, &texels[0].x);
  // The read buffer goes back to attachment 0, not to its earlier value.
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPixelStorei(GL_PACK_ALIGNMENT, savedPack);
  gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer));
  return texels;
}

void DrawFullscreenInto(const fxgl::RenderTarget& target) {
  GLuint vertexArray = 0;
  // Core-profile draws need a bound vertex array; this one has no attributes enabled.
  gl.glGenVertexArrays(1, &vertexArray);
  fxgl::BindTarget(target);
  glDisable(GL_BLEND);
  gl.glBindVertexArray(vertexArray);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  gl.glBindVertexArray(0);
  gl.glDeleteVertexArrays(1, &vertexArray);
}

std::string EvalFragmentSource(const std::string& body, const std::string& helpers) {
  // The //#include markers are expanded later by ExpandEffectIncludes in Build, and uIn0 to uIn3
  // must match kSamplers in Run.
  std::string s =
      "#version 410 core\n"
      "//#include common\n"
      "//#include snoise\n"
      "uniform sampler2D uIn0;\n"
      "uniform sampler2D uIn1;\n"
      "uniform sampler2D uIn2;\n"
      "uniform sampler2D uIn3;\n"
      "in vec2 vUV;\n"
      "out vec4 fragColor;\n";
  s += helpers;
  s += "\nvec4 evalAt(vec4 a, vec4 b, vec4 c, vec4 d)\n{\n";
  s += body;
  s += "\n}\n"
       "void main()\n"
       "{\n"
       "  ivec2 px = ivec2(gl_FragCoord.xy);\n"
       "  fragColor = evalAt(texelFetch(uIn0, px, 0), texelFetch(uIn1, px, 0), texelFetch(uIn2, px, 0),\n"
       "                     texelFetch(uIn3, px, 0));\n"
       "}\n";
  return s;
}

bool ShaderEval::Build(const std::string& body, const std::string& helpers) {
  source = EvalFragmentSource(body, helpers);
  const std::string expanded = tide::ExpandEffectIncludes(source.c_str());
  return program.Build(expanded.c_str(), "shader_eval");
}

std::vector<ref::vec4> ShaderEval::Run(const std::vector<ref::vec4>& a, const std::vector<ref::vec4>& b,
                                       const std::vector<ref::vec4>& c, const std::vector<ref::vec4>& d) {
  std::vector<ref::vec4> results;
  if (program.program == 0 || a.empty()) return results;
  const int count = static_cast<int>(a.size());
  const int width = std::min(count, kWidth);
  // Uses ceiling division, so all rows but the last are full; results for the padding texels are
  // cut off by the resize after reading.
  const int height = (count + kWidth - 1) / kWidth;
  const size_t texels = static_cast<size_t>(width) * static_cast<size_t>(height);

  const std::vector<ref::vec4>* inputs[4] = {&a, &b, &c, &d};
  fxgl::Texture textures[4];
  bool ok = true;
  // Stops at the first failed upload; any textures already made are still released at the end.
  for (int k = 0; k < 4 && ok; ++k) {
    // Shorter inputs, including empty b, c and d, are extended with default vec4s to fill the
    // texture.
    std::vector<ref::vec4> padded(*inputs[k]);
    padded.resize(texels);
    ok = UploadRgba32F(textures[k], width, height, padded);
  }
  fxgl::RenderTarget target;
  ok = ok && target.Create(width, height, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE);
  if (ok) {
    program.Use();
    static const char* const kSamplers[4] = {"uIn0", "uIn1", "uIn2", "uIn3"};
    for (int k = 0; k < 4; ++k) {
      gl.glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(k));
      glBindTexture(GL_TEXTURE_2D, textures[k].name);
      const GLint location = program.UniformLocation(kSamplers[k]);
      // Samplers the compiler removed report location -1 and are skipped.
      if (location >= 0) gl.glUniform1i(location, k);
    }
    DrawFullscreenInto(target);
    results = ReadRgba(target);
    results.resize(static_cast<size_t>(count));
    // Units are unbound from 3 down to 0, so unit 0 ends up active.
    for (int k = 3; k >= 0; --k) {
      gl.glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(k));
      glBindTexture(GL_TEXTURE_2D, 0);
    }
    gl.glUseProgram(0);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  target.Release();
  for (fxgl::Texture& t : textures) ReleaseTexture(t);
  return results;
}

void ShaderEval::Release() { program.Release(); }

std::vector<ref::vec4> EvalOnGpu(const std::string& body, const std::vector<ref::vec4>& a,
                                 const std::vector<ref::vec4>& b, const std::vector<ref::vec4>& c,
                                 const std::vector<ref::vec4>& d, const std::string& helpers) {
  ShaderEval eval;
  if (!eval.Build(body, helpers)) {
    ADD_FAILURE() << "evaluation shader did not build:\n" << eval.program.buildLog << "\nsource:\n" << eval.source;
    return {};
  }
  std::vector<ref::vec4> results = eval.Run(a, b, c, d);
  // A failed Run returns an empty vector, which this expectation reports.
  EXPECT_EQ(results.size(), a.size()) << "evaluation did not run";
  eval.Release();
  return results;
}

ref::vec4 GpuLattice::operator()(ref::vec4 point) {
  Key key;
  // The key is the raw bytes of all four floats, so -0.0 and 0.0 count as different points.
  std::memcpy(key.data(), &point.x, sizeof(point));
  const auto found = index_.find(key);
  if (!evaluated_) {
    if (found == index_.end()) {
      index_.emplace(key, points_.size());
      points_.push_back(point);
    }
    // While recording, each distinct point is kept once in first-seen order, and the caller gets
    // the fallback's value or zero.
    return fallback_ ? fallback_(point) : ref::vec4(0.0f);
  }
  if (found != index_.end()) return values_[found->second];
  // After Evaluate, a point that was never noted falls back to the CPU function; only when there
  // is no fallback is it a failure.
  if (fallback_) return fallback_(point);
  std::ostringstream where;
  where << "(" << point.x << ", " << point.y << ", " << point.z << ", " << point.w << ")";
  ADD_FAILURE() << "lattice point " << where.str() << " was not noted before Evaluate";
  return ref::vec4(NAN);
}

bool GpuLattice::Evaluate() {
  evaluated_ = true;
  if (points_.empty()) return true;
  // All noted points go in one draw as input a.
  values_ = EvalOnGpu("return " + expression_ + ";", points_);
  const bool ran = values_.size() == points_.size();
  // When the run fails, the missing values become NaN, so every noted point still has an entry.
  values_.resize(points_.size(), ref::vec4(NAN));
  return ran;
}

}  // namespace testsupport
