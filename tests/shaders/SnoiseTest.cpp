// The simplex noise library against the reference, and the properties of its value and
// gradient that the wake pass relies on. Its lattice arithmetic (sn_mod289, sn_permute, the
// gradient indices) works on whole numbers below 2^24 and is exact on any compiler, so here
// the GPU is compared with the reference directly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "support/gl/GlTest.h"
#include "support/gl/LibraryTestSupport.h"

namespace {

using namespace shadertest;
using testsupport::EvalOnGpu;
using testsupport::GlTest;

// The simplex noise library.
class SnoiseLibrary : public GlTest {};

float Length(vec3 v) { return std::sqrt(ref::dot(v, v)); }

// Per-corner bounds for the term 105 * m^4 * (P.x), m = 0.5 - r^2, r = |x| <= sqrt(0.5),
// |P| <= 1.05 (sn_tis normalises to within a few percent). Along a unit direction,
// m' <= 2r, m'' = -2 and (P.x)' <= 1.05, so
//   second derivative <= (48 m^2 r^2 + 8 m^3) * 1.05 r + 16 m^3 r * 1.05      (at most 82)
//   third derivative  <= (192 m r^3 + 144 m^2 r) * 1.05 r + 3 (48 m^2 r^2 + 8 m^3) * 1.05
//                                                                               (at most 897)
// Summed over the corners of the point's simplex, they bound the curvature of the value
// (the gradient's rate of change) and the third derivative used by the difference checks.
struct Curvature {
  float second = 0.0f;
  float third = 0.0f;
};

Curvature CurvatureBound(vec3 v) {
  const ref::SimplexCorners c = ref::snoiseCorners(v);
  Curvature b;
  for (const vec3& x : c.x) {
    const float r = Length(x);
    const float m = std::fmax(0.5f - r * r, 0.0f);
    b.second += 105.0f * ((48.0f * m * m * r * r + 8.0f * m * m * m) * 1.05f * r + 16.0f * m * m * m * r * 1.05f);
    b.third += 105.0f * ((192.0f * m * r * r * r + 144.0f * m * m * r) * 1.05f * r +
                         3.0f * (48.0f * m * m * r * r + 8.0f * m * m * m) * 1.05f);
  }
  return b;
}

// How far the GPU's corner offsets x0..x3 may sit from the reference's, as one shared shift:
// x0 = v - i + dot(i, 1/6) takes up to five roundings of values up to 3|v| + 3 in size.
float OffsetShift(vec3 v) {
  const float size = 3.0f * std::fmax(std::fabs(v.x), std::fmax(std::fabs(v.y), std::fabs(v.z))) + 3.0f;
  return 5.0f * HalfUlp(size) * std::sqrt(3.0f);
}

// Tolerances of value and gradient at v. A shared shift of the offsets is a move of the point:
// it changes the value by at most |gradient| * shift and the gradient by at most
// curvature * shift. On top of that, per-corner roundings: each x_k takes two more roundings
// of values below 1 (1.2e-7), times a slope of at most 13 (value) or 82 (gradient) per corner;
// the gradient vectors P take about 6 roundings (3.6e-7) times at most 1.0 (value) or 12
// (gradient) per corner; and the sums take about 20 roundings of terms below 0.07, times 105.
// That gives 1.2e-5 for the value and 1e-4 for the gradient.
constexpr float kValueArithmeticTol = 1.2e-5f;
constexpr float kGradientArithmeticTol = 1.0e-4f;

float ValueTolerance(vec3 v, vec3 gradient) { return Length(gradient) * OffsetShift(v) + kValueArithmeticTol; }
float GradientTolerance(vec3 v) { return CurvatureBound(v).second * OffsetShift(v) + kGradientArithmeticTol; }

// sn_permute is exact for every argument the noise gives it (whole numbers below 600): the
// result is the integer (34x + 10)x mod 289. sn_mod289 is checked on either side of the
// multiples of 289 up to the largest product, 12.2 million.
TEST_F(SnoiseLibrary, SnPermuteAndMod289AreExactOnWholeNumbers) {
  std::vector<vec4> points;
  for (int x = 0; x < 600; x += 4)
    points.emplace_back(static_cast<float>(x), static_cast<float>(x + 1), static_cast<float>(x + 2),
                        static_cast<float>(x + 3));
  const auto gpu = EvalOnGpu("return sn_permute(a);", points);
  ASSERT_EQ(gpu.size(), points.size());
  for (size_t k = 0; k < points.size(); ++k)
    for (int c = 0; c < 4; ++c) {
      const int64_t x = static_cast<int64_t>(points[k][c]);
      const float want = static_cast<float>((34 * x + 10) * x % 289);
      EXPECT_EQ(gpu[k][c], want) << "sn_permute(" << x << ")";
      EXPECT_EQ(ref::sn_permute(points[k])[c], want) << "reference sn_permute(" << x << ")";
    }

  std::vector<vec4> wide;
  const int64_t largest = (34 * 599 + 10) * 599;
  for (int64_t m = 289; m <= largest; m += 289 * 97)
    wide.emplace_back(static_cast<float>(m - 1), static_cast<float>(m), static_cast<float>(m + 1),
                      static_cast<float>(m + 288));
  const auto gpuMod = EvalOnGpu("return vec4(sn_mod289(a.xyz), sn_mod289(a).w);", wide);
  ASSERT_EQ(gpuMod.size(), wide.size());
  for (size_t k = 0; k < wide.size(); ++k)
    for (int c = 0; c < 4; ++c) {
      const int64_t x = static_cast<int64_t>(wide[k][c]);
      EXPECT_EQ(gpuMod[k][c], static_cast<float>(x % 289)) << "sn_mod289(" << x << ")";
    }
}

// sn_tis: one product and one difference of values below 2: two roundings, 2.4e-7.
TEST_F(SnoiseLibrary, SnTisMatchesReference) {
  std::vector<vec4> points;
  for (int k = 0; k < 64; ++k) {
    const float r = static_cast<float>(k) / 32.0f;
    points.emplace_back(r, r + 0.0078125f, 0.5f + r * 0.25f, 0.7f);
  }
  const auto gpu = EvalOnGpu("return sn_tis(a);", points);
  ASSERT_EQ(gpu.size(), points.size());
  std::vector<float> got, want;
  for (size_t k = 0; k < points.size(); ++k)
    for (int c = 0; c < 4; ++c) {
      got.push_back(gpu[k][c]);
      want.push_back(ref::sn_tis(points[k])[c]);
    }
  ExpectClose("sn_tis", got, want, 2.4e-7f, [&](size_t k) { return Describe(points[k / 4]); });
}

// Value and gradient over a grid that crosses many simplex and lattice boundaries, near the
// origin, at negative coordinates, and across the mod-289 wrap of the lattice index.
TEST_F(SnoiseLibrary, SnoisegMatchesReference) {
  std::vector<vec4> points;
  for (const vec4& p : Grid2(-3.0f, 0.19f, 32, -3.1f, 0.21f, 32))
    points.emplace_back(p.x, p.y, 0.37f * p.x - 0.23f * p.y + 0.5f, 0.0f);
  for (const vec4& p : Grid2(286.0f, 0.21f, 32, -291.0f, 0.17f, 16))
    points.emplace_back(p.x, p.y, 288.5f + 0.1f * p.x - 28.6f, 0.0f);
  const auto gpu = EvalOnGpu("vec3 g = vec3(0.0); float v = snoiseg(a.xyz, g); return vec4(g, v);", points);
  ASSERT_EQ(gpu.size(), points.size());
  std::vector<float> got, want, tol, gotG, wantG, tolG;
  for (size_t k = 0; k < points.size(); ++k) {
    const vec3 v = points[k].xyz();
    vec3 g;
    const float value = ref::snoiseg(v, g);
    got.push_back(gpu[k].w);
    want.push_back(value);
    tol.push_back(ValueTolerance(v, g));
    for (int c = 0; c < 3; ++c) {
      gotG.push_back(gpu[k][c]);
      wantG.push_back(g[c]);
      tolG.push_back(GradientTolerance(v));
    }
  }
  ExpectClose("snoiseg value", got, want, tol, [&](size_t k) { return Describe(points[k].xyz()); });
  ExpectClose("snoiseg gradient", gotG, wantG, tolG,
              [&](size_t k) { return Describe(points[k / 3].xyz()) + " component " + std::to_string(k % 3); });
}

// The gradient is the derivative of the value: central differences with step h = 4e-3 inside
// one simplex. Truncation is at most h^2/6 times the third-derivative bound; each difference
// of two values carries twice the value tolerance, divided by 2h.
TEST_F(SnoiseLibrary, SnoisegGradientMatchesCentralDifferences) {
  constexpr float h = 4.0e-3f;
  std::vector<vec4> centres;
  for (const vec4& p : Grid2(-1.95f, 0.13f, 30, -2.05f, 0.14f, 30))
    centres.emplace_back(p.x, p.y, 0.29f * p.x + 0.41f * p.y - 0.2f, 0.0f);

  const auto sameSimplex = [](const ref::SimplexCorners& a, const ref::SimplexCorners& b) {
    return a.i == b.i && a.i1 == b.i1 && a.i2 == b.i2;
  };
  const vec3 axes[3] = {vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f)};
  std::vector<vec4> points, used;
  for (const vec4& c : centres) {
    const ref::SimplexCorners here = ref::snoiseCorners(c.xyz());
    bool inside = true;
    for (const vec3& e : axes)
      inside = inside && sameSimplex(here, ref::snoiseCorners(c.xyz() + h * e)) &&
               sameSimplex(here, ref::snoiseCorners(c.xyz() - h * e));
    if (!inside) continue;
    used.push_back(c);
    points.push_back(c);
    for (const vec3& e : axes) {
      points.push_back(vec4(c.xyz() + h * e, 0.0f));
      points.push_back(vec4(c.xyz() - h * e, 0.0f));
    }
  }
  ASSERT_GT(used.size(), centres.size() * 3 / 4) << "too few centres lie inside one simplex";
  const auto gpu = EvalOnGpu("vec3 g = vec3(0.0); float v = snoiseg(a.xyz, g); return vec4(g, v);", points);
  ASSERT_EQ(gpu.size(), points.size());

