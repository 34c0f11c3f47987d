// tide_field against the CPU model, with the GPU's own lattice hashes fed into the model (see
// GpuNoiseHooks), and the droplet and flat-normal rules checked on the GPU output alone.
#include <algorithm>
#include <cmath>
#include <vector>

#include "support/gl/PassFixture.h"

namespace passtest {
namespace {

using ref::vec2;
using ref::vec4;

// With the GPU's hashes at the lattice corners the model differs from the GPU by single-
// precision rounding in about 18 fbm calls on coordinates up to ~100 (observed below 3e-6).
// The normal's relief slope is an analytic gradient (values up to ~20, a few roundings each,
// weighted by 0.16); 1e-4 still separates the errors this guards against (a constant off by
// 0.01 moves F or N by 1e-3 or more).
constexpr float kTolerance = 1e-4f;

ref::FieldUniforms Defaults(int width, int height) {
  ref::FieldUniforms u;
  u.res = vec2(static_cast<float>(width), static_cast<float>(height));
  u.aspect = 1.5f;
  u.time = 2.7f;
  u.holes = 0.65f;
  u.drops = 0.5f;
  u.lace = 0.8f;
  u.drift = -0.18f;
  return u;
}

// The warp pass's two pictures at half the field's size on each side, as the effect draws them
// at the simulation size, from the model.
WarpPictures Warps(const ref::FieldUniforms& f) {
  return ModelWarps(std::max(1, static_cast<int>(f.res.x) / 2), std::max(1, static_cast<int>(f.res.y) / 2), f.aspect,
                    f.time, f.drift);
}

class FieldPassTest : public PassTest {
 protected:
  std::vector<vec4> DrawField(const ref::Image& wake, const ref::FieldUniforms& u) {
    return PassTest::DrawField(wake, Warps(u), u);
  }

  // Every texel against the model (fine derivatives, as the test renderer takes them).
  void ExpectMatchesModel(const ref::Image& wake, const ref::FieldUniforms& u, const std::vector<vec4>& out) {
    const int width = static_cast<int>(u.res.x), height = static_cast<int>(u.res.y);
    ASSERT_EQ(out.size(), static_cast<size_t>(width * height));
    const WarpPictures warps = Warps(u);
    const ref::FieldInputs in{wake, warps.warps, warps.slopes};
    std::vector<vec4> model;
    ASSERT_TRUE(ModelWithGpuHashes(
        width, height, [&](int x, int y, const ref::NoiseHooks& hooks) { return ref::fieldPass(in, u, x, y, hooks); },
        model));
    ExpectTexelsNear(out, model, width, TexelCheck(kTolerance));
  }
};

TEST_F(FieldPassTest, MatchesTheModel) {
  struct Case {
    const char* name;
    float lace, holes, drops;
  };
  const Case cases[] = {
      {"defaults", 0.8f, 0.65f, 0.5f},
      {"no lace: the noisy threshold alone", 0.0f, 0.65f, 0.5f},
      {"full lace and holes, dense droplets", 1.0f, 1.0f, 1.0f},
      {"no holes, no droplets", 0.5f, 0.0f, 0.0f},
  };
  constexpr int kW = 24, kH = 16;
  const ref::Image wake = WakeRamp(kW, kH);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ref::FieldUniforms u = Defaults(kW, kH);
    u.lace = c.lace;
    u.holes = c.holes;
    u.drops = c.drops;
    ExpectMatchesModel(wake, u, DrawField(wake, u));
  }
}

// Fields of 1000 lines and more take the relief's slopes at one diagonal point instead of one
// point per axis: a narrow strip of a full-height field holds deep water, the edge and dry wake.
TEST_F(FieldPassTest, MatchesTheModelOnAFullHeightField) {
  constexpr int kW = 6, kH = 1080;
  const ref::Image wake = WakeRamp(kW, kH);
  ExpectMatchesModel(wake, Defaults(kW, kH), DrawField(wake, Defaults(kW, kH)));
}

TEST_F(FieldPassTest, DropletsOnlyAroundTheirBandWithTheirDensity) {
  // 72 lines: a droplet cell is 26 * 72 / 1080 = 1.73 pixels, so the picture holds ~40 x 40
  // cells and both densities leave some empty.
  constexpr int kW = 60, kH = 40;
  const ref::Image wake = WakeRamp(kW, kH);
  ref::FieldUniforms u = Defaults(kW, kH);
  u.lace = 0.0f;
  u.drops = 0.0f;
  const std::vector<vec4> dry = DrawField(wake, u);
  ASSERT_EQ(dry.size(), static_cast<size_t>(kW * kH));
  for (float drops : {0.5f, 1.0f}) {
    SCOPED_TRACE(drops);
    u.drops = drops;
    const std::vector<vec4> wet = DrawField(wake, u);
    ASSERT_EQ(wet.size(), dry.size());
    int raised = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const float sheet = dry[y * kW + x].x, F = wet[y * kW + x].x;
        // A droplet is drawn whole where its centre is in the band, and reaches a texel from
        // the middle of a 2x2 of cells around it at most: 1.1 cells, 2 texels here.
        bool bandNear = false;
        for (int ny = std::max(0, y - 2); ny <= std::min(kH - 1, y + 2); ++ny)
          for (int nx = std::max(0, x - 2); nx <= std::min(kW - 1, x + 2); ++nx) {
            const float w0 = wake.sample(PixelUv(nx, ny, kW, kH)).x, s0 = dry[ny * kW + nx].x;
            bandNear = bandNear || (w0 > 0.03f && s0 > -0.25f && s0 < 0.02f);
          }
        if (F != sheet) {
          ++raised;
          EXPECT_TRUE(bandNear) << x << "," << y << ": sheet " << sheet;
          EXPECT_GT(F, sheet);
          EXPECT_LE(F, 0.06f * 0.42f + 1e-6f);  // a droplet peaks at 0.06 * its largest radius
        }
      }
    EXPECT_GT(raised, 10);
    // Which cells hold a droplet (hash below 0.3 * density) and how they move: the model.
    ExpectMatchesModel(wake, u, wet);
  }
}

