// tide_noise and tide_field_noise against the CPU model, and the field drawn from the noise pass
// against the field that evaluates every noise per pixel.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "support/gl/PassFixture.h"

namespace passtest {
namespace {

using ref::vec2;
using ref::vec4;

class NoiseFieldPassTest : public PassTest {
 protected:
  // The noise pass's two outputs on the GPU.
  std::vector<std::vector<vec4>> DrawNoise(const WarpPictures& warps, const ref::NoiseUniforms& u, int width,
                                           int height) {
    PassDraw pass;
    BuildPass(pass, tide::PassId::Noise);
    fxgl::Texture warpTexture, slopeTexture;
    EXPECT_TRUE(Upload(warpTexture, warps.warps));
    EXPECT_TRUE(Upload(slopeTexture, warps.slopes));
    pass.Bind(u.warpUnit, warpTexture.name);
    pass.Bind(u.warpSlopesUnit, slopeTexture.name);
    pass.Apply(u);
    std::vector<std::vector<vec4>> out = pass.DrawOutputs(width, height, tide::PassInfoOf(tide::PassId::Noise).outputs);
    Release(warpTexture);
    Release(slopeTexture);
    pass.Release();
    return out;
  }

  std::vector<vec4> DrawNoiseField(const ref::Image& wake, const ref::Image& sheet, const ref::Image& relief,
                                   const ref::NoiseFieldUniforms& u) {
    PassDraw pass;
    BuildPass(pass, tide::PassId::NoiseField);
    fxgl::Texture wakeTexture, sheetTexture, reliefTexture;
    EXPECT_TRUE(Upload(wakeTexture, wake));
    EXPECT_TRUE(Upload(sheetTexture, sheet));
    EXPECT_TRUE(Upload(reliefTexture, relief));
    pass.Bind(u.wakeUnit, wakeTexture.name);
    pass.Bind(u.sheetUnit, sheetTexture.name);
    pass.Bind(u.reliefUnit, reliefTexture.name);
    pass.Apply(u);
    std::vector<vec4> out = pass.Draw(static_cast<int>(u.res.x), static_cast<int>(u.res.y));
    Release(wakeTexture);
    Release(sheetTexture);
    Release(reliefTexture);
    pass.Release();
    return out;
  }
};

TEST_F(NoiseFieldPassTest, NoiseMatchesTheModel) {
  struct Case {
    const char* name;
    float aspect, time, drift, step;
  };
  const Case cases[] = {
      {"start", 16.0f / 9.0f, 0.0f, -0.18f, 0.75f / 1080.0f},
      {"later, rising lace, a taller field's step", 16.0f / 9.0f, 37.5f, 0.3f, 0.75f / 2160.0f},
      {"portrait", 0.5625f, 5.2f, 0.0f, 0.75f / 1000.0f},
  };
  constexpr int kW = 40, kH = 24;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ref::NoiseUniforms u;
    u.aspect = c.aspect;
    u.time = c.time;
    u.drift = c.drift;
    u.step = c.step;
    const WarpPictures warps = ModelWarps(kW / 2, kH / 2, c.aspect, c.time, c.drift);
    const std::vector<std::vector<vec4>> out = DrawNoise(warps, u, kW, kH);
    ASSERT_EQ(out.size(), 2u);
    for (const std::vector<vec4>& texels : out) ASSERT_EQ(texels.size(), static_cast<size_t>(kW * kH));

    const ref::NoiseInputs in{warps.warps, warps.slopes};
    std::vector<ref::NoiseTexels> model;
    ASSERT_TRUE(ModelWithGpuHashes(
        kW, kH,
        [&](int x, int y, const ref::NoiseHooks& hooks) { return ref::noisePass(in, u, PixelUv(x, y, kW, kH), hooks); },
        model));
    // Single-precision rounding in fbms on coordinates up to ~100 (a few 1e-6); the gradients
    // take a lattice coordinate's rounding (ulp 7.6e-6 at 100) through the fade's second
    // derivative (up to ~6) and the chain factor 15 x 2.03 of the finer octave.
    ExpectTexelsNear(
        out[0], kW, kH, [&](int x, int y) { return model[y * kW + x].sheet; }, TexelCheck(2e-5f, "output 0 texel"));
    ExpectTexelsNear(
        out[1], kW, kH, [&](int x, int y) { return model[y * kW + x].relief; }, TexelCheck(1.5e-3f, "output 1 texel"));
  }
}

TEST_F(NoiseFieldPassTest, FieldMatchesTheModel) {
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
  // 72 lines: droplet cells of 1.7 pixels, so every case holds droplets and their edges.
  constexpr int kW = 48, kH = 72;
  const float aspect = static_cast<float>(kW) / kH;
  const ref::Image wake = WakeRamp(kW, kH);
  // The noise pass's pictures from the model at half the size, as the effect draws them.
  ref::NoiseUniforms nu;
  nu.aspect = aspect;
  nu.time = 2.7f;
  nu.step = 0.75f / kH;
  const WarpPictures warps = ModelWarps(kW / 4, kH / 4, aspect, nu.time, nu.drift);
  ref::Image sheet(kW / 2, kH / 2), relief(kW / 2, kH / 2);
  for (int y = 0; y < kH / 2; ++y)
    for (int x = 0; x < kW / 2; ++x) {
      const ref::NoiseTexels t = ref::noisePass({warps.warps, warps.slopes}, nu, PixelUv(x, y, kW / 2, kH / 2));
      sheet.at(x, y) = t.sheet;
      relief.at(x, y) = t.relief;
    }
  const ref::NoiseFieldInputs in{wake, sheet, relief};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ref::NoiseFieldUniforms u;
    u.res = tide::Float2{static_cast<float>(kW), static_cast<float>(kH)};
    u.time = nu.time;
    u.lace = c.lace;
    u.holes = c.holes;
    u.drops = c.drops;
    const std::vector<vec4> out = DrawNoiseField(wake, sheet, relief, u);
    ASSERT_EQ(out.size(), static_cast<size_t>(kW * kH));
    std::vector<vec4> model;
    ASSERT_TRUE(ModelWithGpuHashes(
        kW, kH, [&](int x, int y, const ref::NoiseHooks& hooks) { return ref::noiseFieldPass(in, u, x, y, hooks); },
        model));
    // Bilinear reads of the noise (the GPU's filter weights against the model's exact ones) and
    // the crease's division by the 1.5-pixel step: 1e-4 separates both from a constant off by
    // 0.01, which moves F or N by 1e-3 or more.
    ExpectTexelsNear(out, model, kW, TexelCheck(1e-4f));
    EXPECT_GT(std::count_if(model.begin(), model.end(), [](const vec4& want) { return want.y != 0.0f; }), kW * kH / 10);
  }
}