  std::vector<float> got, want, tol;
  for (size_t k = 0; k < used.size(); ++k) {
    const vec4* s = &gpu[7 * k];
    const vec3 v = used[k].xyz();
    const vec3 g = s[0].xyz();
    const float fd[3] = {(s[1].w - s[2].w) / (2.0f * h), (s[3].w - s[4].w) / (2.0f * h),
                         (s[5].w - s[6].w) / (2.0f * h)};
    const float t = h * h / 6.0f * CurvatureBound(v).third + 2.0f * ValueTolerance(v, g) / (2.0f * h);
    for (int c = 0; c < 3; ++c) {
      got.push_back(g[c]);
      want.push_back(fd[c]);
      tol.push_back(t);
    }
  }
  ExpectClose("snoiseg gradient against central differences", got, want, tol,
              [&](size_t k) { return Describe(used[k / 3].xyz()) + " component " + std::to_string(k % 3); });
}

// Along lines through many simplices, sampled every s = 1e-4, the second difference of value
// and gradient stays within s^2 times the curvature (value) or third-derivative (gradient)
// bound plus four times the rounding tolerance. A jump of the value at a simplex face would
// show as a second difference near the jump's size; the bound is about 1e-4 for the value
// and 3e-3 for the gradient.
TEST_F(SnoiseLibrary, SnoisegIsContinuousAcrossSimplexBoundaries) {
  constexpr float s = 1.0e-4f;
  constexpr int kSteps = 9000;
  const vec3 starts[3] = {vec3(-0.3f, 0.2f, 0.1f), vec3(0.7f, -0.5f, 1.3f), vec3(-1.1f, 0.9f, -0.4f)};
  const vec3 dirs[3] = {vec3(0.8f, 0.6f, 0.0f), vec3(0.0f, 0.6f, -0.8f), vec3(0.48f, -0.6f, 0.64f)};
  for (int line = 0; line < 3; ++line) {
    std::vector<vec4> points;
    int crossings = 0;
    for (int k = 0; k < kSteps; ++k) {
      points.push_back(vec4(starts[line] + (s * static_cast<float>(k)) * dirs[line], 0.0f));
      if (k > 0) {
        const ref::SimplexCorners a = ref::snoiseCorners(points[k - 1].xyz());
        const ref::SimplexCorners b = ref::snoiseCorners(points[k].xyz());
        if (!(a.i == b.i && a.i1 == b.i1 && a.i2 == b.i2)) ++crossings;
      }
    }
    EXPECT_GE(crossings, 3) << "line " << line << " crosses too few simplex faces";
    const auto gpu = EvalOnGpu("vec3 g = vec3(0.0); float v = snoiseg(a.xyz, g); return vec4(g, v);", points);
    ASSERT_EQ(gpu.size(), points.size());
    std::vector<float> second, zero, tol, secondG, zeroG, tolG;
    for (int k = 1; k + 1 < kSteps; ++k) {
      const vec3 v = points[k].xyz();
      const Curvature b = CurvatureBound(v);
      const vec3 g = gpu[k].xyz();
      second.push_back(gpu[k + 1].w - 2.0f * gpu[k].w + gpu[k - 1].w);
      zero.push_back(0.0f);
      tol.push_back(s * s * b.second + 4.0f * ValueTolerance(v, g));
      for (int c = 0; c < 3; ++c) {
        secondG.push_back(gpu[k + 1][c] - 2.0f * gpu[k][c] + gpu[k - 1][c]);
        zeroG.push_back(0.0f);
        tolG.push_back(s * s * b.third + 4.0f * GradientTolerance(v));
      }
    }
    const auto where = [&](size_t k) { return Describe(points[k + 1].xyz()); };
    ExpectClose("second difference of the value, line " + std::to_string(line), second, zero, tol, where);
    ExpectClose("second difference of the gradient, line " + std::to_string(line), secondG, zeroG, tolG,
                [&](size_t k) { return Describe(points[k / 3 + 1].xyz()); });
  }
}

