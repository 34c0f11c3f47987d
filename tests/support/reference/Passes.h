// CPU model of the effect passes (tide_matte, tide_wake, tide_warp, tide_noise, tide_field,
// tide_field_noise, tide_comp), one
// output pixel at a time, from CPU images of their input textures and their uniforms. Built on
// the library model of ShaderReference.h, in the same plain single-precision arithmetic.
//
// Screen-space derivatives: the GPU takes them on 2x2 pixel quads. The model evaluates the
// whole quad of the requested pixel and differences it the way the caller asks (fine: within
// the pixel's own row or column; coarse: the quad's bottom row and left column for all four).
#pragma once

#include <functional>
#include <vector>

#include "effect/PassUniforms.h"
#include "support/reference/ShaderReference.h"

namespace ref {

// ---- textures --------------------------------------------------------------------------------

// A 2D texture as the passes sample it: RGBA texels, row 0 at the bottom (GL order), linear
// filtering, clamp-to-edge wrap.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<vec4> texels;

  Image() = default;
  Image(int w, int h, vec4 fill = vec4(0.0f));
  vec4& at(int x, int y);
  const vec4& at(int x, int y) const;
  vec4 fetch(int x, int y) const;  // clamped to the edge
  vec4 sample(vec2 uv) const;      // bilinear
};

// An image with its 2x2 box-filtered mip chain down to 1x1 (each level max(1, size/2)),
// sampled as GL_LINEAR_MIPMAP_LINEAR minification with GL_LINEAR magnification.
struct MipImage {
  std::vector<Image> levels;

  explicit MipImage(const Image& base);
  vec4 sampleLod(vec2 uv, float lod) const;
};

// The lattice hashes the noise of the passes goes through. Empty members use the CPU hashes;
// a test can put the GPU's own hash values in their place.
struct NoiseHooks {
  Hash12Fn hash12;                   // vnoise (front water)
  Hash22Fn hash22;                   // gnoise, so every fbm (field)
  std::function<vec3(vec2)> hash32;  // droplet cells (field)
};

enum class Derivatives { Fine, Coarse };

// ---- tide_matte ------------------------------------------------------------------------------

using MatteUniforms = tide::MatteUniforms;  // the pass's own uniform record

// The keyed sample K(x): the input read at clamp(x, 0, 1) * maxUV, keyed.
float matteKey(const Image& in, const MatteUniforms& u, vec2 x);
float mattePass(const Image& in, const MatteUniforms& u, vec2 uv);

// ---- tide_wake -------------------------------------------------------------------------------

using WakeUniforms = tide::WakeUniforms;  // the pass's own uniform record

// The three textures the wake reads: last frame's wake, this frame's matte with its mip
// chain, last frame's matte.
struct WakeInputs {
  const Image& prev;
  const MipImage& matte;
  const Image& mattePrev;
};

float wakePass(const WakeInputs& in, const WakeUniforms& u, vec2 uv);

// ---- tide_warp -------------------------------------------------------------------------------

using WarpUniforms = tide::WarpUniforms;  // the pass's own uniform record

// The two outputs at uv: (lace warp, relief warp) and the gradients of the relief warp's
// components, (d warp.x / dP, d warp.y / dP).
struct WarpTexels {
  vec4 warps;
  vec4 slopes;
};
WarpTexels warpPass(const WarpUniforms& u, vec2 uv, const NoiseHooks& hooks = {});

// The relief warp at P with the gradients of its two components in P.
struct ReliefWarp {
  vec2 value;
  vec2 gx, gy;
};
ReliefWarp reliefWarp(float time, vec2 P, const NoiseHooks& hooks = {});

// ---- tide_noise ------------------------------------------------------------------------------

using NoiseUniforms = tide::NoiseUniforms;  // the pass's own uniform record

// The warp pass's two outputs, which the noise pass reads.
struct NoiseInputs {
  const Image& warps;
  const Image& slopes;
};

// The two outputs at uv: (body noise, lace noise, 0.30 sw + 0.12, r) and (0.30 grad sw, grad r),
// the relief's fbms taken u.step ahead diagonally.
struct NoiseTexels {
  vec4 sheet;
  vec4 relief;
};
NoiseTexels noisePass(const NoiseInputs& in, const NoiseUniforms& u, vec2 uv, const NoiseHooks& hooks = {});

// ---- tide_field ------------------------------------------------------------------------------

using FieldUniforms = tide::FieldUniforms;  // the pass's own uniform record

// The textures the field reads: the wake and the warp pass's two outputs.
struct FieldInputs {
  const Image& wake;
  const Image& warps;
  const Image& slopes;
};

float waterF(const FieldInputs& in, const FieldUniforms& u, vec2 uv, vec2 P, const NoiseHooks& hooks = {});
// The relief at P, its warp evaluated there.
float bumpAt(const FieldUniforms& u, vec2 P, const NoiseHooks& hooks = {});
// The relief at P and its slopes across P +- h along each axis, (value, slope x, slope y), from
// the warp and its gradients at P.
vec3 bumpd(const FieldUniforms& u, vec2 P, float h, const ReliefWarp& warp, const NoiseHooks& hooks = {});
// F of the field pixel (px, py) after the droplets: the value whose derivatives the pass takes.
float fieldFill(const FieldInputs& in, const FieldUniforms& u, int px, int py, const NoiseHooks& hooks = {});
// The written texel (F, N.x, N.y, fold phase) of the field pixel (px, py).
vec4 fieldPass(const FieldInputs& in, const FieldUniforms& u, int px, int py, const NoiseHooks& hooks = {},
               Derivatives derivatives = Derivatives::Fine);

// ---- tide_field_noise -------------------------------------------------------------------------

using NoiseFieldUniforms = tide::NoiseFieldUniforms;  // the pass's own uniform record

// The textures the field from the noise reads: the wake and the noise pass's two outputs.
struct NoiseFieldInputs {
  const Image& wake;
  const Image& sheet;
  const Image& relief;
};

// F of the noise field's pixel (px, py) after the droplets.
float noiseFieldFill(const NoiseFieldInputs& in, const NoiseFieldUniforms& u, int px, int py,
                     const NoiseHooks& hooks = {});
// The written texel (F, N.x, N.y, fold phase) of the noise field's pixel (px, py).
vec4 noiseFieldPass(const NoiseFieldInputs& in, const NoiseFieldUniforms& u, int px, int py,
                    const NoiseHooks& hooks = {}, Derivatives derivatives = Derivatives::Fine);

// ---- tide_comp -------------------------------------------------------------------------------

using CompositeUniforms = tide::CompositeUniforms;  // the pass's own uniform record

vec3 stage(const CompositeUniforms& u, vec2 uv);
vec3 grade(const CompositeUniforms& u, vec3 c);
// The output of pixel (px, py) of a width x height output; the field is read at the output's
// pixel centres, so fwidth(F) comes from the field sampled at the quad's pixels.
vec4 compositePass(const Image& in, const Image& field, const CompositeUniforms& u, int px, int py, int width,
                   int height, const NoiseHooks& hooks = {}, Derivatives derivatives = Derivatives::Fine);

}  // namespace ref