TEST_F(FieldPassTest, DropletsKeepTheirSizeAtAnyFieldHeight) {
  // Pixel centres of the 24-line field coincide with every third centre of the 72-line one,
  // so the same picture positions are compared.
  const int sizes[2] = {24, 72};
  std::vector<vec4> wet[2], dry[2];
  for (int k = 0; k < 2; ++k) {
    const int n = sizes[k];
    ref::FieldUniforms u = Defaults(n, n);
    u.aspect = 1.0f;
    u.lace = 0.0f;
    u.drops = 0.0f;
    dry[k] = DrawField(WakeRamp(n, n), u);
    u.drops = 1.0f;
    wet[k] = DrawField(WakeRamp(n, n), u);
    ASSERT_EQ(wet[k].size(), static_cast<size_t>(n * n));
    ASSERT_EQ(dry[k].size(), wet[k].size());
  }
  int droplets = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      const size_t coarse = static_cast<size_t>(y * 24 + x), fine = static_cast<size_t>((3 * y + 1) * 72 + 3 * x + 1);
      // The wakes are the same linear ramp, read exactly except at its clamp to 0, where the
      // sheet is dry; 1e-4 is rounding of the droplet cell position at the two sizes.
      EXPECT_NEAR(wet[0][coarse].x, wet[1][fine].x, 1e-4f) << x << "," << y;
      droplets += wet[0][coarse].x != dry[0][coarse].x;
    }
  EXPECT_GT(droplets, 10);
}

TEST_F(FieldPassTest, FlatWhereTheSheetIsFarOutside) {
  constexpr int kW = 24, kH = 16;
  const ref::Image wake = WakeRamp(kW, kH);
  const ref::FieldUniforms u = Defaults(kW, kH);
  const std::vector<vec4> out = DrawField(wake, u);
  ASSERT_EQ(out.size(), static_cast<size_t>(kW * kH));
  int flat = 0, shaped = 0;
  for (const vec4& t : out) {
    if (t.x <= -0.12f) {
      ++flat;
      EXPECT_EQ(t.y, 0.0f);
      EXPECT_EQ(t.z, 0.0f);
      EXPECT_EQ(t.w, 0.5f);
    } else {
      // The bumps tilt every normal they touch.
      shaped += t.y != 0.0f || t.z != 0.0f;
    }
  }
  EXPECT_GT(flat, 0);
  EXPECT_GT(shaped, 0);
}

}  // namespace
}  // namespace passtest