// The value stays within about [-1, 1] on a dense grid and uses most of that range. Its
// extremes lie near +-1.05, not +-1: sn_tis only approximates the normalisation (|P| runs
// from 0.87 to 1.0), and the 105 scale is set for the typical, not the worst, corner layout.
// A kernel of 0.6 instead of 0.5, a scale of 42, or gradient indices outside 0..6 (which a
// value of n at or below 1/7 produces) leave one of these bounds.
TEST_F(SnoiseLibrary, SnoiseValueStaysWithinUnitRange) {
  std::vector<vec4> points;
  for (int z = 0; z < 16; ++z)
    for (const vec4& p : Grid2(-2.0f, 0.0625f, 64, -2.0f, 0.0625f, 64))
      points.emplace_back(p.x, p.y, -1.0f + 0.0625f * static_cast<float>(z), 0.0f);
  const auto gpu = EvalOnGpu("return vec4(snoise3(a.xyz), 0.0, 0.0, 0.0);", points);
  ASSERT_EQ(gpu.size(), points.size());
  float lo = 0.0f, hi = 0.0f;
  for (const vec4& r : gpu) {
    lo = std::fmin(lo, r.x);
    hi = std::fmax(hi, r.x);
  }
  EXPECT_GE(lo, -1.1f);
  EXPECT_LE(hi, 1.1f);
  EXPECT_LT(lo, -0.9f);
  EXPECT_GT(hi, 0.9f);
}

