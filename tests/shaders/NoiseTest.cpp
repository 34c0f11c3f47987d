// Value noise, gradient noise, the fractal sums and curl2 against the reference. The lattice
// hashes are taken from the GPU itself (GpuLattice): a compiler may evaluate a hash a little
// differently from strict 32-bit arithmetic (see HashTest.cpp), and fract() turns such a
// difference into a full jump when a product sits next to a whole number. Fed with the GPU's
// own corner values, the interpolation, fades and octave stepping are checked tightly.
#include <gtest/gtest.h>

#include <cmath>

#include "support/gl/GlTest.h"
#include "support/gl/LibraryTestSupport.h"

namespace {

using namespace shadertest;
using testsupport::EvalOnGpu;
using testsupport::GlTest;

// The value and gradient noises and fbm of the common library.
class NoiseLibrary : public GlTest {};

// vnoise / vnoise3 with exact corner values. The fade u = f*f*(3 - 2f) on f in [0, 1) takes at
// most 4 roundings: |du| <= 2.4e-7. mix(a, b, u) in any algebraic form, with |b - a| < 1:
// |b - a| * |du| + 3 roundings of values below 1 (1.8e-7) = 4.2e-7, and an outer mix passes
// its inputs' errors through weights that sum to 1. Three levels (vnoise3): 1.3e-6.
constexpr float kValueNoiseTol = 2.0e-6f;
// gnoise: corner terms G.(f - o) are below 2 in size, with 3 roundings plus the one in
// G = 2h - 1: 5e-7. The quintic fade takes 7 roundings: |du| <= 4.2e-7. Each mix level:
// |b - a| (< 4) * |du| + 3 roundings of values below 2 + the inputs' error = 2.6e-6 more;
// two levels and the factor 1.4: 7.3e-6.
constexpr float kGnoiseTol = 1.0e-5f;
// Slope bounds per coordinate, for a point that is itself off by a few roundings:
// gnoise: 1.4 * (|G.x| + max fade slope 1.875 * |b - a| 4) = 12. 2 * vnoise3 - 1: 2 * 1.5.
constexpr float kGnoiseSlope = 12.0f;
constexpr float kVnoise3TermSlope = 3.0f;

// Bound on |fbm(gpu) - fbm(reference)| with GPU lattice values. The octave step p' = 2.03p + c
// rounds once or twice (fused or not): |dp'| <= 2.03|dp| + 2 half-ulps of |p'|. Octave k adds
// a_k * (gnoise tolerance + slope * |dp.x| + slope * |dp.y|) plus a rounding of the sum.
// For 3 octaves from |p| <= 8 this is at most 8e-5; for 8 octaves 7e-4, almost all from the
// last octaves' points near 3000 (ulp 2.4e-4).
float FbmTolerance(vec2 p, int octaves, float dp0 = 0.0f) {
  float tol = 0.0f, a = 0.5f, dp = dp0;
  for (int k = 0; k < octaves && k < 8; ++k) {
    tol += a * (kGnoiseTol + 2.0f * kGnoiseSlope * dp) + 2.0f * HalfUlp(1.0f);
    p = vec2(2.03f * p.x + 17.1f, 2.03f * p.y + 9.2f);
    dp = 2.03f * dp + 2.0f * HalfUlp(std::fmax(std::fabs(p.x), std::fabs(p.y)));
    a *= 0.5f;
  }
  return tol;
}

float Fbm3Tolerance(vec3 p, int octaves) {
  float tol = 0.0f, a = 0.5f, dp = 0.0f;
  for (int k = 0; k < octaves && k < 8; ++k) {
    tol += a * (2.0f * kValueNoiseTol + 3.0f * kVnoise3TermSlope * dp) + 2.0f * HalfUlp(1.0f);
    p = vec3(2.02f * p.x + 11.3f, 2.02f * p.y + 5.7f, 2.02f * p.z + 3.1f);
    dp = 2.02f * dp + 2.0f * HalfUlp(std::fmax(std::fabs(p.x), std::fmax(std::fabs(p.y), std::fabs(p.z))));
    a *= 0.5f;
  }
  return tol;
}

// A grid from -8 to 8 in steps of 0.25 (so it holds lattice points and lines exactly),
// plus points a hair either side of lattice lines.
std::vector<vec4> LatticeCrossingPoints() {
  std::vector<vec4> points = Grid2(-8.0f, 0.25f, 64, -8.0f, 0.25f, 64);
  for (int k = -4; k <= 4; ++k) {
    const float x = static_cast<float>(k);
    for (float d : {-1.0e-3f, -1.0e-6f, 1.0e-6f, 1.0e-3f}) {
      points.emplace_back(x + d, 0.37f * x + 0.5f, 0.0f, 0.0f);
      points.emplace_back(0.41f * x - 0.3f, x + d, 0.0f, 0.0f);
      points.emplace_back(x + d, x - d, 0.0f, 0.0f);
    }
  }
  return points;
}

std::function<std::string(size_t)> At(const std::vector<vec4>& points) {
  return [&points](size_t k) { return Describe(points[k]); };
}

TEST_F(NoiseLibrary, VnoiseAndGnoiseMatchReferenceAcrossLattice) {
  const std::vector<vec4> points = LatticeCrossingPoints();
  const auto gpu = EvalOnGpu("return vec4(vnoise(a.xy), gnoise(a.xy), 0.0, 0.0);", points);
  ASSERT_EQ(gpu.size(), points.size());

  GpuLattice h12("vec4(hash12(a.xy), 0.0, 0.0, 0.0)");
  GpuLattice h22("vec4(hash22(a.xy), 0.0, 0.0)");
  const auto hash12 = [&](vec2 q) { return h12(vec4(q, vec2(0.0f))).x; };
  const auto hash22 = [&](vec2 q) { return h22(vec4(q, vec2(0.0f))).xy(); };
  for (const vec4& p : points) {
    ref::vnoise(p.xy(), hash12);
    ref::gnoise(p.xy(), hash22);
  }
  h12.Evaluate();
  h22.Evaluate();

  std::vector<float> gotV, wantV, gotG, wantG;
  for (size_t k = 0; k < points.size(); ++k) {
    gotV.push_back(gpu[k].x);
    wantV.push_back(ref::vnoise(points[k].xy(), hash12));
    gotG.push_back(gpu[k].y);
    wantG.push_back(ref::gnoise(points[k].xy(), hash22));
  }
  ExpectClose("vnoise", gotV, wantV, kValueNoiseTol, At(points));
  ExpectClose("gnoise", gotG, wantG, kGnoiseTol, At(points));
}

TEST_F(NoiseLibrary, Vnoise3MatchesReferenceAcrossLattice) {
  std::vector<vec4> points;
  for (int z = 0; z < 12; ++z)
    for (const vec4& p : Grid2(-2.0f, 0.25f, 18, -2.0f, 0.3f, 18))
      points.emplace_back(p.x, p.y, -1.5f + 0.25f * static_cast<float>(z), 0.0f);
  const auto gpu = EvalOnGpu("return vec4(vnoise3(a.xyz), 0.0, 0.0, 0.0);", points);
  ASSERT_EQ(gpu.size(), points.size());

  GpuLattice h13("vec4(hash13(a.xyz), 0.0, 0.0, 0.0)");
  const auto hash13 = [&](vec3 q) { return h13(vec4(q, 0.0f)).x; };
  for (const vec4& p : points) ref::vnoise3(p.xyz(), hash13);
  h13.Evaluate();

  std::vector<float> got, want;
  for (size_t k = 0; k < points.size(); ++k) {
    got.push_back(gpu[k].x);
    want.push_back(ref::vnoise3(points[k].xyz(), hash13));
  }
  ExpectClose("vnoise3", got, want, kValueNoiseTol, At(points));
}

// Octave counts 0 to 9 over one grid: 0 gives exactly 0, 9 sums exactly the 8 octaves of 8
// (same compiled loop, so bit-identical), and each count matches the reference.
TEST_F(NoiseLibrary, FbmMatchesReferenceForEveryOctaveCount) {
  const std::vector<vec4> grid = Grid2(-7.9f, 0.53f, 30, -8.0f, 0.5f, 32);
  std::vector<vec4> points, octaves;
  for (int oct = 0; oct <= 9; ++oct)
    for (const vec4& p : grid) {
      points.push_back(p);
      octaves.emplace_back(static_cast<float>(oct), static_cast<float>(oct == 9 ? 8 : oct), 0.0f, 0.0f);
    }
  const auto gpu = EvalOnGpu(
      "return vec4(fbm(a.xy, int(b.x)), fbm(a.xy, int(b.y)), fbm3(vec3(a.xy, 0.3 * a.x - 1.1), int(b.x)),"
      " fbm3(vec3(a.xy, 0.3 * a.x - 1.1), int(b.y)));",
      points, octaves);
  ASSERT_EQ(gpu.size(), points.size());

  GpuLattice h22("vec4(hash22(a.xy), 0.0, 0.0)");
  GpuLattice h13("vec4(hash13(a.xyz), 0.0, 0.0, 0.0)");
  const auto gnoise = [&](vec2 q) { return ref::gnoise(q, [&](vec2 c) { return h22(vec4(c, vec2(0.0f))).xy(); }); };
  const auto vnoise3 = [&](vec3 q) { return ref::vnoise3(q, [&](vec3 c) { return h13(vec4(c, 0.0f)).x; }); };
  const auto p3 = [](vec4 p) { return vec3(p.x, p.y, 0.3f * p.x - 1.1f); };
  for (size_t k = 0; k < points.size(); ++k) {
    ref::fbm(points[k].xy(), static_cast<int>(octaves[k].x), gnoise);
    ref::fbm3(p3(points[k]), static_cast<int>(octaves[k].x), vnoise3);
  }
  h22.Evaluate();
  h13.Evaluate();

  std::vector<float> got, want, tol, got3, want3, tol3;
  for (size_t k = 0; k < points.size(); ++k) {
    const int oct = static_cast<int>(octaves[k].x);
    if (oct == 0) {
      EXPECT_EQ(gpu[k].x, 0.0f) << "fbm with 0 octaves at " << Describe(points[k]);
      EXPECT_EQ(gpu[k].z, 0.0f) << "fbm3 with 0 octaves at " << Describe(points[k]);
    }
    if (oct == 9) {
      EXPECT_EQ(gpu[k].x, gpu[k].y) << "fbm with 9 octaves differs from 8 at " << Describe(points[k]);
      EXPECT_EQ(gpu[k].z, gpu[k].w) << "fbm3 with 9 octaves differs from 8 at " << Describe(points[k]);
    }
    got.push_back(gpu[k].x);
    want.push_back(ref::fbm(points[k].xy(), oct, gnoise));
    tol.push_back(FbmTolerance(points[k].xy(), oct) + 1.0e-7f);
    got3.push_back(gpu[k].z);
    want3.push_back(ref::fbm3(p3(points[k]), oct, vnoise3));
    tol3.push_back(Fbm3Tolerance(p3(points[k]), oct) + 1.0e-7f);
  }
  const auto where = [&](size_t k) {
    return Describe(points[k]) + " octaves " + std::to_string(static_cast<int>(octaves[k].x));
  };
  ExpectClose("fbm", got, want, tol, where);
  ExpectClose("fbm3", got3, want3, tol3, where);
}

// curl2 divides differences of fbm values 0.1 apart by 0.1, so the fbm bound is taken for
// each of the four samples (whose points, p +- e then + t, may themselves be off by two
// roundings) and multiplied by 10, plus two roundings of the result.
TEST_F(NoiseLibrary, Curl2MatchesReference) {
  const std::vector<vec4> grid = Grid2(-3.9f, 0.5f, 16, -4.1f, 0.5f, 16);
  std::vector<vec4> points, times;
  int n = 0;
  for (const vec4& p : grid) {
    points.push_back(p);
    times.emplace_back(static_cast<float>(n++ % 4) * 1.75f - 2.0f, 0.0f, 0.0f, 0.0f);
  }
  const auto gpu = EvalOnGpu("return vec4(curl2(a.xy, b.x), 0.0, 0.0);", points, times);
  ASSERT_EQ(gpu.size(), points.size());

  GpuLattice h22("vec4(hash22(a.xy), 0.0, 0.0)");
  const auto fbm = [&](vec2 q, int oct) {
    return ref::fbm(q, oct,
                    [&](vec2 r) { return ref::gnoise(r, [&](vec2 c) { return h22(vec4(c, vec2(0.0f))).xy(); }); });
  };
  for (size_t k = 0; k < points.size(); ++k) ref::curl2(points[k].xy(), times[k].x, fbm);
  h22.Evaluate();

  std::vector<float> got, want, tol;
  for (size_t k = 0; k < points.size(); ++k) {
    const vec2 p = points[k].xy();
    const float t = times[k].x;
    const vec2 c = ref::curl2(p, t, fbm);
    float sampleTol = 0.0f;
    for (const vec2 o : {vec2(0.0f, 0.05f), vec2(0.0f, -0.05f), vec2(0.05f, 0.0f), vec2(-0.05f, 0.0f)}) {
      const vec2 q = p + o + t;
      sampleTol += FbmTolerance(q, 3, 4.0f * HalfUlp(std::fmax(std::fabs(q.x), std::fabs(q.y))));
    }
    for (int i = 0; i < 2; ++i) {
      got.push_back(gpu[k][i]);
      want.push_back(c[i]);
      tol.push_back(10.0f * sampleTol + 4.0f * HalfUlp(c[i]));
    }
  }
  const auto where = [&](size_t k) {
    return Describe(points[k / 2]) + " t " + std::to_string(times[k / 2].x) + (k % 2 ? " (y)" : " (x)");
  };
  ExpectClose("curl2", got, want, tol, where);
}

}  // namespace
