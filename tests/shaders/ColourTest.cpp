// Colour and premultiplied-alpha helpers of the common library against the reference, plus
// the exact answers a few inputs must give.
#include <gtest/gtest.h>

#include <cmath>

#include "support/gl/GlTest.h"
#include "support/gl/LibraryTestSupport.h"

namespace {

using namespace shadertest;
using testsupport::EvalOnGpu;
using testsupport::GlTest;

// The colour functions of the common library.
class ColourLibrary : public GlTest {};

// Channel levels with gaps of at least 0.1 between distinct values, so every non-grey colour
// has max - min >= 0.1 (rgb2hsv divides by that).
constexpr float kLevels[] = {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f};

std::vector<vec4> ColourGrid() {
  std::vector<vec4> colours;
  for (float r : kLevels)
    for (float g : kLevels)
      for (float b : kLevels) colours.emplace_back(r, g, b, 0.0f);
  return colours;
}

std::function<std::string(size_t)> At(const std::vector<vec4>& points, int perPoint = 1) {
  return [&points, perPoint](size_t k) {
    return Describe(points[k / static_cast<size_t>(perPoint)]) + " component " + std::to_string(k % perPoint);
  };
}

TEST_F(ColourLibrary, PiIsTheSinglePrecisionConstant) {
  const auto gpu = EvalOnGpu("return vec4(PI, 0.0, 0.0, 0.0);", {vec4(0.0f)});
  ASSERT_EQ(gpu.size(), 1u);
  // The float nearest pi, from pi itself rather than from the literal both sides type.
  const float nearestPi = static_cast<float>(std::acos(-1.0));
  EXPECT_EQ(gpu[0].x, nearestPi);
  EXPECT_EQ(ref::PI, nearestPi);
}

// luma: three products and two sums of values up to 1, in any order or fused: 5 roundings of
// half an ulp of 1 (6e-8). median3 only selects. screenBlend: two differences, a product and
// a difference of values up to 1: 4 roundings.
TEST_F(ColourLibrary, LumaMedianScreenMatchReference) {
  const std::vector<vec4> colours = ColourGrid();
  std::vector<vec4> others;
  for (const vec4& c : colours) others.emplace_back(c.z, 1.0f - c.x, 0.5f * c.y, 0.0f);
  const auto gpu =
      EvalOnGpu("return vec4(luma(a.rgb), median3(a.rgb), screenBlend(a.rgb, b.rgb).rg);", colours, others);
  const auto gpuB = EvalOnGpu("return vec4(screenBlend(a.rgb, b.rgb).b, 0.0, 0.0, 0.0);", colours, others);
  ASSERT_EQ(gpu.size(), colours.size());
  ASSERT_EQ(gpuB.size(), colours.size());
  std::vector<float> gotL, wantL, gotM, wantM, gotS, wantS;
  for (size_t k = 0; k < colours.size(); ++k) {
    const vec3 c = colours[k].xyz(), o = others[k].xyz();
    gotL.push_back(gpu[k].x);
    wantL.push_back(ref::luma(c));
    gotM.push_back(gpu[k].y);
    wantM.push_back(ref::median3(c));
    const vec3 s = ref::screenBlend(c, o);
    const float g[3] = {gpu[k].z, gpu[k].w, gpuB[k].x};
    for (int i = 0; i < 3; ++i) {
      gotS.push_back(g[i]);
      wantS.push_back(s[i]);
    }
  }
  ExpectClose("luma", gotL, wantL, 3.0e-7f, At(colours));
  ExpectClose("median3", gotM, wantM, 0.0f, At(colours));
  ExpectClose("screenBlend", gotS, wantS, 2.4e-7f, At(colours, 3));
}

// rgb2hsv: value only selects a channel (a mix by 0 or 1 may cost a rounding: 6e-8). The
// chroma d = max - min carries one rounding; hue adds (q.w - q.y) / (6d) with numerator and
// denominator off by 1.8e-7 at most and d >= 0.1 on this grid: 6e-7 plus 2.5 ulp for the
// division; saturation d / max is off by at most 3.6e-7 / 0.1 = 3.6e-6. hsv2rgb:
// fract(h + k) * 6 - 3 is off by at most 6 * 1.2e-7 + 2.4e-7 = 1e-6 before a clamp, a mix and
// a product: 1.3e-6. A round trip through both returns the colour to within the sum.
TEST_F(ColourLibrary, Rgb2HsvAndHsv2RgbMatchReference) {
  const std::vector<vec4> colours = ColourGrid();
  std::vector<vec4> hsv;
  for (int h = 0; h <= 24; ++h)
    for (float s : {0.0f, 0.3f, 1.0f})
      for (float v : {0.0f, 0.6f, 1.0f}) hsv.emplace_back(static_cast<float>(h) / 24.0f, s, v, 0.0f);
  const auto gpuHsv = EvalOnGpu("return vec4(rgb2hsv(a.rgb), 0.0);", colours);
  const auto gpuTrip = EvalOnGpu("return vec4(hsv2rgb(rgb2hsv(a.rgb)), 0.0);", colours);
  const auto gpuRgb = EvalOnGpu("return vec4(hsv2rgb(a.xyz), 0.0);", hsv);
  ASSERT_EQ(gpuHsv.size(), colours.size());
  ASSERT_EQ(gpuTrip.size(), colours.size());
  ASSERT_EQ(gpuRgb.size(), hsv.size());
  std::vector<float> got, want, gotT, wantT, gotR, wantR;
  for (size_t k = 0; k < colours.size(); ++k) {
    const vec3 h = ref::rgb2hsv(colours[k].xyz());
    for (int i = 0; i < 3; ++i) {
      got.push_back(gpuHsv[k][i]);
      want.push_back(h[i]);
      gotT.push_back(gpuTrip[k][i]);
      wantT.push_back(colours[k][i]);
    }
  }
  for (size_t k = 0; k < hsv.size(); ++k) {
    const vec3 c = ref::hsv2rgb(hsv[k].xyz());
    for (int i = 0; i < 3; ++i) {
      gotR.push_back(gpuRgb[k][i]);
      wantR.push_back(c[i]);
    }
  }
  ExpectClose("rgb2hsv", got, want, 4.0e-6f, At(colours, 3));
  ExpectClose("hsv2rgb", gotR, wantR, 1.5e-6f, At(hsv, 3));
  ExpectClose("hsv2rgb(rgb2hsv(c))", gotT, wantT, 1.0e-5f, At(colours, 3));
}

TEST_F(ColourLibrary, ColourEdgeCases) {
  const auto gpu = EvalOnGpu("return vec4(luma(vec3(1.0)), rgb2hsv(vec3(0.0)));", {vec4(0.0f)});
  ASSERT_EQ(gpu.size(), 1u);
  // The three weights sum to 1: two roundings of half an ulp.
  EXPECT_NEAR(gpu[0].x, 1.0f, 1.2e-7f) << "luma of white";
  EXPECT_NEAR(ref::luma(vec3(1.0f)), 1.0f, 1.2e-7f) << "reference luma of white";
  EXPECT_EQ(gpu[0].y, 0.0f) << "hue of black";
  EXPECT_EQ(gpu[0].z, 0.0f) << "saturation of black";
  EXPECT_EQ(gpu[0].w, 0.0f) << "value of black";
}

// Premultiplied colours with alphas around the 1e-5 cut-off of unpremul, negative and above 1
// (premul clamps), and rgb both within and beyond alpha.
std::vector<vec4> PremultipliedGrid() {
  std::vector<vec4> colours;
  for (float a : {-0.5f, 0.0f, 5.0e-6f, 1.0e-5f, 1.1e-5f, 2.0e-3f, 0.25f, 0.5f, 1.0f, 1.5f})
    for (const vec4& c : ColourGrid()) colours.emplace_back(c.x * a, c.y * std::fabs(a), c.z, a);
  return colours;
}

// unpremul: a division, at most 2.5 ulp in GLSL: 3 * 2^-23 of the result. premul: a clamp and
// one product. over: 1 - a, a product and a sum of values up to 2 (front plus back): 2.4e-7.
TEST_F(ColourLibrary, PremultipliedAlphaHelpersMatchReference) {
  const std::vector<vec4> colours = PremultipliedGrid();
  std::vector<vec4> backs;
  for (const vec4& c : colours) backs.emplace_back(0.5f * c.z, 0.25f, 0.75f * c.x, 0.8f);
  const auto gpuU = EvalOnGpu("return unpremul(a);", colours);
  const auto gpuP = EvalOnGpu("return premul(a);", colours);
  const auto gpuO = EvalOnGpu("return over(a, b);", colours, backs);
  ASSERT_EQ(gpuU.size(), colours.size());
  ASSERT_EQ(gpuP.size(), colours.size());
  ASSERT_EQ(gpuO.size(), colours.size());
  std::vector<float> gotU, wantU, tolU, gotP, wantP, gotO, wantO;
  for (size_t k = 0; k < colours.size(); ++k) {
    const vec4 u = ref::unpremul(colours[k]), p = ref::premul(colours[k]), o = ref::over(colours[k], backs[k]);
    for (int i = 0; i < 4; ++i) {
      gotU.push_back(gpuU[k][i]);
      wantU.push_back(u[i]);
      tolU.push_back(3.0f * std::ldexp(std::fabs(u[i]), -23));
      gotP.push_back(gpuP[k][i]);
      wantP.push_back(p[i]);
      gotO.push_back(gpuO[k][i]);
      wantO.push_back(o[i]);
    }
  }
  ExpectClose("unpremul", gotU, wantU, tolU, At(colours, 4));
  ExpectClose("premul", gotP, wantP, 6.0e-8f, At(colours, 4));
  ExpectClose("over", gotO, wantO, 2.4e-7f, At(colours, 4));
}

// An opaque front hides the back completely; a front of alpha 0 adds its colour to the back
// (additive light in premultiplied form). A pixel with alpha at most 1e-5 unpremultiplies to 0.
TEST_F(ColourLibrary, PremultipliedAlphaEdgeCases) {
  const std::vector<vec4> fronts = {vec4(0.2f, 0.7f, 0.1f, 1.0f), vec4(0.2f, 0.1f, 0.05f, 0.0f),
                                    vec4(0.3f, 0.6f, 0.9f, 1.0e-5f)};
  const std::vector<vec4> backs(3, vec4(0.4f, 0.3f, 0.6f, 0.9f));
  const auto gpuO = EvalOnGpu("return over(a, b);", fronts, backs);
  const auto gpuU = EvalOnGpu("return unpremul(a);", fronts);
  ASSERT_EQ(gpuO.size(), 3u);
  ASSERT_EQ(gpuU.size(), 3u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(gpuO[0][i], fronts[0][i]) << "opaque front, channel " << i;
    EXPECT_EQ(gpuO[1][i], fronts[1][i] + backs[1][i]) << "zero-alpha front, channel " << i;
    EXPECT_EQ(gpuU[2][i], 0.0f) << "alpha 1e-5, channel " << i;
  }
}

}  // namespace
