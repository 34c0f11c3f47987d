/*
 * Implements a CPU model of GLSL-style shader arithmetic in plain single precision: component-wise
 * vector operators and built-ins, lattice hashes, value and gradient noise with analytic
 * gradients, fractal sums, curl fields, colour conversions, premultiplied-alpha keying and 3D
 * simplex noise. One macro generates the vector operations for vec2, vec3 and vec4 from three loop
 * templates over the float components. Each noise routine takes its hash or base noise as a
 * callable, and an overload plugs in the CPU hash, so a caller can substitute other hash values
 * while the interpolation stays the same. Simplex noise is split into a corner pass and an
 * evaluation pass, and snoiseg chains the two.
 */
#include "support/reference/ShaderReference.h"

#include <cmath>

namespace ref {

// ---- vector operators and built-ins ------------------------------------------------------------

namespace {

// Applies f to each component. The count is sizeof(V)/sizeof(float), so V must hold only its
// packed floats, be default-constructible and indexable.
template <typename V, typename F>
V Map(V a, F f) {
  V r;
  for (int k = 0; k < static_cast<int>(sizeof(V) / sizeof(float)); ++k) r[k] = f(a[k]);
  return r;
}

// Binary form of Map, pairing a[k] with b[k].
template <typename V, typename F>
V Zip(V a, V b, F f) {
  V r;
  for (int k = 0; k < static_cast<int>(sizeof(V) / sizeof(float)); ++k) r[k] = f(a[k], b[k]);
  return r;
}

// Three-way form, used where clamp bounds or mix weights are themselves vectors.
template <typename V, typename F>
V Zip3(V a, V b, V c, F f) {
  V r;
  for (int k = 0; k < static_cast<int>(sizeof(V) / sizeof(float)); ++k) r[k] = f(a[k], b[k], c[k]);
  return r;
}

// The same component count as a constant expression, for the loops in == and dot.
template <typename V>
constexpr int Size() {
  return static_cast<int>(sizeof(V) / sizeof(float));
}

}  // namespace

float floor(float x) { return std::floor(x); }
// Written as x - floor(x), so negative inputs fold upward: fract(-0.25) = -0.25 - (-1) = 0.75.
float fract(float x) { return x - std::floor(x); }
float abs(float x) { return std::fabs(x); }
float sqrt(float x) { return std::sqrt(x); }
// Built on <, so when the comparison with a NaN is false the first argument is returned.
float min(float a, float b) { return b < a ? b : a; }
float max(float a, float b) { return a < b ? b : a; }
// max is applied before min, so if lo > hi the result is hi.
float clamp(float x, float lo, float hi) { return min(max(x, lo), hi); }
// Written as a(1-t) + bt, so t = 0 gives exactly a and t = 1 gives exactly b.
float mix(float a, float b, float t) { return a * (1.0f - t) + b * t; }
// An x equal to edge counts as past it: step(0.5, 0.5) = 1.
float step(float edge, float x) { return x < edge ? 0.0f : 1.0f; }
// Example smoothstep(0, 1, 0.25): t = 0.25, 0.0625 * 2.5 = 0.15625. If e0 == e1 the division is
// unguarded; the keying callers below add 1.0e-4 to the upper edge so the span stays nonzero when
// soft is 0.
float smoothstep(float e0, float e1, float x) {
  const float t = clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// Generates, for one vector type, the operators with vector and scalar operands, the compound
// assignments, equality and the component-wise built-ins, each on the scalar versions above. == is
// exact float equality and is false for any NaN component. dot sums from component 0 upward, which
// fixes the order of the float additions.
#define REF_DEFINE_VEC_OPS(V)                                                         \
  V operator+(V a, V b) {                                                             \
    return Zip(a, b, [](float x, float y) { return x + y; });                         \
  }                                                                                   \
  V operator-(V a, V b) {                                                             \
    return Zip(a, b, [](float x, float y) { return x - y; });                         \
  }                                                                                   \
  V operator*(V a, V b) {                                                             \
    return Zip(a, b, [](float x, float y) { return x * y; });                         \
  }                                                                                   \
  V operator/(V a, V b) {                                                             \
    return Zip(a, b, [](float x, float y) { return x / y; });                         \
  }                                                                                   \
  V operator+(V a, float s) { return a + V(s); }                                      \
  V operator-(V a, float s) { return a - V(s); }                                      \
  V operator*(V a, float s) { return a * V(s); }                                      \
  V operator/(V a, float s) { return a / V(s); }                                      \
  V operator+(float s, V a) { return V(s) + a; }                                      \
  V operator-(float s, V a) { return V(s) - a; }                                      \
  V operator*(float s, V a) { return V(s) * a; }                                      \
  V operator/(float s, V a) { return V(s) / a; }                                      \
  V operator-(V a) {                                                                  \
    return Map(a, [](float x) { return -x; });                                        \
  }                                                                                   \
  V& operator+=(V& a, V b) { return a = a + b; }                                      \
  V& operator-=(V& a, V b) { return a = a - b; }                                      \
  V& operator*=(V& a, V b) { return a = a * b; }                                      \
  V& operator*=(V& a, float s) { return a = a * s; }                                  \
  V& operator+=(V& a, float s) { return a = a + s; }                                  \
  bool operator==(V a, V b) {                                                         \
    for (int k = 0; k < Size<V>(); ++k)                                               \
      if (!(a[k] == b[k])) return false;                                              \
    return true;                                                                      \
  }                                                                                   \
  V floor(V v) {                                                                      \
    return Map(v, [](float x) { return floor(x); });                                  \
  }                                                                                   \
  V fract(V v) {                                                                      \
    return Map(v, [](float x) { return fract(x); });                                  \
  }                                                                                   \
  V abs(V v) {                                                                        \
    return Map(v, [](float x) { return abs(x); });                                    \
  }                                                                                   \
  V sqrt(V v) {                                                                       \
    return Map(v, [](float x) { return sqrt(x); });                                   \
  }                                                                                   \
  V min(V a, V b) {                                                                   \
    return Zip(a, b, [](float x, float y) { return min(x, y); });                     \
  }                                                                                   \
  V max(V a, V b) {                                                                   \
    return Zip(a, b, [](float x, float y) { return max(x, y); });                     \
  }                                                                                   \
  V min(V a, float b) { return min(a, V(b)); }                                        \
  V max(V a, float b) { return max(a, V(b)); }                                        \
  V clamp(V v, float lo, float hi) { return clamp(v, V(lo), V(hi)); }                 \
  V clamp(V v, V lo, V hi) {                                                          \
    return Zip3(v, lo, hi, [](float x, float l, float h) { return clamp(x, l, h); }); \
  }                                                                                   \
  V mix(V a, V b, float t) { return mix(a, b, V(t)); }                                \
  V mix(V a, V b, V t) {                                                              \
    return Zip3(a, b, t, [](float x, float y, float s) { return mix(x, y, s); });     \
  }                                                                                   \
  V step(V edge, V x) {                                                               \
    return Zip(edge, x, [](float e, float y) { return step(e, y); });                 \
  }                                                                                   \
  V step(float edge, V x) { return step(V(edge), x); }                                \
  V smoothstep(float e0, float e1, V x) {                                             \
    return Map(x, [=](float y) { return smoothstep(e0, e1, y); });                    \
  }                                                                                   \
  float dot(V a, V b) {                                                               \
    float s = a[0] * b[0];                                                            \
    for (int k = 1; k < Size<V>(); ++k) s = s + a[k] * b[k];                          \
    return s;                                                                         \
  }                                                                                   \
  float length(V v) { return sqrt(dot(v, v)); }                                       \
  V normalize(V v) { return v / length(v); }

// The scalar overloads must precede these expansions, because the lambdas inside each generated
// function call them by name.
REF_DEFINE_VEC_OPS(vec2)
REF_DEFINE_VEC_OPS(vec3)
REF_DEFINE_VEC_OPS(vec4)
#undef REF_DEFINE_VEC_OPS

// ---- hashes ------------------------------------------------------------------------------------

float hash11(float p) {
  // Folds the scaled input, mixes it with quadratic terms, and folds again with fract.
  p = fract(p * 0.1031f);
  p = p * (p + 33.33f);
  p = p * (p + p);
  return fract(p);
}

// The seed repeats the scaled p.x as its third component. The mixed sum s is added to all three
// before the last fold, so every component feeds the result.
float hash12(vec2 p) {
  vec3 q = fract(vec3(p.x * 0.1031f, p.y * 0.1031f, p.x * 0.1031f));
  const float s = q.x * (q.y + 33.33f) + q.y * (q.z + 33.33f) + q.z * (q.x + 33.33f);
  q = q + s;
  return fract((q.x + q.y) * q.z);
}

namespace {
// Shared first step of hash22 and hash32.
vec3 HashSeed3(vec2 p) { return fract(vec3(p.x * 0.1031f, p.y * 0.1030f, p.x * 0.0973f)); }
}  // namespace

// Two outputs from one mixed seed, taken from different pairings, (x+y)z and (x+z)y. gnoise maps
// each of them to a gradient component in [-1, 1].
vec2 hash22(vec2 p) {
  vec3 q = HashSeed3(p);
  const float s = q.x * (q.y + 33.33f) + q.y * (q.z + 33.33f) + q.z * (q.x + 33.33f);
  q = q + s;
  return vec2(fract((q.x + q.y) * q.z), fract((q.x + q.z) * q.y));
}

// Shares hash22's seed but pairs the terms of s differently, so its first two outputs are not
// hash22's.
vec3 hash32(vec2 p) {
  vec3 q = HashSeed3(p);
  const float s = q.x * (q.y + 33.33f) + q.y * (q.x + 33.33f) + q.z * (q.z + 33.33f);
  q = q + s;
  return vec3(fract((q.x + q.y) * q.z), fract((q.x + q.z) * q.y), fract((q.y + q.z) * q.x));
}

// The three-dimensional counterpart used by vnoise3, with its own seed scale and mixing constant.
float hash13(vec3 p) {
  vec3 q = fract(vec3(p.x * 0.1031f, p.y * 0.1031f, p.z * 0.1031f));
  const float s = q.x * (q.z + 31.32f) + q.y * (q.y + 31.32f) + q.z * (q.x + 31.32f);
  q = q + s;
  return fract((q.x + q.y) * q.z);
}

// ---- value and gradient noise ------------------------------------------------------------------

namespace {
// Hermite fade 3f² - 2f³ with zero slope at 0 and 1. Cubic(0.5) = 0.5.
float Cubic(float f) { return f * f * (3.0f - 2.0f * f); }
// 6f⁵ - 15f⁴ + 10f³ in Horner form, with zero first and second derivatives at 0 and 1.
float Quintic(float f) { return f * f * f * (f * (6.0f * f - 15.0f) + 10.0f); }
// Bilinear blend of four corner values with the fade weights (along x first, then y).
float Blend4(float a, float b, float c, float d, float ux, float uy) { return mix(mix(a, b, ux), mix(c, d, ux), uy); }
}  // namespace

// Hashes the four corners of p's unit cell and blends them with cubic fades. Example p = (2.5, 3):
// f = (0.5, 0), so the result is mix(hash(2,3), hash(3,3), 0.5). At integer p it is exactly
// hash(p).
float vnoise(vec2 p, const Hash12Fn& hash) {
  const vec2 i = floor(p);
  const vec2 f = p - i;
  const float a = hash(i);
  const float b = hash(vec2(i.x + 1.0f, i.y));
  const float c = hash(vec2(i.x, i.y + 1.0f));
  const float d = hash(vec2(i.x + 1.0f, i.y + 1.0f));
  return Blend4(a, b, c, d, Cubic(f.x), Cubic(f.y));
}
float vnoise(vec2 p) {
  return vnoise(p, [](vec2 q) { return hash12(q); });
}

// Each z-face of the cell is blended bilinearly as in vnoise, and the two faces are mixed by the
// fade of f.z, for eight hash calls per sample.
float vnoise3(vec3 p, const Hash13Fn& hash) {
  const vec3 i = floor(p);
  const vec3 f = p - i;
  const float ux = Cubic(f.x), uy = Cubic(f.y), uz = Cubic(f.z);
  float face[2];
  for (int k = 0; k < 2; ++k) {
    const float z = i.z + static_cast<float>(k);
    face[k] = Blend4(hash(vec3(i.x, i.y, z)), hash(vec3(i.x + 1.0f, i.y, z)), hash(vec3(i.x, i.y + 1.0f, z)),
                     hash(vec3(i.x + 1.0f, i.y + 1.0f, z)), ux, uy);
  }
  return mix(face[0], face[1], uz);
}
float vnoise3(vec3 p) {
  return vnoise3(p, [](vec3 q) { return hash13(q); });
}

// Corner k has offset o = (k&1, k>>1), so k = 0..3 runs (0,0), (1,0), (0,1), (1,1), the order
// Blend4 expects. Each hash pair becomes a gradient in [-1, 1]² and is dotted with p's offset from
// that corner. At integer p both f and the fades are 0, so the result is 0.
float gnoise(vec2 p, const Hash22Fn& hash) {
  const vec2 i = floor(p);
  const vec2 f = p - i;
  float corner[4];
  for (int k = 0; k < 4; ++k) {
    const vec2 o(static_cast<float>(k & 1), static_cast<float>(k >> 1));
    const vec2 g = 2.0f * hash(i + o) - 1.0f;
    corner[k] = dot(g, f - o);
  }
  return 1.4f * Blend4(corner[0], corner[1], corner[2], corner[3], Quintic(f.x), Quintic(f.y));
}
float gnoise(vec2 p) {
  return gnoise(p, [](vec2 q) { return hash22(q); });
}

vec3 gnoised(vec2 p, const Hash22Fn& hash) {
  const vec2 i = floor(p);
  const vec2 f = p - i;
  // The noise is sum_k w_k(f) (G_k . (f - o_k)) with bilinear weights of the faded
  // coordinates; its gradient is sum_k w_k G_k + (G_k . (f - o_k)) grad w_k.
  const float ux = Quintic(f.x), uy = Quintic(f.y);
  // Derivative of Quintic: 30t⁴ - 60t³ + 30t² = 30t²(t-1)².
  const auto fadeSlope = [](float t) { return 30.0f * t * t * (t - 1.0f) * (t - 1.0f); };
  const float dux = fadeSlope(f.x), duy = fadeSlope(f.y);
  float corner[4];
  vec2 grad(0.0f);
  for (int k = 0; k < 4; ++k) {
    const float ox = static_cast<float>(k & 1), oy = static_cast<float>(k >> 1);
    const vec2 g = 2.0f * hash(i + vec2(ox, oy)) - 1.0f;
    corner[k] = dot(g, f - vec2(ox, oy));
    // A corner's weight is u on its far side of an axis and 1-u on its near side, so the slope of
    // the weight flips sign the same way.
    const float wx = ox > 0.0f ? ux : 1.0f - ux, wy = oy > 0.0f ? uy : 1.0f - uy;
    const float dwx = ox > 0.0f ? dux : -dux, dwy = oy > 0.0f ? duy : -duy;
    grad = grad + (wx * wy) * g + corner[k] * vec2(dwx * wy, wx * dwy);
  }
  // The value and corner order match gnoise, and the gradient carries the same 1.4 scale, so it
  // stays the derivative of the returned value.
  const float value = Blend4(corner[0], corner[1], corner[2], corner[3], ux, uy);
  return 1.4f * vec3(value, grad.x, grad.y);
}
vec3 gnoised(vec2 p) {
  return gnoised(p, [](vec2 q) { return hash22(q); });
}

// ---- fractal sums and curl ---------------------------------------------------------------------

int fbmOctavePoints(vec2 p, int octaves, vec2 out[8]) {
  // Each octave point is the previous one times 2.03 plus a shift. Example p = (1, 0): (1, 0),
  // then (19.13, 9.2). At most eight points are made, and octaves ≤ 0 gives none. The count is
  // returned for the callers' loops.
  int n = 0;
  for (; n < 8 && n < octaves; ++n) {
    out[n] = p;
    p = vec2(2.03f * p.x + 17.1f, 2.03f * p.y + 9.2f);
  }
  return n;
}

// The 3D version uses factor 2.02 with its own shifts and the same cap of eight.
int fbm3OctavePoints(vec3 p, int octaves, vec3 out[8]) {
  int n = 0;
  for (; n < 8 && n < octaves; ++n) {
    out[n] = p;
    p = vec3(2.02f * p.x + 11.3f, 2.02f * p.y + 5.7f, 2.02f * p.z + 3.1f);
  }
  return n;
}

// Amplitudes halve from 0.5, so n octaves weigh 1 - 2^-n in total, for example 0.875 for three.
// With no points the sum is 0.
float fbm(vec2 p, int octaves, const Noise2Fn& gnoiseFn) {
  vec2 points[8];
  const int n = fbmOctavePoints(p, octaves, points);
  float sum = 0.0f, amplitude = 0.5f;
  for (int k = 0; k < n; ++k) {
    sum = sum + amplitude * gnoiseFn(points[k]);
    amplitude = amplitude * 0.5f;
  }
  return sum;
}
float fbm(vec2 p, int octaves) {
  return fbm(p, octaves, [](vec2 q) { return gnoise(q); });
}

vec3 fbmd(vec2 p, int octaves, const Noise2dFn& gnoisedFn) {
  vec2 points[8];
  const int n = fbmOctavePoints(p, octaves, points);
  vec3 sum(0.0f);
  float amplitude = 0.5f, scale = 1.0f;
  for (int k = 0; k < n; ++k) {
    // Octave k reads the noise at 2.03^k p plus a constant: the chain rule scales its gradient.
    const vec3 v = gnoisedFn(points[k]);
    // x is the value, scaled by amplitude alone. y and z are gradient components, also scaled by
    // 2.03^k, for example amplitude 0.125 and scale 4.1209 at octave 2.
    sum = sum + vec3(amplitude * v.x, amplitude * scale * v.y, amplitude * scale * v.z);
    amplitude = amplitude * 0.5f;
    scale = scale * 2.03f;
  }
  return sum;
}
vec3 fbmd(vec2 p, int octaves) {
  return fbmd(p, octaves, [](vec2 q) { return gnoised(q); });
}

// 2v - 1 recentres each octave of value noise on zero, mapping 0.5 to 0, before it is weighted
// like fbm.
float fbm3(vec3 p, int octaves, const Noise3Fn& vnoise3Fn) {
  vec3 points[8];
  const int n = fbm3OctavePoints(p, octaves, points);
  float sum = 0.0f, amplitude = 0.5f;
  for (int k = 0; k < n; ++k) {
    sum = sum + amplitude * (2.0f * vnoise3Fn(points[k]) - 1.0f);
    amplitude = amplitude * 0.5f;
  }
  return sum;
}
float fbm3(vec3 p, int octaves) {
  return fbm3(p, octaves, [](vec3 q) { return vnoise3(q); });
}

// Central differences with step 0.05 of S(q) = fbmFn(q + t, 3), where t shifts both coordinates.
// Four fbm calls per sample. (dS/dy, -dS/dx) is the estimated gradient turned a quarter, so it
// runs along S's level lines.
vec2 curl2(vec2 p, float t, const Fbm2Fn& fbmFn) {
  const float e = 0.05f;
  const auto S = [&](vec2 q) { return fbmFn(q + t, 3); };
  const float dSdy = (S(p + vec2(0.0f, e)) - S(p - vec2(0.0f, e))) / (2.0f * e);
  const float dSdx = (S(p + vec2(e, 0.0f)) - S(p - vec2(e, 0.0f))) / (2.0f * e);
  return vec2(dSdy, -dSdx);
}
vec2 curl2(vec2 p, float t) {
  return curl2(p, t, [](vec2 q, int o) { return fbm(q, o); });
}

// ---- colour ------------------------------------------------------------------------------------

float luma(vec3 c) { return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z; }

// Branch-free: the steps pick a channel order, so q.x ends as the largest channel (the value) and
// d is its distance to the smaller of the other two. Hue is a fraction of a full turn. e guards
// black and greys; grey (0.5, 0.5, 0.5) gives d = 0 and returns (0, 0, 0.5).
vec3 rgb2hsv(vec3 c) {
  const vec4 K(0.0f, -1.0f / 3.0f, 2.0f / 3.0f, -1.0f);
  const vec4 p = mix(vec4(c.z, c.y, K.w, K.z), vec4(c.y, c.z, K.x, K.y), step(c.z, c.y));
  const vec4 q = mix(vec4(p.x, p.y, p.w, c.x), vec4(c.x, p.y, p.z, p.x), step(p.x, c.x));
  const float d = q.x - min(q.w, q.y);
  const float e = 1.0e-10f;
  return vec3(abs(q.z + (q.w - q.y) / (6.0f * d + e)), d / (q.x + e), q.x);
}

// Each channel is a triangle wave of hue. Hue 0 gives p = (3, 1, 1) and clamp(p - 1) = (1, 0, 0).
// Saturation blends from white toward that colour, and value scales the result.
vec3 hsv2rgb(vec3 c) {
  const vec3 p = abs(fract(c.x + vec3(1.0f, 2.0f / 3.0f, 1.0f / 3.0f)) * 6.0f - 3.0f);
  return c.z * mix(vec3(1.0f), clamp(p - 1.0f, 0.0f, 1.0f), c.y);
}

// 1 - (1-a)(1-b): for components in [0, 1] it is never darker than either input, and black leaves
// the other input unchanged.
vec3 screenBlend(vec3 a, vec3 b) { return 1.0f - (1.0f - a) * (1.0f - b); }

// Example (3, 1, 2): max(min(3,1), min(max(3,1), 2)) = max(1, 2) = 2.
float median3(vec3 v) { return max(min(v.x, v.y), min(max(v.x, v.y), v.z)); }

// ---- premultiplied alpha and keying ------------------------------------------------------------

vec4 unpremul(vec4 c) {
  // Alpha at or below 1e-5 yields transparent black instead of a division that would inflate the
  // colour.
  if (c.w > 1.0e-5f) return vec4(c.x / c.w, c.y / c.w, c.z / c.w, c.w);
  return vec4(0.0f);
}

vec4 premul(vec4 c) {
  // Alpha and colour are clamped to [0, 1] before multiplying, so the output's rgb never exceeds
  // its alpha.
  const float a = clamp(c.w, 0.0f, 1.0f);
  return vec4(clamp(c.xyz(), 0.0f, 1.0f) * a, a);
}

// Porter-Duff over; both operands must already be premultiplied.
vec4 over(vec4 front, vec4 back) { return front + back * (1.0f - front.w); }

// The colour is unpremultiplied so the key sees the true colour. Mode 1 keeps bright pixels and
// mode 2 dark ones, around thr ± soft. Modes 3 and 4 drop pixels whose green or blue exceeds the
// larger other channel by more than thr. Each key is multiplied by alpha. Mode 5 returns 1
// whatever the alpha, and any other mode keeps m = 1, so the matte is alpha alone.
float matteOf(vec4 pm, int mode, float thr, float soft) {
  const vec4 c = unpremul(pm);
  float m = 1.0f;
  switch (mode) {
    case 1: m = smoothstep(thr - soft, thr + soft + 1.0e-4f, luma(c.xyz())); break;
    case 2: m = 1.0f - smoothstep(thr - soft, thr + soft + 1.0e-4f, luma(c.xyz())); break;
    case 3: m = 1.0f - smoothstep(thr, thr + soft + 1.0e-4f, c.y - max(c.x, c.z)); break;
    case 4: m = 1.0f - smoothstep(thr, thr + soft + 1.0e-4f, c.z - max(c.x, c.y)); break;
    default: break;
  }
  return mode == 5 ? 1.0f : m * c.w;
}

// Caps green (mode 3) or blue (mode 4) at the larger of the other two channels, matching matteOf's
// key modes. Other modes return c unchanged.
vec3 despill(vec3 c, int mode) {
  if (mode == 3) c.y = min(c.y, max(c.x, c.z));
  if (mode == 4) c.z = min(c.z, max(c.x, c.y));
  return c;
}

// ---- simplex noise -----------------------------------------------------------------------------

vec3 sn_mod289(vec3 x) { return x - floor(x * (1.0f / 289.0f)) * 289.0f; }
// Subtracts whole multiples of 289, bringing each component into [0, 289) before and after
// permuting.
vec4 sn_mod289(vec4 x) { return x - floor(x * (1.0f / 289.0f)) * 289.0f; }
// Computes (34x + 10)x mod 289 per component. Three chained calls hash a corner's lattice
// coordinates.
vec4 sn_permute(vec4 x) { return sn_mod289((x * 34.0f + 10.0f) * x); }
// Linear in the squared length r. snoiseFromCorners multiplies each gradient by it, so longer
// gradients are scaled down.
vec4 sn_tis(vec4 r) { return 1.79284291400159f - 0.85373472095314f * r; }

SimplexCorners snoiseCorners(vec3 v) {
  SimplexCorners c;
  // Skew to the cubic lattice: the cell holding v, then the offset from its first corner.
  const vec3 i = floor(v + (v.x + v.y + v.z) * (1.0f / 3.0f));
  // Subtracting the cell origin's unskewed position gives x0, v's offset from the first corner.
  c.x[0] = v - i + (i.x + i.y + i.z) * (1.0f / 6.0f);
  const vec3& x0 = c.x[0];
  // Rank the offset's components to find which simplex of the cell v is in.
  const vec3 e(x0.x >= x0.y ? 1.0f : 0.0f, x0.y >= x0.z ? 1.0f : 0.0f, x0.z >= x0.x ? 1.0f : 0.0f);
  const vec3 l = 1.0f - e;
  // i1 and i2 are the 0/1 steps to the second and third corners. With x0.x > x0.y > x0.z, e =
  // (1,1,0), so i1 = (1,0,0) and i2 = (1,1,0).
  c.i1 = min(e, vec3(l.z, l.x, l.y));
  c.i2 = max(e, vec3(l.z, l.x, l.y));
  // Each lattice step adds 1/6 of unskew, so the last corner, one step on every axis, sits at x0 -
  // 1 + 3/6 = x0 - 0.5.
  c.x[1] = x0 - c.i1 + 1.0f / 6.0f;
  c.x[2] = x0 - c.i2 + 1.0f / 3.0f;
  c.x[3] = x0 - 0.5f;
  // Lattice coordinates wrap mod 289 before permuting, so the hashes repeat every 289 cells along
  // each axis.
  c.i = sn_mod289(i);
  // The four corner hashes are built z first, then y, then x, each stage adding that axis's corner
  // steps to the previous result.
  const vec4 pz = sn_permute(c.i.z + vec4(0.0f, c.i1.z, c.i2.z, 1.0f));
  const vec4 py = sn_permute(pz + c.i.y + vec4(0.0f, c.i1.y, c.i2.y, 1.0f));
  c.p = sn_permute(py + c.i.x + vec4(0.0f, c.i1.x, c.i2.x, 1.0f));
  return c;
}

float snoiseFromCorners(const SimplexCorners& c, vec3& gradient) {
  const float n = kSnoiseN;
  const vec3 ns(2.0f * n, 0.5f * n - 1.0f, n);
  vec3 P[4];
  for (int k = 0; k < 4; ++k) {
    const float p = c.p[k];
    const float j = p - 49.0f * floor(p * n * n);  // p mod 49
    const float a = floor(j * n);                  // j div 7
    const float b = floor(j - 7.0f * a);           // j mod 7
    float gx = a * ns.x + ns.y;
    float gy = b * ns.x + ns.y;
    const float h = 1.0f - abs(gx) - abs(gy);
    if (h <= 0.0f) {  // fold the square's corners onto the lower half of the octahedron
      gx = gx - (floor(gx) * 2.0f + 1.0f);
      gy = gy - (floor(gy) * 2.0f + 1.0f);
    }
    P[k] = vec3(gx, gy, h);
  }
  // Each corner's gradient is scaled by sn_tis of its squared length.
  const vec4 norm = sn_tis(vec4(dot(P[0], P[0]), dot(P[1], P[1]), dot(P[2], P[2]), dot(P[3], P[3])));
  float value = 0.0f;
  vec3 g(0.0f);
  for (int k = 0; k < 4; ++k) {
    P[k] = P[k] * norm[k];
    const vec3& x = c.x[k];
    // A corner contributes only within squared distance 0.5. m⁴ falls to zero with zero slope at
    // that radius, so the sum stays smooth.
    const float m = max(0.5f - dot(x, x), 0.0f);
    const float m2 = m * m, m4 = m2 * m2;
    const float d = dot(P[k], x);
    // d/dv of m^4 d = -8 m^3 d x + m^4 P (dm/dv = -2x).
    g = g + (-8.0f * m2 * m * d) * x + m4 * P[k];
    value = value + m4 * d;
  }
  // Value and gradient share the factor 105, so the gradient stays the derivative of the returned
  // value.
  gradient = 105.0f * g;
  return 105.0f * value;
}

// Runs the corner pass and then the evaluation pass on its result.
float snoiseg(vec3 v, vec3& gradient) { return snoiseFromCorners(snoiseCorners(v), gradient); }

// The gradient is computed and discarded.
float snoise3(vec3 v) {
  vec3 g;
  return snoiseg(v, g);
}

// Turns the x,y part of the analytic simplex gradient at (p, z) by a quarter, to (dN/dy, -dN/dx).
// This is curl2's orientation, without finite differences, and z enters as a third coordinate
// rather than as an offset.
vec2 curlS(vec2 p, float z) {
  vec3 g;
  snoiseg(vec3(p, z), g);
  return vec2(g.y, -g.x);
}

}  // namespace ref
