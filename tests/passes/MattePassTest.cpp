// tide_matte against the CPU model: four diagonal taps, the used fraction of the input, and
// taps clamped to the picture before that fraction is applied.
#include <cmath>
#include <vector>

#include "support/gl/PassFixture.h"

namespace passtest {
namespace {

using ref::vec2;
using ref::vec4;

// Bilinear reads of float textures are exact on the test renderer (float weights), and the
// key is a handful of single-precision operations on values in [0, 1]: 1e-5 is rounding.
constexpr float kTolerance = 1e-5f;

struct MatteCase {
  const char* name;
  int mode;
  vec2 maxUV;
  float texelScale;  // uTexel in matte texels; above 1 puts border taps outside the picture
};

class MattePassTest : public PassTest {};

TEST_F(MattePassTest, MatchesTheModelAtEveryTexel) {
  // A 12x10 input, larger than the 6x5 matte, so the four taps fall on different input texels.
  // Where the used fraction ends, the unused part is opaque white: any read past it shows.
  constexpr int kInW = 12, kInH = 10, kW = 6, kH = 5;
  const MatteCase cases[] = {
      {"whole input, alpha key", 0, vec2(1.0f, 1.0f), 1.0f},
      {"whole input, bright key", 1, vec2(1.0f, 1.0f), 1.0f},
      {"used fraction", 0, vec2(0.5f, 0.7f), 1.0f},
      {"used fraction, taps past the border", 0, vec2(0.5f, 0.7f), 4.0f},
      {"used fraction, taps past the border, bright key", 1, vec2(0.5f, 0.7f), 4.0f},
  };
  for (const MatteCase& c : cases) {
    SCOPED_TRACE(c.name);
    ref::Image input(kInW, kInH);
    Lcg random(7);
    for (int y = 0; y < kInH; ++y)
      for (int x = 0; x < kInW; ++x) {
        const bool used = (x + 0.5f) / kInW < c.maxUV.x && (y + 0.5f) / kInH < c.maxUV.y;
        const float a = used ? random.Next() : 1.0f;
        input.at(x, y) = used ? vec4(random.Next() * a, random.Next() * a, random.Next() * a, a) : vec4(1.0f);
      }
    ref::MatteUniforms u;
    u.maxUV = c.maxUV;
    u.texel = vec2(c.texelScale / kW, c.texelScale / kH);
    u.subjectKey = c.mode;
    u.thr = 0.4f;
    u.soft = 0.1f;

    PassDraw pass;
    BuildPass(pass, tide::PassId::Matte);
    fxgl::Texture texture;
    ASSERT_TRUE(Upload(texture, input));
    pass.Bind(0, texture.name);
    pass.Apply(u);
    const std::vector<vec4> out = pass.Draw(kW, kH);
    ASSERT_EQ(out.size(), static_cast<size_t>(kW * kH));
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const vec4& got = out[y * kW + x];
        EXPECT_NEAR(got.x, ref::mattePass(input, u, PixelUv(x, y, kW, kH)), kTolerance) << x << "," << y;
        EXPECT_EQ(got.y, 0.0f);
        EXPECT_EQ(got.z, 0.0f);
        EXPECT_EQ(got.w, 1.0f);
      }
    Release(texture);
    pass.Release();
  }
  EXPECT_EQ(testsupport::DrainGlErrors(), static_cast<unsigned>(GL_NO_ERROR));
}

// The model itself: taps outside the picture clamp to its border and then scale into the used
// part, so they never see the opaque unused texels.
TEST(MatteModelTest, ClampsTapsBeforeScalingToTheUsedFraction) {
  ref::Image input(4, 4, vec4(1.0f));
  // The used part is the bottom-left quarter; the block is one texel wider so that a bilinear
  // read on the used part's border sees only it.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) input.at(x, y) = vec4(0.0f, 0.0f, 0.0f, 0.25f);
  ref::MatteUniforms u;
  u.maxUV = vec2(0.25f, 0.25f);
  u.texel = vec2(1.0f, 1.0f);
  // Every tap of the top-right pixel lies outside [0, 1] and clamps to (1, 1) * maxUV.
  EXPECT_NEAR(ref::mattePass(input, u, vec2(0.9f, 0.9f)), 0.25f, 1e-6f);
}

}  // namespace
}  // namespace passtest
