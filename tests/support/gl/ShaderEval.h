// Evaluates GLSL on the GPU at a list of points and reads the results back as floats, through
// the plugin's own include expansion and program build. Also the small pieces any shader test
// needs: float texture upload, RGBA32F read-back and a full-screen draw into a target.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gl/RenderTarget.h"
#include "gl/ShaderProgram.h"
#include "support/reference/ShaderReference.h"

namespace testsupport {

// A 2D RGBA32F texture from `width * height` RGBA texels (rows bottom to top), nearest
// filtering, clamped. False (and an empty record) on a GL error.
bool UploadRgba32F(fxgl::Texture& texture, int width, int height, const float* rgba);
bool UploadRgba32F(fxgl::Texture& texture, int width, int height, const std::vector<ref::vec4>& texels);
void ReleaseTexture(fxgl::Texture& texture);

// All texels of a target's colour buffer as RGBA floats, rows bottom to top. Works for any
// colour format (GL converts); full precision only for 32-bit float targets.
// `output`: which colour output of the target.
std::vector<ref::vec4> ReadRgba(const fxgl::RenderTarget& target, int output = 0);

// Binds `target` (viewport to its size), disables blending and draws the full-screen triangle
// with whatever program is current, using a temporary empty vertex array.
void DrawFullscreenInto(const fxgl::RenderTarget& target);

// The GLSL evaluator. The fragment source is
//   #version 410 core / //#include common / //#include snoise / samplers uIn0..uIn3 /
//   <helpers> / vec4 evalAt(vec4 a, vec4 b, vec4 c, vec4 d) { <body> } / main
// and main writes evalAt of the four input texels at its pixel. Point k of a run sits at
// pixel (k % kWidth, k / kWidth); inputs a run does not supply read as zero.
struct ShaderEval {
  static constexpr int kWidth = 64;

  fxgl::ShaderProgram program;
  std::string source;  // the unexpanded fragment source of the last Build

  // `body` is the body of evalAt, e.g. "return vec4(hash12(a.xy), 0.0, 0.0, 0.0);".
  // `helpers` may define extra functions before evalAt. False on a compile or link error
  // (program.buildLog has the log).
  bool Build(const std::string& body, const std::string& helpers = std::string());
  // Evaluates at every point; inputs shorter than `a` are padded with zeros. Empty on failure.
  std::vector<ref::vec4> Run(const std::vector<ref::vec4>& a, const std::vector<ref::vec4>& b = {},
                             const std::vector<ref::vec4>& c = {}, const std::vector<ref::vec4>& d = {});
  void Release();
};

// The fragment source ShaderEval::Build compiles, for a body and helpers.
std::string EvalFragmentSource(const std::string& body, const std::string& helpers = std::string());

// One-shot form: builds, runs and releases; fails the current test (and returns an empty
// vector) when the program does not build.
std::vector<ref::vec4> EvalOnGpu(const std::string& body, const std::vector<ref::vec4>& a,
                                 const std::vector<ref::vec4>& b = {}, const std::vector<ref::vec4>& c = {},
                                 const std::vector<ref::vec4>& d = {}, const std::string& helpers = std::string());

// Values of a GLSL expression at points chosen by running CPU code, typically the lattice hashes
// of a noise. A GLSL compiler may evaluate a hash (fract of large products) slightly
// differently from strict 32-bit arithmetic (fused multiply-adds, reassociated dot products),
// and fract turns that into a jump of up to 1 when a product lies next to a whole number;
// feeding the GPU's own corner values into the reference interpolation keeps the check of
// everything downstream tight. Use:
//   1. call the reference with a hash that forwards to this table: while recording, every call
//      notes its point and answers the fallback (0 without one);
//   2. Evaluate() once (one GPU run over all noted points; the expression sees the point in
//      `a`, e.g. "vec4(hash22(a.xy), 0.0, 0.0)");
//   3. call the reference again: now the table answers the GPU's value for every noted point.
// A point never noted fails the test and answers NaN, unless there is a fallback: models whose
// branches follow the hash values (so the second run may reach corners the first did not) pass
// the CPU hash, which then answers for those corners.
class GpuLattice {
 public:
  using Fallback = std::function<ref::vec4(ref::vec4)>;
  explicit GpuLattice(std::string expression, Fallback fallback = nullptr)
      : expression_(std::move(expression)), fallback_(std::move(fallback)) {}
  ref::vec4 operator()(ref::vec4 point);
  // False (with a test failure) when the GPU run fails.
  bool Evaluate();
  size_t size() const { return points_.size(); }

 private:
  using Key = std::array<uint32_t, 4>;
  std::string expression_;
  Fallback fallback_;
  std::map<Key, size_t> index_;
  std::vector<ref::vec4> points_;
  std::vector<ref::vec4> values_;
  bool evaluated_ = false;
};

}  // namespace testsupport
