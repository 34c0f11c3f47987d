// Drawing one effect pass alone on the test context: its program built as the effect builds it,
// CPU images uploaded as linear-filtered textures (with an explicit mip chain where the pass
// reads one), the pass's own uniform record applied, and the result read back from a float
// target.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "effect/Passes.h"
#include "gl/RenderTarget.h"
#include "gl/ShaderProgram.h"
#include "support/gl/ShaderEval.h"
#include "support/reference/Passes.h"

namespace passtest {

// RGBA32F (or another float format) texture of the image, GL_LINEAR, clamped to the edge.
bool Upload(fxgl::Texture& texture, const ref::Image& image, GLenum internalFormat = GL_RGBA32F);
// The same with every level of the chain uploaded as it is and GL_LINEAR_MIPMAP_LINEAR
// minification, so the GPU samples exactly the levels the CPU model holds.
bool UploadWithMips(fxgl::Texture& texture, const ref::MipImage& image, GLenum internalFormat = GL_RGBA32F);
void Release(fxgl::Texture& texture);

struct PassDraw {
  fxgl::ShaderProgram program;

  bool Build(tide::PassId id) { return tide::BuildPassProgram(program, id); }
  // Binds a texture to a unit (GL_TEXTURE_2D); 0 unbinds.
  void Bind(int unit, GLuint texture);
  // Fails the test when the program was not built for the record's pass.
  template <typename Record>
  void Apply(const Record& uniforms) {
    EXPECT_TRUE(tide::ApplyPassUniforms(program, uniforms)) << "a record of another pass";
  }
  // Draws the full-screen triangle into a fresh width x height target of `format`; the texels
  // come back rows bottom to top. Empty when the target cannot be made.
  std::vector<ref::vec4> Draw(int width, int height, GLenum format = GL_RGBA32F);
  // The same into a target with `outputs` colour outputs: each output's texels.
  std::vector<std::vector<ref::vec4>> DrawOutputs(int width, int height, int outputs, GLenum format = GL_RGBA32F);
  void Release();
};

// The model's noise hashes as GPU lattices (testsupport::GpuLattice): the hooks note every
// corner until Evaluate() and answer the GPU's values after it. The CPU hash answers while
// recording and for corners only the second run reaches, since the model's droplet and
// threshold branches follow the hash values.
struct GpuNoiseHooks {
  testsupport::GpuLattice hash12;
  testsupport::GpuLattice hash22;
  testsupport::GpuLattice hash32;

  GpuNoiseHooks();
  ref::NoiseHooks Hooks();
  bool Evaluate();
};

// The model at every texel of a width x height picture, row by row, with the GPU's hashes:
// `texel(x, y, hooks)` runs over the picture once to note the corners, then again for the values
// kept in `model`. False (with a test failure) when the GPU cannot evaluate the corners.
template <typename Value, typename Texel>
bool ModelWithGpuHashes(int width, int height, const Texel& texel, std::vector<Value>& model) {
  GpuNoiseHooks hashes;
  const ref::NoiseHooks hooks = hashes.Hooks();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) texel(x, y, hooks);
  model.clear();
  if (!hashes.Evaluate()) {
    ADD_FAILURE() << "the GPU did not evaluate the hashes at the model's corners";
    return false;
  }
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) model.push_back(texel(x, y, hooks));
  return true;
}

}  // namespace passtest