// snoise3 is snoiseg's value; curlS is (G.y, -G.x) of snoiseg's gradient at (p, z), so it is
// perpendicular to (G.x, G.y). Within one shader both see the same arithmetic; the tolerances
// allow for a compiler that schedules the two inlined copies differently.
TEST_F(SnoiseLibrary, Snoise3AndCurlSFollowSnoiseg) {
  std::vector<vec4> points;
  for (const vec4& p : Grid2(-2.5f, 0.17f, 32, -2.4f, 0.16f, 32))
    points.emplace_back(p.x, p.y, 0.5f * p.x - 0.3f, 0.0f);
  const auto gpu = EvalOnGpu(
      "vec3 g = vec3(0.0); float v = snoiseg(a.xyz, g); vec2 curl = curlS(a.xy, a.z);\n"
      "return vec4(v - snoise3(a.xyz), curl.x - g.y, curl.y + g.x, dot(curl, g.xy));",
      points);
  const auto gpuCurl = EvalOnGpu("return vec4(curlS(a.xy, a.z), 0.0, 0.0);", points);
  ASSERT_EQ(gpu.size(), points.size());
  ASSERT_EQ(gpuCurl.size(), points.size());
  std::vector<float> got[4], zero, tol[4], gotC, wantC, tolC;
  for (size_t k = 0; k < points.size(); ++k) {
    const vec3 v = points[k].xyz();
    vec3 g;
    ref::snoiseg(v, g);
    const float gt = GradientTolerance(v);
    zero.push_back(0.0f);
    for (int c = 0; c < 4; ++c) got[c].push_back(gpu[k][c]);
    tol[0].push_back(2.0f * ValueTolerance(v, g));
    tol[1].push_back(2.0f * gt);
    tol[2].push_back(2.0f * gt);
    tol[3].push_back(2.0f * gt * Length(g) + 4.0f * HalfUlp(ref::dot(g, g)));
    const vec2 curl = ref::curlS(v.xy(), v.z);
    for (int c = 0; c < 2; ++c) {
      gotC.push_back(gpuCurl[k][c]);
      wantC.push_back(curl[c]);
      tolC.push_back(gt);
    }
  }
  const auto where = [&](size_t k) { return Describe(points[k].xyz()); };
  ExpectClose("snoise3 - snoiseg value", got[0], zero, tol[0], where);
  ExpectClose("curlS.x - G.y", got[1], zero, tol[1], where);
  ExpectClose("curlS.y + G.x", got[2], zero, tol[2], where);
  ExpectClose("curlS . G.xy", got[3], zero, tol[3], where);
  ExpectClose("curlS", gotC, wantC, tolC, [&](size_t k) { return Describe(points[k / 2].xyz()); });
}

}  // namespace
