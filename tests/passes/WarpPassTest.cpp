// tide_warp against the CPU model, and how closely the field recovers the relief warp's
// gradients from the warp picture at the simulation size.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "effect/BufferSizes.h"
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
    const std::vector<vec4> out = pass.Draw(kW, kH);
    pass.Release();
    ASSERT_EQ(out.size(), static_cast<size_t>(kW * kH));

    GpuNoiseHooks hashes;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) ref::warpPass(u, PixelUv(x, y, kW, kH), hashes.Hooks());
    ASSERT_TRUE(hashes.Evaluate());
    int mismatches = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const vec4 want = ref::warpPass(u, PixelUv(x, y, kW, kH), hashes.Hooks());
        const vec4& got = out[y * kW + x];
        for (int k = 0; k < 4; ++k)
          if (!(std::fabs(got[k] - want[k]) <= kTolerance) && ++mismatches <= 5)
            ADD_FAILURE() << "texel " << x << "," << y << " channel " << k << ": GPU " << got[k] << ", model "
                          << want[k];
      }
    EXPECT_EQ(mismatches, 0);
  }
}

}  // namespace
}  // namespace passtest
