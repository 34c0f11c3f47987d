// Analytic gradients of the gradient noise, its fractal sum and the field's relief. The CPU
// references are first held against central differences of the plain (value-only) references,
// which they must not share a formula with; then the GLSL is held against the references with
// the GPU's own lattice hashes (see NoiseTest.cpp for why).
#include <gtest/gtest.h>

#include <cmath>

#include "support/gl/GlTest.h"
#include "support/gl/LibraryTestSupport.h"
#include "support/reference/Passes.h"

namespace {

using namespace shadertest;
using testsupport::EvalOnGpu;
using testsupport::GlTest;

// Richardson-extrapolated central difference, (4 D(h/2) - D(h)) / 3: error O(h^4). Each
// difference divides by the distance between the two points as rounded, not by 2h, so the
// rounding of p +- h does not count as a slope.
template <typename F>
vec2 NumericGradient(const F& f, vec2 p, float h) {
  auto central = [&](float s) {
    const vec2 xp = p + vec2(s, 0.0f), xm = p - vec2(s, 0.0f);
    const vec2 yp = p + vec2(0.0f, s), ym = p - vec2(0.0f, s);
    return vec2((f(xp) - f(xm)) / (xp.x - xm.x), (f(yp) - f(ym)) / (yp.y - ym.y));
  };
  const vec2 coarse = central(h), fine = central(0.5f * h);
  return vec2((4.0f * fine.x - coarse.x) / 3.0f, (4.0f * fine.y - coarse.y) / 3.0f);
}

std::vector<vec4> NoisePoints() {
  // Off the lattice lines by at least 0.013, so a difference step of 0.01 never straddles one.
  return Grid2(-6.987f, 0.237f, 58, -5.013f, 0.291f, 34);
}

// gnoise is C2 across lattice lines (quintic fade). With h = 0.01 per lattice unit the
// extrapolated difference's truncation is below 1e-5; the float values carry up to ~1e-6 of
// rounding (a few roundings of values near 1 at points up to 8), which the differences weigh
// by 4/3 * 2/h + 1/3 * 1/h: 3e-4. Octave k is 2.03^k finer: its step shrinks with the octave
// count and each octave's point is rounded once more, so the bound grows by both. A wrong fade
// slope, a dropped corner term or a wrong octave scale moves a gradient by 0.05 or more.
constexpr float kGnoiseGradTol = 3.0e-4f;

TEST(NoiseGradient, ReferenceGnoiseAndFbmGradientsAreTheirSlopes) {
  for (int octaves : {1, 2, 3}) {
    SCOPED_TRACE(octaves);
    const float h = 0.01f / static_cast<float>(octaves);
    const float tol = kGnoiseGradTol * static_cast<float>(octaves) * std::pow(2.03f, static_cast<float>(octaves - 1));
    std::vector<float> got, want;
    const std::vector<vec4> points = NoisePoints();
    for (const vec4& p : points) {
      const vec3 d = ref::fbmd(p.xy(), octaves);
      EXPECT_EQ(d.x, ref::fbm(p.xy(), octaves)) << Describe(p);
      const vec2 n = NumericGradient([&](vec2 q) { return ref::fbm(q, octaves); }, p.xy(), h);
      got.push_back(d.y);
      want.push_back(n.x);
      got.push_back(d.z);
      want.push_back(n.y);
    }
    ExpectClose("fbm gradient", got, want, tol,
                [&](size_t k) { return Describe(points[k / 2]) + (k % 2 ? " d/dy" : " d/dx"); });
  }
  for (const vec4& p : NoisePoints()) ASSERT_EQ(ref::gnoised(p.xy()).x, ref::gnoise(p.xy())) << Describe(p);
}

// The relief's slopes across P +- h, with the warp's analytic gradients, against that central
// difference of the plain bumpAt. Chained through the warp, the slope is up to ~20 per unit of P and its finest
// component turns about 60 radians per unit: with h = 5e-4 the difference's own truncation is (60 h)^2 / 6 of the
// slope, 3e-3, and the values' float error of ~1e-6 over 2h adds 1e-3. Where the crease of
// 1 - |r| lies within the step, r extended linearly from P is off at the far end by
// h^2 / 2 * |r''| (r'' up to ~60^2 * 2), a slope error up to 0.12 * h * 3600 = 0.2 on the crease
// term; elsewhere that term is exact. 0.25 bounds both; a dropped or mis-scaled term of the chain
// (the 1.4 or 2.2 warp factors, an octave scale) moves slopes by more, and does so at most
// points, which the count of points out of a 1e-2 bound shows.
TEST(NoiseGradient, ReferenceReliefSlopesAreItsDifferences) {
  ref::FieldUniforms u;
  u.aspect = 16.0f / 9.0f;
  constexpr float h = 5.0e-4f;
  for (float time : {0.0f, 3.7f}) {
    u.time = time;
    std::vector<float> got, want;
    std::vector<vec2> at;
    for (int j = 0; j < 24; ++j)
      for (int i = 0; i < 40; ++i) {
        const vec2 P(0.013f + i * 0.0441f, 0.011f + j * 0.0413f);
        const vec3 d = ref::bumpd(u, P, h, ref::reliefWarp(u.time, P));
        ASSERT_EQ(d.x, ref::bumpAt(u, P)) << Describe(P);
        const vec2 xp = P + vec2(h, 0.0f), xm = P - vec2(h, 0.0f), yp = P + vec2(0.0f, h), ym = P - vec2(0.0f, h);
        got.push_back(d.y);
        want.push_back((ref::bumpAt(u, xp) - ref::bumpAt(u, xm)) / (xp.x - xm.x));
        got.push_back(d.z);
        want.push_back((ref::bumpAt(u, yp) - ref::bumpAt(u, ym)) / (yp.y - ym.y));
        at.push_back(P);
      }
    ExpectClose("relief slopes", got, want, 0.25f,
                [&](size_t k) { return Describe(at[k / 2]) + (k % 2 ? " along y" : " along x"); });
    int loose = 0;
    for (size_t k = 0; k < got.size(); ++k)
      if (std::fabs(got[k] - want[k]) > 1.0e-2f) ++loose;
    EXPECT_LT(loose, static_cast<int>(got.size() / 20)) << "slopes off by more than 1e-2 away from creases";
  }
}

// The GLSL against the references with the GPU's own lattice values. Gradient terms are sums of
// products of values below 2 with fade slopes below 1.875, scaled by 2.03 per octave: a few
// roundings of values up to ~20 per component, 1e-5 relative; the points' own rounding moves a
// slope whose derivative is below ~400 (second octave) by 400 * 2 ulps of 15 (2e-6) = 1e-3.
TEST_F(GlTest, GnoisedAndFbmdMatchReference) {
  const std::vector<vec4> points = NoisePoints();
  const auto gpu1 = EvalOnGpu("return vec4(gnoised(a.xy), gnoise(a.xy));", points);
  const auto gpu2 = EvalOnGpu("return vec4(fbmd(a.xy, 3), fbm(a.xy, 3));", points);
  ASSERT_EQ(gpu1.size(), points.size());
  ASSERT_EQ(gpu2.size(), points.size());

  GpuLattice h22("vec4(hash22(a.xy), 0.0, 0.0)");
  const auto hash22 = [&](vec2 q) { return h22(vec4(q, vec2(0.0f))).xy(); };
  const auto gnoisedFn = [&](vec2 q) { return ref::gnoised(q, hash22); };
  for (const vec4& p : points) ref::fbmd(p.xy(), 3, gnoisedFn);
  h22.Evaluate();

  std::vector<float> got, want, same, plain;
  for (size_t k = 0; k < points.size(); ++k) {
    const vec3 w1 = ref::gnoised(points[k].xy(), hash22);
    const vec3 w3 = ref::fbmd(points[k].xy(), 3, gnoisedFn);
    for (int c = 0; c < 3; ++c) {
      got.push_back(gpu1[k][c]);
      want.push_back(w1[c]);
      got.push_back(gpu2[k][c]);
      want.push_back(w3[c]);
    }
    // The value is gnoise's and fbm's own, computed the same way.
    same.push_back(gpu1[k].x);
    plain.push_back(gpu1[k].w);
    same.push_back(gpu2[k].x);
    plain.push_back(gpu2[k].w);
  }
  ExpectClose("gnoised / fbmd", got, want, 2.0e-3f, [&](size_t k) { return Describe(points[k / 6]); });
  // The same expression, though a compiler may fuse it differently: a few roundings of 1.
  ExpectClose("value as the plain noise", same, plain, 1.0e-6f, [&](size_t k) { return Describe(points[k / 2]); });
}

}  // namespace
