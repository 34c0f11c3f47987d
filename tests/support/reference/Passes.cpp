/*
 * CPU reference models of the tide shader passes, against which GPU output is checked texel by
 * texel. Image and MipImage stand in for textures, with clamp-to-edge bilinear sampling and
 * trilinear sampling between mip levels. The passes run in the chain matte, wake, warp, then field
 * (or noise followed by field_noise), then composite, each reading the pictures of earlier passes.
 * NoiseHooks let a test replace the hashes inside every noise call. Derivatives chooses how dFdx
 * and dFdy are modelled over the 2x2 pixel quad, with neighbouring pixels recomputed through the
 * same fill function.
 */
#include "support/reference/Passes.h"

#include <algorithm>
#include <cmath>

namespace ref {

// ---- textures --------------------------------------------------------------------------------

Image::Image(int w, int h, vec4 fill)
    : width(w), height(h), texels(static_cast<size_t>(w) * static_cast<size_t>(h), fill) {}

// Row-major storage with row 0 at y = 0; there is no bounds check here, and fetch is the clamping
// form.
vec4& Image::at(int x, int y) { return texels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }
const vec4& Image::at(int x, int y) const { return texels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }

vec4 Image::fetch(int x, int y) const {
  // Clamp-to-edge texel read: (-1, 5) on a 4x4 image reads (0, 3).
  return at(std::min(std::max(x, 0), width - 1), std::min(std::max(y, 0), height - 1));
}

vec4 Image::sample(vec2 uv) const {
  // Texel centres sit at (i + 0.5) / size, so subtracting 0.5 puts u on the texel lattice. uv.x =
  // 0.5 at width 4 gives u = 1.5, x0 = 1 and a = 0.5: an even mix of columns 1 and 2.
  const float u = uv.x * static_cast<float>(width) - 0.5f;
  const float v = uv.y * static_cast<float>(height) - 0.5f;
  const float fu = std::floor(u), fv = std::floor(v);
  const int x0 = static_cast<int>(fu), y0 = static_cast<int>(fv);
  const float a = u - fu, b = v - fv;
  // Bilinear filtering; fetch clamps the neighbours, so texels past an edge repeat the edge texel.
  const vec4 bottom = mix(fetch(x0, y0), fetch(x0 + 1, y0), a);
  const vec4 top = mix(fetch(x0, y0 + 1), fetch(x0 + 1, y0 + 1), a);
  return mix(bottom, top, b);
}

MipImage::MipImage(const Image& base) {
  levels.push_back(base);
  // Each level halves both axes, never below 1, until a 1x1 level: 5x3 gives 2x1, then 1x1.
  while (levels.back().width > 1 || levels.back().height > 1) {
    const Image& up = levels.back();
    Image down(std::max(1, up.width / 2), std::max(1, up.height / 2));
    for (int y = 0; y < down.height; ++y)
      for (int x = 0; x < down.width; ++x)
        down.at(x, y) = 0.25f * (up.fetch(2 * x, 2 * y) + up.fetch(2 * x + 1, 2 * y) + up.fetch(2 * x, 2 * y + 1) +
                                 up.fetch(2 * x + 1, 2 * y + 1));
    levels.push_back(down);
  }
}

vec4 MipImage::sampleLod(vec2 uv, float lod) const {
  // lod <= 0 is magnification (GL_LINEAR on the base level).
  if (lod <= 0.0f) return levels[0].sample(uv);
  // The mix runs between level floor(lod) and the next one, both clamped to the last level. lod
  // 2.3 on three levels mixes level 2 with itself, which is just level 2.
  const int last = static_cast<int>(levels.size()) - 1;
  const float base = std::floor(lod);
  const int d1 = std::min(static_cast<int>(base), last);
  const int d2 = std::min(d1 + 1, last);
  return mix(levels[d1].sample(uv), levels[d2].sample(uv), lod - base);
}

// ---- noise through the hooks -----------------------------------------------------------------

namespace {

float Fbm(vec2 p, int octaves, const NoiseHooks& hooks) {
  // Without a hash22 hook the library fbm runs as is; with one, every octave's gradient noise
  // hashes through the hook. Vnoise and Hash32 below fall back the same way.
  if (!hooks.hash22) return fbm(p, octaves);
  return fbm(p, octaves, [&](vec2 q) { return gnoise(q, hooks.hash22); });
}

vec3 Fbmd(vec2 p, int octaves, const NoiseHooks& hooks) {
  if (!hooks.hash22) return fbmd(p, octaves);
  return fbmd(p, octaves, [&](vec2 q) { return gnoised(q, hooks.hash22); });
}

float Vnoise(vec2 p, const NoiseHooks& hooks) { return hooks.hash12 ? vnoise(p, hooks.hash12) : vnoise(p); }

vec3 Hash32(vec2 p, const NoiseHooks& hooks) { return hooks.hash32 ? hooks.hash32(p) : hash32(p); }

// dFdx and dFdy of a per-pixel quantity at pixel (px, py), from its values on the pixel's quad.
template <typename Fn>
vec2 QuadDerivatives(int px, int py, Derivatives mode, const Fn& valueAt) {
  // x0 and y0 are the quad's even corner. Fine mode differences along the pixel's own row and
  // column. Coarse mode uses the quad's bottom row and left column for every pixel: for pixel (5,
  // 3), x differences columns 5 and 4 on row 2, and y differences rows 3 and 2 on column 4.
  const int x0 = px & ~1, y0 = py & ~1;
  const int row = mode == Derivatives::Fine ? py : y0;
  const int column = mode == Derivatives::Fine ? px : x0;
  return vec2(valueAt(x0 + 1, row) - valueAt(x0, row), valueAt(column, y0 + 1) - valueAt(column, y0));
}

// Pixel centre in uv: pixel 0 of 4 is 0.125.
vec2 PixelUv(int px, int py, int width, int height) {
  return vec2((static_cast<float>(px) + 0.5f) / static_cast<float>(width),
              (static_cast<float>(py) + 0.5f) / static_cast<float>(height));
}

}  // namespace

// ---- tide_matte ------------------------------------------------------------------------------

float matteKey(const Image& in, const MatteUniforms& u, vec2 x) {
  // The point is clamped to the unit square, then scaled by maxUV, before the source is sampled.
  return matteOf(in.sample(clamp(x, 0.0f, 1.0f) * u.maxUV), u.subjectKey, u.thr, u.soft);
}

float mattePass(const Image& in, const MatteUniforms& u, vec2 uv) {
  // Averages four keys at 0.35 of a texel along both diagonals, a 4-tap supersample of the matte
  // edge.
  const vec2 d = 0.35f * u.texel;
  return 0.25f * (matteKey(in, u, uv + vec2(d.x, d.y)) + matteKey(in, u, uv + vec2(-d.x, d.y)) +
                  matteKey(in, u, uv + vec2(d.x, -d.y)) + matteKey(in, u, uv - vec2(d.x, d.y)));
}

// ---- tide_wake -------------------------------------------------------------------------------

float wakePass(const WakeInputs& in, const WakeUniforms& u, vec2 uv) {
  // P is uv with x scaled by aspect, so the curl noise is taken in aspect-corrected space.
  const vec2 P(uv.x * u.aspect, uv.y);
  auto M0 = [&](vec2 x) { return in.matte.sampleLod(x, 0.0f).x; };
  auto W = [&](vec2 x) { return in.prev.sample(x).x; };

  const float m0 = M0(uv);
  const float e1 = in.matte.sampleLod(uv, u.lod1).x;
  const float e2 = in.matte.sampleLod(uv, u.lod2).x;
  // md widens the sharp matte with two blurred levels, each passed through a smoothstep and capped
  // at 0.95 and 0.8, so the halo stays below full strength.
  const float md = max(m0, max(0.95f * smoothstep(0.02f, 0.45f, e1), 0.8f * smoothstep(0.005f, 0.3f, e2)));
  const float mb = e2;

  // The gradient step in texels: spread 0 gives 2 texels, spread 1 gives 12.
  const float r = 2.0f + 10.0f * u.spread;
  const vec2 ox(r * u.texel.x, 0.0f), oy(0.0f, r * u.texel.y);
  const vec2 g(M0(uv + ox) - M0(uv - ox), M0(uv + oy) - M0(uv - oy));

  // The velocity pushes down the matte gradient, lifts by `up` and swirls by curl noise. The
  // previous wake is then read back along it, at s = uv - v dt.
  vec2 v = -0.35f * g + vec2(0.0f, 0.12f * u.up) + 0.06f * u.turb * curlS(2.6f * P, 0.35f * u.time);
  v = v * u.speed;
  const vec2 s = uv - v * u.dt;

  const vec2 bx(1.5f * u.texel.x, 0.0f), by(0.0f, 1.5f * u.texel.y);
  // The weights add up to 0.4 + 4 * 0.15 = 1, so a flat previous wake passes through at its own
  // level before reset and decay.
  float prev = 0.4f * W(s) + 0.15f * (W(s + bx) + W(s - bx) + W(s + by) + W(s - by));
  // reset 1 drops the history entirely.
  prev = prev * (1.0f - u.reset);

  const float mot = abs(m0 - in.mattePrev.sample(uv).x);
  // New wake comes from the widened matte or from matte motion between frames, whichever is
  // larger.
  const float inj = max(md * u.amount, 2.2f * mot * u.amount);
  float w = max(prev * u.decay, inj);
  // A constant erosion of 0.006 where the level-2 matte mb is 0, fading to none at mb 0.2 and
  // above.
  w = w - 0.006f * (1.0f - smoothstep(0.0f, 0.2f, mb));
  return clamp(w, 0.0f, 1.0f);
}

// ---- tide_warp -------------------------------------------------------------------------------

ReliefWarp reliefWarp(float time, vec2 P, const NoiseHooks& hooks) {
  // warp = (fbm(0.45 wq + 3.1), fbm(0.45 wq + 8.3)) with wq = 6.5 P + c: each gradient is
  // 0.45 * 6.5 times its fbm's.
  const vec2 wq = 6.5f * P + vec2(-0.18f * time, 0.12f * time);
  const vec3 wx = Fbmd(0.45f * wq + 3.1f, 2, hooks), wy = Fbmd(0.45f * wq + 8.3f, 2, hooks);
  const float j = 0.45f * 6.5f;
  // gx and gy are the P-gradients of warp.x and warp.y; bumpd and fieldPass use them as the rows
  // of the Jacobian J.
  return ReliefWarp{vec2(wx.x, wy.x), j * vec2(wx.y, wx.z), j * vec2(wy.y, wy.z)};
}

WarpTexels warpPass(const WarpUniforms& u, vec2 uv, const NoiseHooks& hooks) {
  const vec2 P(uv.x * u.aspect, uv.y);
  // The first texel's xy is the lace warp, which LaceNoise adds (times 1.3) to its own q; its zw
  // is the relief warp value, and the second texel holds that warp's gradients.
  const vec2 q(8.0f * P.x, 5.5f * P.y + u.time * u.drift);
  const ReliefWarp relief = reliefWarp(u.time, P, hooks);
  return WarpTexels{
      vec4(Fbm(0.45f * q + 3.1f, 2, hooks), Fbm(0.45f * q + 7.7f, 2, hooks), relief.value.x, relief.value.y),
      vec4(relief.gx, relief.gy)};
}

// ---- tide_field ------------------------------------------------------------------------------

namespace {

// The droplets' sin, a parabola through each half period refined by a second one, as the shader
// takes it: its 0.001 off sin moves a centre by 3.5e-4 of a cell, and a droplet that the cut at
// -0.03 keeps in one and leaves out in the other would differ by far more than rounding.
vec2 WobbleSin(vec2 a) {
  const auto one = [](float x) {
    // t is x in turns, wrapped to [-0.5, 0.5). 8t - 16t|t| is a parabola that meets sin at 0, a
    // quarter and a half turn, and the second term refines it. At x = pi/2, t = 0.25, y = 2 - 1 =
    // 1 and the correction adds 0.
    float t = x * 0.15915494f;
    t -= std::floor(t + 0.5f);
    const float y = 8.0f * t - 16.0f * t * std::fabs(t);
    return y + 0.225f * (y * std::fabs(y) - y);
  };
  return vec2(one(a.x), one(a.y));
}

// F raised by the droplet cones of the 3x3 cells around the pixel's own, each drawn whole where
// `sheetAt` (the sheet's F at a uv, or false where the wake is 0.03 or less) lets its centre have
// one, and only where its cone is above -0.03; of the two highest cones, as the shader asks.
template <typename SheetAt>
float Droplets(float F, vec2 fragCoord, vec2 res, float time, float drops, SheetAt sheetAt, const NoiseHooks& hooks) {
  // The negated test also returns F unchanged for a NaN drops.
  if (!(drops > 0.0f)) return F;
  // Cells are 26 pixels at 1080 rows and scale with the height, so 540 rows give 13-pixel cells.
  const float cell = 26.0f * res.y / 1080.0f;
  const vec2 g = fragCoord / cell;
  // c0 is the cell below and left of the pixel's own, so i and j over 0..2 cover the 3x3 block.
  const vec2 c0 = floor(g) - 1.0f;
  float top = -1.0f, next = -1.0f;
  vec2 topAt(0.0f), nextAt(0.0f);
  for (int j = 0; j <= 2; ++j) {
    for (int i = 0; i <= 2; ++i) {
      const vec2 c = c0 + vec2(static_cast<float>(i), static_cast<float>(j));
      const vec3 r = Hash32(c + 17.0f, hooks);
      // A cell holds a droplet only when its hash's x is at most 0.3 * drops; a higher drops
      // admits more cells.
      if (r.x > 0.3f * drops) continue;
      // cos(x) = sin(x + pi / 2)
      const vec2 cp =
          c + 0.5f +
          0.35f * WobbleSin(vec2(time * (0.6f + r.y) + 6.0f * r.z, time * (0.5f + r.z) + 6.0f * r.y + 1.5707964f));
      const float rad = 0.12f + 0.3f * r.y * r.y;
      // Each droplet is a cone 0.06 * (rad - distance) in cell units: positive inside the droplet
      // and 0.06 * rad at its centre.
      const float Fd = 0.06f * (rad - length(g - cp));
      // Keeps the two highest cones and their centres. The test is strict, so a later equal cone
      // never displaces an earlier one.
      if (Fd > top) {
        next = top;
        nextAt = topAt;
        top = Fd;
        topAt = cp;
      } else if (Fd > next) {
        next = Fd;
        nextAt = cp;
      }
    }
  }
  const auto drawn = [&](float cone, vec2 at) {
    // A cone counts only where it rises above both F and -0.03. Its centre's sheet must also be
    // present (wake above 0.03), with F strictly between -0.25 and 0.02.
    if (!(cone > std::max(F, -0.03f))) return false;
    float sheetF = 0.0f;
    return sheetAt(vec2(at.x * cell / res.x, at.y * cell / res.y), sheetF) && sheetF > -0.25f && sheetF < 0.02f;
  };
  // The top cone is tried first, then the second if the top one's centre fails, and otherwise F is
  // kept.
  if (drawn(top, topAt)) return top;
  if (drawn(next, nextAt)) return next;
  return F;
}

float BodyNoise(vec2 P, float time, const NoiseHooks& hooks) {
  return Fbm(5.5f * P + vec2(0.0f, -0.25f * time), 3, hooks) +
         0.5f * Fbm(13.0f * P + vec2(0.2f * time, 0.0f), 2, hooks);
}

float LaceNoise(vec2 P, float time, float drift, vec2 laceWarp, const NoiseHooks& hooks) {
  const vec2 q = vec2(8.0f * P.x, 5.5f * P.y + time * drift) + 1.3f * laceWarp;
  return Fbm(q, 3, hooks) + 0.35f * Fbm(2.7f * q + 5.3f, 2, hooks);
}

// holes lowers the body's offset and strengthens its noise: w = 0.5, n = 0, holes = 0 gives 0.36.
float SheetBody(float w, float n, float holes) { return w - (0.14f + 0.22f * holes) + n * (0.13f + 0.26f * holes); }

float SheetLace(float body, float w, float cell, float holes, float lace) {
  // opening grows as the wake falls and as holes rises, which lowers the net: at w <= 0.05 with
  // holes 0 it is 0.45.
  const float opening = (1.0f - smoothstep(0.05f, 0.95f, w)) * (0.45f + 0.55f * holes) + 0.32f * holes;
  const float net = 0.35f * (cell + 0.55f - 0.75f * opening);
  return min(body, mix(body, net, lace));
}

}  // namespace

float waterF(const FieldInputs& in, const FieldUniforms& u, vec2 uv, vec2 P, const NoiseHooks& hooks) {
  // F is a signed sheet field whose zero level is the water edge in the composite.
  const float w = in.wake.sample(uv).x;
  const float body = SheetBody(w, BodyNoise(P, u.time, hooks), u.holes);
  // The lace can only lower F; a body at or below -0.25 is dry whatever it adds.
  if (u.lace <= 0.0f || body <= -0.25f) return body;

  const vec4 warps = in.warps.sample(uv);
  return SheetLace(body, w, LaceNoise(P, u.time, u.drift, vec2(warps.x, warps.y), hooks), u.holes, u.lace);
}

float bumpAt(const FieldUniforms& u, vec2 P, const NoiseHooks& hooks) {
  const vec2 wq = 6.5f * P + vec2(-0.18f * u.time, 0.12f * u.time);
  const vec2 warp(Fbm(0.45f * wq + 3.1f, 2, hooks), Fbm(0.45f * wq + 8.3f, 2, hooks));
  const float sw = Fbm(wq + 1.4f * warp, 2, hooks);
  const float rd = 1.0f - abs(Fbm(15.0f * P + 2.2f * warp + vec2(0.3f * u.time, -0.25f * u.time), 2, hooks));
  return 0.30f * sw + 0.12f * rd;
}

vec3 bumpd(const FieldUniforms& u, vec2 P, float h, const ReliefWarp& warp, const NoiseHooks& hooks) {
  // bumpAt(P) = 0.30 sw(A(P)) + 0.12 (1 - |r(R(P))|) with A = wq + 1.4 warp and
  // R = 15 P + 2.2 warp + c'. The chain rule through the Jacobians dA/dP = 6.5 I + 1.4 J and
  // dR/dP = 15 I + 2.2 J, J = d warp / dP. 1 - |r| is differenced across P +- h along each axis,
  // with r extended linearly from P.
  const vec2 wq = 6.5f * P + vec2(-0.18f * u.time, 0.12f * u.time);
  // J[i][c] is d warp_i / d P_c, taken from the relief warp's stored gradients.
  const float J[2][2] = {{warp.gx.x, warp.gx.y}, {warp.gy.x, warp.gy.y}};
  const vec3 sw = Fbmd(wq + 1.4f * warp.value, 2, hooks);
  const vec3 r = Fbmd(15.0f * P + 2.2f * warp.value + vec2(0.3f * u.time, -0.25f * u.time), 2, hooks);
  float slope[2];
  for (int c = 0; c < 2; ++c) {  // along P_c
    const float dA0 = (c == 0 ? 6.5f : 0.0f) + 1.4f * J[0][c], dA1 = (c == 1 ? 6.5f : 0.0f) + 1.4f * J[1][c];
    const float dR0 = (c == 0 ? 15.0f : 0.0f) + 2.2f * J[0][c], dR1 = (c == 1 ? 15.0f : 0.0f) + 2.2f * J[1][c];
    const float dsw = sw.y * dA0 + sw.z * dA1;
    const float dr = r.y * dR0 + r.z * dR1;
    // 1 - |r| has no derivative at r = 0, so it is differenced across +-h using r's linear
    // extension. With r.x = 0.001 and h * dr = 0.01 this gives -0.001 / h, where the one-sided
    // slope would be -0.01 / h.
    const float rdAcross = ((1.0f - abs(r.x + h * dr)) - (1.0f - abs(r.x - h * dr))) / (2.0f * h);
    slope[c] = 0.30f * dsw + 0.12f * rdAcross;
  }
  // The value keeps the exact 1 - |r|; only the slopes use the difference.
  return vec3(0.30f * sw.x + 0.12f * (1.0f - abs(r.x)), slope[0], slope[1]);
}

float fieldFill(const FieldInputs& in, const FieldUniforms& u, int px, int py, const NoiseHooks& hooks) {
  // u.res is truncated to whole pixels for the centre computation.
  const int width = static_cast<int>(u.res.x), height = static_cast<int>(u.res.y);
  const vec2 uv = PixelUv(px, py, width, height);
  const vec2 P(uv.x * u.aspect, uv.y);
  const float F = waterF(in, u, uv, P, hooks);
  // Each droplet centre tested re-evaluates the full waterF there.
  const auto sheetAt = [&](vec2 at, float& sheetF) {
    if (!(in.wake.sample(at).x > 0.03f)) return false;
    sheetF = waterF(in, u, at, vec2(at.x * u.aspect, at.y), hooks);
    return true;
  };
  return Droplets(F, vec2(static_cast<float>(px) + 0.5f, static_cast<float>(py) + 0.5f), vec2(u.res.x, u.res.y), u.time,
                  u.drops, sheetAt, hooks);
}

vec4 fieldPass(const FieldInputs& in, const FieldUniforms& u, int px, int py, const NoiseHooks& hooks,
               Derivatives derivatives) {
  const int width = static_cast<int>(u.res.x), height = static_cast<int>(u.res.y);
  const vec2 uv = PixelUv(px, py, width, height);
  const vec2 P(uv.x * u.aspect, uv.y);
  const float F = fieldFill(in, u, px, py, hooks);
  // Neighbouring pixels in the quad get their own fieldFill; the pixel's own value reuses F
  // instead.
  const vec2 dh = QuadDerivatives(px, py, derivatives, [&](int x, int y) {
    return smoothstep(0.0f, 0.22f, x == px && y == py ? F : fieldFill(in, u, x, y, hooks));
  });
  const vec4 warps = in.warps.sample(uv), slopes = in.slopes.sample(uv);
  const vec2 gwx(slopes.x, slopes.y), gwy(slopes.z, slopes.w);
  // The warp at P + d, to first order.
  auto warpNear = [&](vec2 d) { return ReliefWarp{vec2(warps.z + dot(gwx, d), warps.w + dot(gwy, d)), gwx, gwy}; };

  vec3 N(0.0f, 0.0f, 1.0f);
  float und = 0.5f;
  // Only pixels with F above -0.12 get a relief normal and bump. The rest keep N = (0, 0, 1) and
  // und 0.5, as noiseFieldPass does.
  if (F > -0.12f) {
    const float inside = smoothstep(0.0f, 0.12f, F);
    // k scales the height slope relative to the 1080-row reference.
    const float k = u.res.y / 1080.0f;
    // The relief's slope across 1.5 field pixels and the bump's value at P; the slope only
    // counts inside the sheet. Tall fields take both slopes half a step ahead diagonally,
    // shorter ones each at its own axis' midpoint; the value comes back to P to first order.
    float b0 = 0.0f;
    vec2 bg(0.0f);
    // e is 0.75 rows in P units, so differencing across +-e spans 1.5 rows.
    const float e = 0.75f / u.res.y;
    // The two paths differ only in where bumpd is evaluated: one call at 1000 rows and above, two
    // calls below.
    if (u.res.y >= 1000.0f) {
      const vec2 d(e, e);
      const vec3 b = bumpd(u, P + d, e, warpNear(d), hooks);
      bg = vec2(b.y, b.z);
      b0 = b.x - e * (b.y + b.z);
    } else {
      const vec2 dx(e, 0.0f), dy(0.0f, e);
      const vec3 bx = bumpd(u, P + dx, e, warpNear(dx), hooks), by = bumpd(u, P + dy, e, warpNear(dy), hooks);
      bg = vec2(bx.y, by.z);
      b0 = 0.5f * ((bx.x - e * bx.y) + (by.x - e * by.z));
    }
    // und centres the bump on 0.5: b0 = 0.1 gives 0.66.
    und = 1.6f * b0 + 0.5f;
    // The normal leans against the gradient of the smoothed height dh, plus the relief slope
    // weighted by how far inside the sheet the pixel is.
    const vec2 grad = 5.0f * k * dh + 0.16f * inside * bg;
    N = normalize(vec3(-grad.x, -grad.y, 1.0f));
  }
  return vec4(F, N.x, N.y, und);
}

// ---- tide_noise ------------------------------------------------------------------------------

NoiseTexels noisePass(const NoiseInputs& in, const NoiseUniforms& u, vec2 uv, const NoiseHooks& hooks) {
  // Stores per pixel what noiseFieldPass reads. The first texel holds the body noise, the lace
  // cell, the bump without its crease term, and r. The second holds the P-gradients of 0.30 sw and
  // of r.
  const vec2 P(uv.x * u.aspect, uv.y);
  const vec4 warps = in.warps.sample(uv), slopes = in.slopes.sample(uv);
  const float n = BodyNoise(P, u.time, hooks);
  const float cell = LaceNoise(P, u.time, u.drift, vec2(warps.x, warps.y), hooks);

  // sw and r, with their gradients chained through the relief warp's, at Q = P + (step, step).
  const vec2 gwx(slopes.x, slopes.y), gwy(slopes.z, slopes.w);
  const vec2 d(u.step, u.step);
  const vec2 Q = P + d;
  // The warp at Q, to first order from its stored gradients, as warpNear gives it in fieldPass.
  const vec2 warp(warps.z + dot(gwx, d), warps.w + dot(gwy, d));
  const vec2 wq = 6.5f * Q + vec2(-0.18f * u.time, 0.12f * u.time);
  const vec3 sw = Fbmd(wq + 1.4f * warp, 2, hooks);
  const vec3 r = Fbmd(15.0f * Q + 2.2f * warp + vec2(0.3f * u.time, -0.25f * u.time), 2, hooks);
  // The chain rule: d/dP of sw(6.5 P + 1.4 warp) is 6.5 grad sw + 1.4 J^T grad sw. r follows the
  // same rule with 15 and 2.2.
  const vec2 gsw = 6.5f * vec2(sw.y, sw.z) + 1.4f * (sw.y * gwx + sw.z * gwy);
  const vec2 gr = 15.0f * vec2(r.y, r.z) + 2.2f * (r.y * gwx + r.z * gwy);
  // The crease term 0.12 |r| is left out of z so that noiseFieldPass can subtract it, and
  // difference it, itself.
  return NoiseTexels{vec4(n, cell, 0.30f * sw.x + 0.12f, r.x), vec4(0.30f * gsw.x, 0.30f * gsw.y, gr.x, gr.y)};
}

// ---- tide_field_noise -------------------------------------------------------------------------

float noiseFieldFill(const NoiseFieldInputs& in, const NoiseFieldUniforms& u, int px, int py, const NoiseHooks& hooks) {
  const vec2 uv = PixelUv(px, py, static_cast<int>(u.res.x), static_cast<int>(u.res.y));
  const auto sheetF = [&](vec2 at) {
    const float w = in.wake.sample(at).x;
    const vec4 sheet = in.sheet.sample(at);
    const float body = SheetBody(w, sheet.x, u.holes);
    // The same sheet as waterF, but with its noise read from the sheet texture instead of
    // recomputed.
    return u.lace > 0.0f && body > -0.25f ? SheetLace(body, w, sheet.y, u.holes, u.lace) : body;
  };
  const auto sheetAt = [&](vec2 at, float& F) {
    if (!(in.wake.sample(at).x > 0.03f)) return false;
    F = sheetF(at);
    return true;
  };
  return Droplets(sheetF(uv), vec2(static_cast<float>(px) + 0.5f, static_cast<float>(py) + 0.5f),
                  vec2(u.res.x, u.res.y), u.time, u.drops, sheetAt, hooks);
}

vec4 noiseFieldPass(const NoiseFieldInputs& in, const NoiseFieldUniforms& u, int px, int py, const NoiseHooks& hooks,
                    Derivatives derivatives) {
  const vec2 uv = PixelUv(px, py, static_cast<int>(u.res.x), static_cast<int>(u.res.y));
  const float F = noiseFieldFill(in, u, px, py, hooks);
  const vec2 dh = QuadDerivatives(px, py, derivatives, [&](int x, int y) {
    return smoothstep(0.0f, 0.22f, x == px && y == py ? F : noiseFieldFill(in, u, x, y, hooks));
  });
  // The negated test sends a NaN F to the flat result as well.
  if (!(F > -0.12f)) return vec4(F, 0.0f, 0.0f, 0.5f);
  const vec4 sheet = in.sheet.sample(uv), relief = in.relief.sample(uv);
  // The crease of 1 - |r| across the step from r's linear extrapolation; the value back at P.
  const float e = 0.75f / u.res.y;
  const float r = sheet.w;
  const vec2 gr(relief.z, relief.w);
  vec2 slope(relief.x, relief.y);
  // The same softened crease as in bumpd, built from r's stored gradient: each axis adds 0.12
  // times the difference of |r| across +-e.
  for (int c = 0; c < 2; ++c) slope[c] += 0.12f * (abs(r - e * gr[c]) - abs(r + e * gr[c])) / (2.0f * e);
  // sheet.z - 0.12 |r| is the bump at Q; stepping back by e along both slopes brings it to P.
  const float b0 = sheet.z - 0.12f * abs(r) - e * (slope.x + slope.y);
  const vec2 grad = 5.0f * (u.res.y / 1080.0f) * dh + 0.16f * smoothstep(0.0f, 0.12f, F) * slope;
  const vec3 N = normalize(vec3(-grad.x, -grad.y, 1.0f));
  return vec4(F, N.x, N.y, 1.6f * b0 + 0.5f);
}

// ---- tide_comp -------------------------------------------------------------------------------

vec3 stage(const CompositeUniforms& u, vec2 uv) {
  // The backdrop is a vertical gradient, plus a cone that widens upward (cx shrinks as uv.y grows)
  // and a glow centred near the bottom, both scaled by spot.
  vec3 c = mix(vec3(0.0f, 0.02f, 0.07f), vec3(0.0f, 0.10f, 0.28f), smoothstep(0.0f, 1.0f, uv.y));
  const float cx = (uv.x - 0.5f) * 3.2f / (0.4f + uv.y);
  const float cone = std::exp(-(cx * cx)) * smoothstep(0.1f, 1.0f, uv.y);
  c = c + vec3(0.02f, 0.50f, 0.95f) * cone * u.spot;
  const float gx = (uv.x - 0.5f) * 2.2f, gy = (uv.y - 0.08f) * 8.0f;
  const float glow = std::exp(-(gx * gx) - gy * gy);
  c = c + vec3(0.08f, 0.60f, 0.95f) * glow * u.spot * 0.9f;
  return c;
}

vec3 grade(const CompositeUniforms& u, vec3 c) {
  const float L = luma(c);
  // A duotone: luma chooses between gradeLo and gradeHi and scales the result by 0.25 + 1.1 L;
  // grade 0 returns c unchanged.
  const vec3 g = mix(u.gradeLo, u.gradeHi, smoothstep(0.0f, 0.9f, L)) * (0.25f + 1.1f * L);
  return mix(c, g, u.grade);
}

vec4 compositePass(const Image& in, const Image& field, const CompositeUniforms& u, int px, int py, int width,
                   int height, const NoiseHooks& hooks, Derivatives derivatives) {
  auto src = [&](vec2 x) { return in.sample(clamp(x, 0.0f, 1.0f) * u.maxUV); };

  const vec2 uv = PixelUv(px, py, width, height);
  const vec2 P(uv.x * u.aspect, uv.y);
  const vec4 s = src(uv);
  const float m = matteOf(s, u.subjectKey, u.thr, u.soft);
  const vec3 pc = despill(unpremul(s).rgb(), u.subjectKey);

  vec4 bg(0.0f);
  // bg 0 draws the stage, 2 opaque black, and 3 the graded source outside the matte. Any other
  // value, 1 included, leaves a transparent background.
  if (u.bg == 0) {
    bg = vec4(stage(u, uv), 1.0f);
  } else if (u.bg == 2) {
    bg = vec4(0.0f, 0.0f, 0.0f, 1.0f);
  } else if (u.bg == 3) {
    bg = s * (1.0f - m);
    bg = vec4(grade(u, unpremul(bg).rgb()) * bg.w, bg.w);
  }

  const vec4 fd = field.sample(uv);
  const float F = fd.x;
  const vec2 dF = QuadDerivatives(px, py, derivatives, [&](int x, int y) {
    return x == px && y == py ? F : field.sample(PixelUv(x, y, width, height)).x;
  });
  // fw is the field's screen-space change per pixel, clamped to [1e-4, 0.05]. water is then a ramp
  // centred on F = 0: F = 0 gives 0.5 and F = fw / 2 gives 1.
  const float fw = clamp(abs(dF.x) + abs(dF.y), 1e-4f, 0.05f);
  const float water = clamp(F / fw + 0.5f, 0.0f, 1.0f);

  vec4 o = bg;
  if (water > 0.001f) {
    const float h = smoothstep(0.0f, 0.22f, F);
    const float inside = smoothstep(0.0f, 0.12f, F);
    // The field stores only N.xy; z is rebuilt as the non-negative z of a unit normal.
    const vec3 N(fd.y, fd.z, sqrt(max(0.0f, 1.0f - fd.y * fd.y - fd.z * fd.z)));
    const float und = fd.w;

    const vec2 ruv = uv + 0.045f * u.refr * N.xy();
    const vec4 rs = src(ruv);
    const float rm = matteOf(rs, u.subjectKey, u.thr, u.soft);

    vec3 behind(0.0f);
    if (u.bg == 0) {
      behind = stage(u, ruv);
    } else if (u.bg == 3) {
      behind = grade(u, unpremul(rs).rgb());
    }
    // The subject seen through the water is mixed in by 0.6 times its matte at the refracted
    // point.
    behind = mix(behind, grade(u, despill(unpremul(rs).rgb(), u.subjectKey)), 0.6f * rm);

    const vec3 L = normalize(vec3(-0.35f, 0.65f, 0.68f));
    const vec3 I = -L;
    const vec3 R = I - 2.0f * dot(N, I) * N;
    const float c = max(R.z, 0.0f);
    const float spec = 3.2f * std::pow(c, 40.0f) + 0.35f * std::pow(c, 6.0f);

    // rim is 1 at F = 0 and falls to 0 by F = 0.09 with a cubic falloff; fres grows as the normal
    // tilts away from z.
    const float rimBase = 1.0f - smoothstep(0.0f, 0.09f, F);
    const float rim = rimBase * rimBase * rimBase;
    const float fres = (1.0f - N.z) * (1.0f - N.z);

    vec3 wc = behind * mix(vec3(1.0f), u.tint, 0.55f) * (0.95f - 0.3f * h);

    const vec2 D = normalize(vec2(-0.45f, 0.9f));
    const float nl = length(N.xy());
    // tilt is the normal's direction along D, faded towards 0 as the slope nl falls below 1/3. The
    // max with 0.05 keeps a flat normal from dividing by zero.
    const float tilt = (dot(N.xy(), D) / max(nl, 0.05f)) * min(1.0f, 3.0f * nl);
    const float facet = smoothstep(-0.15f, 0.55f, tilt);
    const vec3 deep = u.tint * u.tint * u.tint;
    const float tp = max(tilt, 0.0f);
    const vec3 glass = mix(0.16f * deep, 1.15f * deep, facet) + 1.2f * u.rimCol * (tp * tp * tp);
    wc = mix(wc, glass, 0.6f * inside);

    vec3 env = 1.6f * stage(u, clamp(uv + 0.35f * N.xy() + vec2(0.0f, 0.25f), 0.0f, 1.0f)) + 0.06f;
    env = mix(env, vec3(luma(env)), 0.35f);
    wc = mix(wc, u.tint * (0.18f + 0.9f * env) + 0.25f * env, u.metal);

    wc = wc + u.rimCol * (0.9f * rim + 2.0f * fres) * u.shine;
    wc = wc * (1.0f - 0.62f * (1.0f - smoothstep(0.0f, 0.35f, h)) * (1.0f - rim));
    wc = wc + spec * u.shine;
    // fold draws thin bands where 2.6 und is within 0.07 of a whole number: und = 0.5 gives 1.3,
    // which is 0.3 off, so there is no fold there.
    const float fold = 1.0f - smoothstep(0.0f, 0.07f, abs(fract(2.6f * und + 0.5f) - 0.5f));
    wc = wc + 0.35f * u.rimCol * fold * inside * u.shine;

    float wa = clamp(water * mix(0.55f + 0.45f * (rim + fres), 1.0f, max(u.opac, u.metal)), 0.0f, 1.0f);
    // With bg 1 the water's alpha comes only from rim, Fresnel, specular, opacity and metal,
    // scaled by water.
    if (u.bg == 1) {
      wa = water * clamp(0.18f + 0.9f * rim + 1.5f * fres + spec + 0.6f * u.opac + u.metal, 0.0f, 1.0f);
    }
    const vec3 wcc = clamp(wc, 0.0f, 1.0f);
    o = over(vec4(wcc * wa, wa), o);

    const float fn = Vnoise(3.0f * P + 0.2f * u.time, hooks);
    const float front =
        clamp(water * smoothstep(1.0f - u.front, 1.15f - u.front, fn) * (0.4f + 0.6f * rim + fres), 0.0f, 1.0f);
    // The subject goes over the water, and the front foam goes over the subject, limited by m to
    // where the subject is.
    o = over(vec4(grade(u, pc) * m, m), o);
    o = over(vec4(wcc * front * m, front * m), o);
  } else {
    o = over(vec4(grade(u, pc) * m, m), o);
  }

  // Each colour channel is capped at alpha.
  o = vec4(min(o.x, o.w), min(o.y, o.w), min(o.z, o.w), o.w);
  // mix 0 returns the source sample unchanged.
  return mix(s, o, u.mix);
}

}  // namespace ref
