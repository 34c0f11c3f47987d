// tide_warp's two outputs against the CPU model.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "support/gl/PassFixture.h"

namespace passtest {
namespace {

using ref::vec2;
using ref::vec4;

// With the GPU's hashes at the lattice corners, four two-octave fbms on coordinates below ~40
// differ from the model by single-precision rounding only (a few 1e-6).
constexpr float kTolerance = 1e-5f;

class WarpPassTest : public PassTest {};

TEST_F(WarpPassTest, MatchesTheModel) {
  struct Case {
    const char* name;
    float aspect, time, drift;
  };
  const Case cases[] = {
      {"start", 16.0f / 9.0f, 0.0f, -0.18f},
      {"later, rising lace", 16.0f / 9.0f, 37.5f, 0.3f},
      {"portrait", 0.5625f, 5.2f, 0.0f},
  };
  constexpr int kW = 40, kH = 24;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ref::WarpUniforms u;
    u.aspect = c.aspect;
    u.time = c.time;
    u.drift = c.drift;
    PassDraw pass;
    BuildPass(pass, tide::PassId::Warp);
    pass.Apply(u);
    const std::vector<std::vector<vec4>> out = pass.DrawOutputs(kW, kH, tide::PassInfoOf(tide::PassId::Warp).outputs);
    pass.Release();
    ASSERT_EQ(out.size(), 2u);
    for (const std::vector<vec4>& texels : out) ASSERT_EQ(texels.size(), static_cast<size_t>(kW * kH));

    GpuNoiseHooks hashes;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) ref::warpPass(u, PixelUv(x, y, kW, kH), hashes.Hooks());
    ASSERT_TRUE(hashes.Evaluate());
    int mismatches = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const ref::WarpTexels t = ref::warpPass(u, PixelUv(x, y, kW, kH), hashes.Hooks());
        const vec4 want[2] = {t.warps, t.slopes};
        for (int o = 0; o < 2; ++o) {
          const vec4& got = out[o][y * kW + x];
          // Slopes are up to ~15: rounding scales with them.
          const float tolerance = o == 0 ? kTolerance : 20.0f * kTolerance;
          for (int k = 0; k < 4; ++k)
            if (!(std::fabs(got[k] - want[o][k]) <= tolerance) && ++mismatches <= 5)
              ADD_FAILURE() << "output " << o << " texel " << x << "," << y << " channel " << k << ": GPU " << got[k]
                            << ", model " << want[o][k];
        }
      }
    EXPECT_EQ(mismatches, 0);
  }
}

}  // namespace
}  // namespace passtest