// A droplet is drawn whole or not at all, as the sheet at its centre decides: a made-up wake wet
// (0.2, where the noiseless sheet's F is -0.083, thin water) left of a vertical edge and dry
// right of it, so the edge runs through droplets. Every droplet, a 4-connected patch where the
// field with the wake wet everywhere rises above 0, is there in full or not at all.
TEST_F(NoiseFieldPassTest, DropletsAcrossTheSheetsEdgeAreDrawnWholeOrNotAtAll) {
  // 540 lines: droplet cells of 13 pixels, radii of 1.6 to 5.5 pixels; the edge crosses 41 rows
  // of cells.
  constexpr int kW = 104, kH = 540;
  const int edge = kW / 2;
  ref::Image straddling(kW, kH), wet(kW, kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      straddling.at(x, y) = vec4(x < edge ? 0.2f : 0.0f, 0.0f, 0.0f, 1.0f);
      wet.at(x, y) = vec4(0.2f, 0.0f, 0.0f, 1.0f);
    }
  ref::Image sheet(kW / 2, kH / 2), relief(kW / 2, kH / 2);  // no noise: the body is W - 0.283
  for (int y = 0; y < kH / 2; ++y)
    for (int x = 0; x < kW / 2; ++x) sheet.at(x, y) = relief.at(x, y) = vec4(0.0f);
  ref::NoiseFieldUniforms u;
  u.res = tide::Float2{static_cast<float>(kW), static_cast<float>(kH)};
  u.time = 2.7f;
  u.lace = 0.0f;
  u.holes = 0.65f;
  u.drops = 1.0f;
  const std::vector<vec4> open = DrawNoiseField(wet, sheet, relief, u);
  const std::vector<vec4> cut = DrawNoiseField(straddling, sheet, relief, u);
  ASSERT_EQ(open.size(), static_cast<size_t>(kW * kH));
  ASSERT_EQ(cut.size(), open.size());

  std::vector<int> patch(open.size(), -1);
  int whole = 0, none = 0, straddlingWhole = 0, straddlingNone = 0;
  for (int start = 0; start < kW * kH; ++start) {
    if (patch[start] >= 0 || !(open[start].x > 0.0f)) continue;
    std::vector<int> stack{start}, members;
    patch[start] = start;
    while (!stack.empty()) {
      const int i = stack.back();
      stack.pop_back();
      members.push_back(i);
      const int x = i % kW, y = i / kW;
      const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[0] >= kW || n[1] < 0 || n[1] >= kH) continue;
        const int j = n[1] * kW + n[0];
        if (patch[j] < 0 && open[j].x > 0.0f) {
          patch[j] = start;
          stack.push_back(j);
        }
      }
    }
    int drawn = 0, leftOfEdge = 0;
    for (int i : members) {
      drawn += std::fabs(cut[i].x - open[i].x) <= 1e-6f;
      leftOfEdge += i % kW < edge;
    }
    const int size = static_cast<int>(members.size());
    const bool across = leftOfEdge > 0 && leftOfEdge < size;
    if (drawn == size) {
      EXPECT_GT(leftOfEdge, 0) << "a droplet drawn where it has no wake at " << start % kW << "," << start / kW;
      ++whole;
      straddlingWhole += across;
    } else {
      EXPECT_EQ(drawn, 0) << "a droplet of " << size << " pixels at " << start % kW << "," << start / kW << " is cut";
      for (int i : members) EXPECT_LE(cut[i].x, 0.0f);
      ++none;
      straddlingNone += across;
    }
  }
  // Droplets across the edge occur both drawn and not.
  EXPECT_GT(straddlingWhole, 0);
  EXPECT_GT(straddlingNone, 0);
  EXPECT_GT(whole, 20);
  EXPECT_GT(none, 20);
}

