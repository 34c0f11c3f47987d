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

    std::vector<ref::WarpTexels> model;
    ASSERT_TRUE(ModelWithGpuHashes(
        kW, kH,
        [&](int x, int y, const ref::NoiseHooks& hooks) { return ref::warpPass(u, PixelUv(x, y, kW, kH), hooks); },
        model));
    ExpectTexelsNear(
        out[0], kW, kH, [&](int x, int y) { return model[y * kW + x].warps; },
        TexelCheck(kTolerance, "output 0 texel"));
    // Slopes are up to ~15: rounding scales with them.
    ExpectTexelsNear(
        out[1], kW, kH, [&](int x, int y) { return model[y * kW + x].slopes; },
        TexelCheck(20.0f * kTolerance, "output 1 texel"));
  }
}

}  // namespace
}  // namespace passtest
