// CPU reference model of the two GLSL include libraries, `common` and `snoise`, written from
// their formulas in 32-bit float arithmetic.
//
// Names follow GLSL: ref::vec2/vec3/vec4 are plain float vectors with componentwise operators,
// and the GLSL built-ins the passes use (floor, fract, mix, step, smoothstep, clamp, min, max,
// abs, dot, length, normalize) are provided for float and for every vector type, with their
// GLSL meanings. Scalar-vector arithmetic works both ways round (v + s, s * v, ...).
//
// Every evaluation is plain IEEE single precision: the tests are built without -ffast-math and
// with floating-point contraction off (C++17 strict mode), so each operation rounds once, in
// the order written here.
//
// Noise functions come in two forms: the plain one (hashes computed on the CPU) and one that
// takes the hash (or the inner noise) as a callable, so a test can feed in the values the GPU
// produced at the lattice corners and check the interpolation tightly (see tests/shaders).
#pragma once

#include <functional>

#include "gl/UniformLayout.h"

namespace ref {

// ---- vector types --------------------------------------------------------------------------

struct vec2 {
  float x = 0.0f, y = 0.0f;
  constexpr vec2() = default;
  constexpr explicit vec2(float s) : x(s), y(s) {}
  constexpr vec2(float x_, float y_) : x(x_), y(y_) {}
  // The passes' uniform records hold plain vectors; the model computes with these.
  constexpr vec2(fxgl::Float2 v) : x(v.x), y(v.y) {}
  constexpr operator fxgl::Float2() const { return {x, y}; }
  float& operator[](int i) { return i == 0 ? x : y; }
  float operator[](int i) const { return i == 0 ? x : y; }
};

struct vec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  constexpr vec3() = default;
  constexpr explicit vec3(float s) : x(s), y(s), z(s) {}
  constexpr vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  constexpr vec3(vec2 v, float z_) : x(v.x), y(v.y), z(z_) {}
  constexpr vec3(fxgl::Float3 v) : x(v.x), y(v.y), z(v.z) {}
  constexpr operator fxgl::Float3() const { return {x, y, z}; }
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
  constexpr vec2 xy() const { return {x, y}; }
  // colour names
  constexpr float r() const { return x; }
  constexpr float g() const { return y; }
  constexpr float b() const { return z; }
};

struct vec4 {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
  constexpr vec4() = default;
  constexpr explicit vec4(float s) : x(s), y(s), z(s), w(s) {}
  constexpr vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  constexpr vec4(vec3 v, float w_) : x(v.x), y(v.y), z(v.z), w(w_) {}
  constexpr vec4(vec2 a, vec2 b) : x(a.x), y(a.y), z(b.x), w(b.y) {}
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w)); }
  constexpr vec2 xy() const { return {x, y}; }
  constexpr vec3 xyz() const { return {x, y, z}; }
  constexpr vec3 rgb() const { return {x, y, z}; }
  constexpr float r() const { return x; }
  constexpr float g() const { return y; }
  constexpr float b() const { return z; }
  constexpr float a() const { return w; }
};

// Componentwise operators (declared for vec2, vec3, vec4): v op v, v op s, s op v, -v, op=.
#define REF_DECLARE_VEC_OPS(V)           \
  V operator+(V a, V b);                 \
  V operator-(V a, V b);                 \
  V operator*(V a, V b);                 \
  V operator/(V a, V b);                 \
  V operator+(V a, float s);             \
  V operator-(V a, float s);             \
  V operator*(V a, float s);             \
  V operator/(V a, float s);             \
  V operator+(float s, V a);             \
  V operator-(float s, V a);             \
  V operator*(float s, V a);             \
  V operator/(float s, V a);             \
  V operator-(V a);                      \
  V& operator+=(V& a, V b);              \
  V& operator-=(V& a, V b);              \
  V& operator*=(V& a, V b);              \
  V& operator*=(V& a, float s);          \
  V& operator+=(V& a, float s);          \
  bool operator==(V a, V b);             \
  /* GLSL built-ins, componentwise */    \
  V floor(V v);                          \
  V fract(V v);                          \
  V abs(V v);                            \
  V sqrt(V v);                           \
  V min(V a, V b);                       \
  V max(V a, V b);                       \
  V min(V a, float b);                   \
  V max(V a, float b);                   \
  V clamp(V v, float lo, float hi);      \
  V clamp(V v, V lo, V hi);              \
  V mix(V a, V b, float t);              \
  V mix(V a, V b, V t);                  \
  V step(V edge, V x);                   \
  V step(float edge, V x);               \
  V smoothstep(float e0, float e1, V x); \
  float dot(V a, V b);                   \
  float length(V v);                     \
  V normalize(V v);