// The point of the noise pass: a 1080-line field drawn from it is the field that evaluates every
// noise per pixel, up to the linear filtering of noise that has at least ~12 texels per cycle.
TEST_F(NoiseFieldPassTest, AgreesWithTheFieldThatEvaluatesItsNoisePerPixel) {
  constexpr int kW = 96, kH = 1080;
  const float aspect = static_cast<float>(kW) / kH;
  const float time = 4.1f, drift = -0.18f;
  const ref::Image wake = WakeRamp(kW, kH);
  const WarpPictures warps = ModelWarps(kW / 4, kH / 4, aspect, time, drift);

  ref::FieldUniforms fu;
  fu.res = tide::Float2{static_cast<float>(kW), static_cast<float>(kH)};
  fu.aspect = aspect;
  fu.time = time;
  fu.drift = drift;
  const std::vector<vec4> direct = DrawField(wake, warps, fu);

  ref::NoiseUniforms nu;
  nu.aspect = aspect;
  nu.time = time;
  nu.drift = drift;
  nu.step = 0.75f / kH;
  const std::vector<std::vector<vec4>> noise = DrawNoise(warps, nu, kW / 2, kH / 2);
  ASSERT_EQ(noise.size(), 2u);
  ref::Image sheet(kW / 2, kH / 2), relief(kW / 2, kH / 2);
  sheet.texels = noise[0];
  relief.texels = noise[1];
  ref::NoiseFieldUniforms tu;
  tu.res = fu.res;
  tu.time = time;
  tu.holes = fu.holes;
  tu.drops = fu.drops;
  tu.lace = fu.lace;
  const std::vector<vec4> tall = DrawNoiseField(wake, sheet, relief, tu);
  ASSERT_EQ(direct.size(), static_cast<size_t>(kW * kH));
  ASSERT_EQ(tall.size(), direct.size());

  // The outermost pixel of each side reads the noise's edge texel unfiltered.
  double sumF = 0.0, sumN = 0.0;
  float maxF = 0.0f, maxN = 0.0f;
  int pixels = 0, wet = 0;
  for (int y = 1; y < kH - 1; ++y)
    for (int x = 1; x < kW - 1; ++x) {
      const vec4& a = direct[y * kW + x];
      const vec4& b = tall[y * kW + x];
      const float dF = std::fabs(a.x - b.x);
      const float dN = std::max(std::fabs(a.y - b.y), std::fabs(a.z - b.z));
      sumF += dF;
      sumN += dN;
      maxF = std::max(maxF, dF);
      maxN = std::max(maxN, dN);
      ++pixels;
      wet += a.x > 0.0f;
    }
  std::printf("F: mean %.2e max %.2e; N: mean %.2e max %.2e; %d of %d pixels wet\n", sumF / pixels, maxF, sumN / pixels,
              maxN, wet, pixels);
  EXPECT_GT(wet, pixels / 10);
  // Linear filtering misses a cycle's curvature by (pi / texels per cycle)^2 / 2 of its
  // amplitude: 3% for the lace's finest octave (~0.06 of the lace noise, times 0.35 in F), so
  // F moves by ~7e-4 at most (5.7e-4 observed).
  EXPECT_LT(maxF, 1.5e-3f);
  EXPECT_LT(sumF / pixels, 2e-4);
  // The normal follows the relief's slope, whose crease moves with r's filtering error: mostly
  // far below 1e-3 (7e-4 mean, 0.054 at worst on a crease observed). The relief taken at P
  // instead of half a step ahead gives 6.5e-3 and 0.38.
  EXPECT_LT(maxN, 0.15f);
  EXPECT_LT(sumN / pixels, 2e-3);
}

}  // namespace
}  // namespace passtest