REF_DECLARE_VEC_OPS(vec2)
REF_DECLARE_VEC_OPS(vec3)
REF_DECLARE_VEC_OPS(vec4)
#undef REF_DECLARE_VEC_OPS

// Scalar GLSL built-ins (float).
float floor(float x);
float fract(float x);  // x - floor(x)
float abs(float x);
float sqrt(float x);
float min(float a, float b);
float max(float a, float b);
float clamp(float x, float lo, float hi);       // min(max(x, lo), hi)
float mix(float a, float b, float t);           // a * (1 - t) + b * t
float step(float edge, float x);                // x < edge ? 0 : 1
float smoothstep(float e0, float e1, float x);  // t = clamp((x-e0)/(e1-e0), 0, 1); t*t*(3-2t)

// ---- common library ---------------------------------------------------------------------------

constexpr float PI = 3.14159265359f;

float hash11(float p);
float hash12(vec2 p);
vec2 hash22(vec2 p);
vec3 hash32(vec2 p);
float hash13(vec3 p);

using Hash12Fn = std::function<float(vec2)>;
using Hash22Fn = std::function<vec2(vec2)>;
using Hash13Fn = std::function<float(vec3)>;
using Noise2Fn = std::function<float(vec2)>;
using Noise3Fn = std::function<float(vec3)>;
using Fbm2Fn = std::function<float(vec2, int)>;
using Noise2dFn = std::function<vec3(vec2)>;  // (value, d/dx, d/dy)

float vnoise(vec2 p);
float vnoise(vec2 p, const Hash12Fn& hash);  // corners hashed by `hash` (e.g. GPU values)
float vnoise3(vec3 p);
float vnoise3(vec3 p, const Hash13Fn& hash);
float gnoise(vec2 p);
float gnoise(vec2 p, const Hash22Fn& hash);
// gnoise and its gradient: (value, d/dx, d/dy).
vec3 gnoised(vec2 p);
vec3 gnoised(vec2 p, const Hash22Fn& hash);
float fbm(vec2 p, int octaves);
float fbm(vec2 p, int octaves, const Noise2Fn& gnoiseFn);  // each octave's gnoise by gnoiseFn
// fbm and its gradient: (value, d/dx, d/dy).
vec3 fbmd(vec2 p, int octaves);
vec3 fbmd(vec2 p, int octaves, const Noise2dFn& gnoisedFn);
float fbm3(vec3 p, int octaves);
float fbm3(vec3 p, int octaves, const Noise3Fn& vnoise3Fn);
vec2 curl2(vec2 p, float t);
vec2 curl2(vec2 p, float t, const Fbm2Fn& fbmFn);  // S(q) = fbmFn(q + t, 3)

// The points at which fbm / fbm3 evaluate their inner noise, octave by octave (up to 8),
// so a test can look up GPU values there.
int fbmOctavePoints(vec2 p, int octaves, vec2 out[8]);
int fbm3OctavePoints(vec3 p, int octaves, vec3 out[8]);

float luma(vec3 c);
vec3 rgb2hsv(vec3 c);
vec3 hsv2rgb(vec3 c);
vec4 unpremul(vec4 c);
vec4 premul(vec4 c);
vec4 over(vec4 front, vec4 back);
float median3(vec3 v);
vec3 screenBlend(vec3 a, vec3 b);
float matteOf(vec4 pm, int mode, float thr, float soft);
vec3 despill(vec3 c, int mode);

// ---- snoise library ---------------------------------------------------------------------------

// The single-precision value of 0.142857142857 (slightly above 1/7): with it floor(j * n) and floor(p * n * n) are
// exact for multiples of 7 and 49; 1/7 or a double value puts grid indices outside 0..6.
constexpr float kSnoiseN = 0.142857142857f;

vec3 sn_mod289(vec3 x);
vec4 sn_mod289(vec4 x);
vec4 sn_permute(vec4 x);
vec4 sn_tis(vec4 r);
float snoiseg(vec3 v, vec3& gradient);
float snoise3(vec3 v);
vec2 curlS(vec2 p, float z);

// Intermediate values of snoiseg at one point, for diagnostics and for tests that feed GPU
// corner hashes into the rest of the computation.
struct SimplexCorners {
  vec3 i;       // first corner after sn_mod289
  vec3 i1, i2;  // offsets of the second and third corners
  vec3 x[4];    // offsets of the point from the four corners
  vec4 p;       // corner hashes (sn_permute chain), whole numbers 0..288
};
SimplexCorners snoiseCorners(vec3 v);
// Steps 6 to 10 of snoiseg from given corner offsets and hashes.
float snoiseFromCorners(const SimplexCorners& c, vec3& gradient);

}  // namespace ref
