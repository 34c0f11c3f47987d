// The field from the noise drawn in tiles (the field's mask pass, a clear to "no water", then the
// field over the tiles the mask marks wet) against the field drawn whole. Two things must hold:
// every tile the mask marks dry has no F above -0.03 in the whole field, in the tile and three
// texels around it; and the composite over the tiled field is the composite over the whole
// one. A bound that forgets the droplets, the noise's own reach or the apron, or a footprint off
// by a texel, fails here.
#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "effect/BufferSizes.h"
#include "effect/CompositePrograms.h"
#include "gl/GlFunctions.h"
#include "support/gl/PassFixture.h"

namespace passtest {
namespace {

using fxgl::gl;
using ref::vec4;

using TexelFn = std::function<vec4(float, float)>;

ref::Image Picture(int width, int height, const TexelFn& texel) {
  ref::Image image(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.at(x, y) = texel((x + 0.5f) / static_cast<float>(width), (y + 0.5f) / static_cast<float>(height));
  return image;
}

float Bump(float u, float v, float cx, float cy, float r) {
  const float d = std::hypot(u - cx, v - cy) / r;
  return d < 1.0f ? 0.5f + 0.5f * std::cos(3.14159265f * d) : 0.0f;
}

// The noise pass's sheet: (body noise, lace noise, relief base, r), smooth and varied.
vec4 Sheet(float u, float v, float bodyNoise) {
  return vec4(bodyNoise, 0.5f * std::sin(23.0f * u + 4.0f * v), 0.12f + 0.1f * std::cos(17.0f * v),
              0.6f * std::sin(11.0f * u - 9.0f * v));
}

struct FieldTilesCase {
  std::string name;
  int fieldW, fieldH;  // the field; the output at its size or more
  int outW, outH;
  int inputDivisor;  // the wake and the noise at the field's size divided by this
  float holes, drops;
  TexelFn wake;       // W in x
  TexelFn bodyNoise;  // n in x
};

std::string CaseName(const ::testing::TestParamInfo<FieldTilesCase>& info) { return info.param.name; }
void PrintTo(const FieldTilesCase& c, std::ostream* os) { *os << c.name; }

const FieldTilesCase kCases[] = {
    // A body of wake in the middle fading out, the noise moderate: the sheet and its edge band
    // around the body, no water far from it.
    {"WakeAroundABody", 200, 150, 200, 150, 2, 0.65f, 0.5f,
     [](float u, float v) { return vec4(0.9f * Bump(u, v, 0.45f, 0.5f, 0.3f)); },
     [](float u, float v) { return vec4(0.4f * std::sin(13.0f * u) * std::cos(9.0f * v)); }},
    // A thin wake (0.1) where the body stays below -0.03: only the droplets, which need W above
    // 0.03, bring water, so those tiles must stay wet.
    {"DropletsOnly", 200, 150, 200, 150, 2, 0.65f, 1.0f,
     [](float u, float v) { return vec4(u > 0.55f && v < 0.6f ? 0.1f : 0.0f); },
     [](float u, float) { return vec4(-0.1f + 0.05f * std::sin(20.0f * u)); }},
    // No wake at all, with the body's noise peaking at 1.3 in one spot: water from the noise
    // alone, which the bound must see (with holes 0, F = -0.14 + 0.13 n rises above -0.03 for n
    // above 0.85, above 0 for n above 1.08).
    {"NoiseAloneWithoutWake", 200, 150, 200, 150, 2, 0.0f, 0.5f, [](float, float) { return vec4(0.0f); },
     [](float u, float v) { return vec4(-0.2f + 1.5f * Bump(u, v, 0.72f, 0.3f, 0.12f)); }},
    // The field at less than half the output's size, as "Low" makes it, and sizes that are no
    // whole number of tiles: a wet spot at each of three tile borders of the field.
    {"SmallFieldUnderALargeOutput", 150, 100, 330, 220, 2, 0.3f, 0.5f,
     [](float u, float v) {
       return vec4(
           std::max({0.7f * Bump(u, v, 64.0f / 150.0f, 0.3f, 0.05f), 0.7f * Bump(u, v, 0.2f, 64.0f / 100.0f, 0.05f),
                     0.7f * Bump(u, v, 128.0f / 150.0f, 0.9f, 0.04f)}));
     },
     [](float u, float v) { return vec4(0.2f * std::cos(7.0f * u + 5.0f * v)); }},
    // The wake at the field's own size, flat at F = -0.14 (holes 0, no noise) but for two
    // columns of F = -0.02: one two texels past the first tile's right edge, within the reach of
    // the composite's quads over that tile; one inside the fourth tile. Both must be wet.
    {"ThinEdgesNextToATile", 200, 150, 200, 150, 1, 0.0f, 0.0f,
     [](float u, float v) {
       const int x = static_cast<int>(u * 200.0f), y = static_cast<int>(v * 150.0f);
       return vec4((x == 66 || x == 130) && y >= 10 && y < 40 ? 0.12f : 0.0f);
     },
     [](float, float) { return vec4(0.0f); }},
};

class FieldTilesTest : public TiledPassTest, public ::testing::WithParamInterface<FieldTilesCase> {};

TEST_P(FieldTilesTest, DryTilesHoldNoWaterAndTheCompositeIsUnchanged) {
  const FieldTilesCase& c = GetParam();
  const tide::Size2 grid = tide::TileGrid(tide::Size2{c.fieldW, c.fieldH});
  const int tiles = grid.width * grid.height;
  const int inW = (c.fieldW + c.inputDivisor - 1) / c.inputDivisor;
  const int inH = (c.fieldH + c.inputDivisor - 1) / c.inputDivisor;

  PassDraw fieldMask, field;
  BuildPass(fieldMask, tide::PassId::FieldMask);
  BuildPass(field, tide::PassId::NoiseField);
  fxgl::Texture wake, sheet, relief;
  ASSERT_TRUE(Upload(wake, Picture(inW, inH, c.wake), GL_R16F));
  ASSERT_TRUE(
      Upload(sheet, Picture(inW, inH, [&](float u, float v) { return Sheet(u, v, c.bodyNoise(u, v).x); }), GL_RGBA16F));
  ASSERT_TRUE(Upload(relief,
                     Picture(inW, inH,
                             [](float u, float v) {
                               return vec4(0.3f * std::cos(9.0f * u), 0.2f * std::sin(5.0f * v),
                                           2.0f * std::sin(7.0f * v), -1.5f * std::cos(8.0f * u));
                             }),
                     GL_RGBA16F));
  fxgl::RenderTarget maskTarget, whole, tiled;
  ASSERT_TRUE(maskTarget.Create(grid.width, grid.height, GL_R8, GL_NEAREST, GL_CLAMP_TO_EDGE));
  ASSERT_TRUE(whole.Create(c.fieldW, c.fieldH, GL_RGBA16F, GL_LINEAR, GL_CLAMP_TO_EDGE));
  ASSERT_TRUE(tiled.Create(c.fieldW, c.fieldH, GL_RGBA16F, GL_LINEAR, GL_CLAMP_TO_EDGE));

  const fxgl::Float2 tileUV{static_cast<float>(tide::kTilePixels) / c.fieldW,
                            static_cast<float>(tide::kTilePixels) / c.fieldH};
  tide::FieldMaskUniforms mu;
  mu.tileUV = tileUV;
  mu.fieldSize = fxgl::Float2{static_cast<float>(c.fieldW), static_cast<float>(c.fieldH)};
  mu.holes = c.holes;
  mu.drops = c.drops;
  fieldMask.Bind(mu.wakeUnit, wake.name);
  fieldMask.Bind(mu.sheetUnit, sheet.name);
  fieldMask.Apply(mu);
  DrawInto(maskTarget, 0);
  const std::vector<vec4> marks = testsupport::ReadRgba(maskTarget);

  tide::NoiseFieldUniforms fu;
  fu.res = mu.fieldSize;
  fu.time = 2.3f;
  fu.holes = c.holes;
  fu.drops = c.drops;
  field.Bind(fu.wakeUnit, wake.name);
  field.Bind(fu.sheetUnit, sheet.name);
  field.Bind(fu.reliefUnit, relief.name);
  field.Bind(fu.maskUnit, maskTarget.color.name);
  field.Apply(fu);
  DrawInto(whole, 0);
  fu.coverage = tide::Coverage::WetTiles;
  fu.tileUV = tileUV;
  fu.tilesAcross = grid.width;
  field.Apply(fu);
  fxgl::BindTarget(tiled);
  const GLfloat dryField[4] = {-1.0f, 0.0f, 0.0f, 0.5f};
  gl.glClearBufferfv(GL_COLOR, 0, dryField);
  DrawInto(tiled, tiles);
  const std::vector<vec4> wholeField = testsupport::ReadRgba(whole);

  // Every field texel of a dry tile and of the three texels around it: at or below -0.03.
  int leaks = 0;
  for (int y = 0; y < c.fieldH; ++y) {
    for (int x = 0; x < c.fieldW; ++x) {
      const float F = wholeField[y * c.fieldW + x].x;
      if (F <= -0.03f) continue;
      for (int ty = std::max(0, (y - 3) / tide::kTilePixels);
           ty <= std::min(grid.height - 1, (y + 3) / tide::kTilePixels); ++ty)
        for (int tx = std::max(0, (x - 3) / tide::kTilePixels);
             tx <= std::min(grid.width - 1, (x + 3) / tide::kTilePixels); ++tx)
          if (marks[ty * grid.width + tx].x < 0.5f && ++leaks <= 5)
            ADD_FAILURE() << "F " << F << " at " << x << "," << y << " near dry tile " << tx << "," << ty;
    }
  }
  EXPECT_EQ(leaks, 0);

  // The composite over either field, over the whole output with its water layer.
  tide::CompositeUniforms cu;
  cu.aspect = static_cast<float>(c.outW) / static_cast<float>(c.outH);
  cu.time = 3.1f;
  cu.front = 0.6f;
  cu.metal = 0.3f;
  fxgl::ShaderProgram composite;
  tide::CompositeVariant variant;
  ASSERT_TRUE(tide::CompositeVariantOf(cu, false, variant));
  ASSERT_TRUE(tide::BuildCompositeVariant(composite, variant)) << composite.buildLog;
  fxgl::Texture in;
  ASSERT_TRUE(Upload(in, Picture(c.outW, c.outH, [](float u, float v) {
                       return vec4(0.8f * u, 0.5f, 0.9f * v, u < 0.4f || v > 0.7f ? 1.0f : 0.0f);
                     })));
  fxgl::RenderTarget fromWhole, fromTiled;
  ASSERT_TRUE(fromWhole.Create(c.outW, c.outH, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE));
  ASSERT_TRUE(fromTiled.Create(c.outW, c.outH, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE));
  field.Bind(cu.inputUnit, in.name);
  ASSERT_TRUE(tide::ApplyPassUniforms(composite, cu));
  field.Bind(cu.fieldUnit, whole.color.name);
  DrawInto(fromWhole, 0);
  field.Bind(cu.fieldUnit, tiled.color.name);
  DrawInto(fromTiled, 0);
  const std::vector<vec4> expected = testsupport::ReadRgba(fromWhole), got = testsupport::ReadRgba(fromTiled);
  ASSERT_EQ(got.size(), expected.size());
  // A tile's corners give uv other roundings than the one triangle's: a field texel moves by a
  // few ulp of uv, which the 16-bit target mostly rounds away. A coverage of 0.002 left out (the
  // smallest the water layer draws) moves a colour by about 1e-3.
  TexelCheck check(2e-4f, "pixel");
  check.got = "tiled";
  check.want = "whole";
  ExpectTexelsNear(got, expected, c.outW, check);

  // The composite's tile mask over the tiled field marks the same tiles whether it skips the
  // field's undrawn tiles or reads them.
  PassDraw outputMask;
  BuildPass(outputMask, tide::PassId::Mask);
  const tide::Size2 outGrid = tide::TileGrid(tide::Size2{c.outW, c.outH});
  tide::MaskUniforms ou;
  ou.tileUV =
      fxgl::Float2{static_cast<float>(tide::kTilePixels) / c.outW, static_cast<float>(tide::kTilePixels) / c.outH};
  ou.outSize = fxgl::Float2{static_cast<float>(c.outW), static_cast<float>(c.outH)};
  ou.fieldSize = mu.fieldSize;
  fxgl::RenderTarget readAll, skipping;
  ASSERT_TRUE(readAll.Create(outGrid.width, outGrid.height, GL_R8, GL_NEAREST, GL_CLAMP_TO_EDGE));
  ASSERT_TRUE(skipping.Create(outGrid.width, outGrid.height, GL_R8, GL_NEAREST, GL_CLAMP_TO_EDGE));
  outputMask.Bind(ou.fieldUnit, tiled.color.name);
  outputMask.Bind(ou.fieldMaskUnit, maskTarget.color.name);
  outputMask.Apply(ou);
  DrawInto(readAll, 0);
  ou.fieldTile = static_cast<float>(tide::kTilePixels);
  outputMask.Apply(ou);
  DrawInto(skipping, 0);
  const std::vector<vec4> allMarks = testsupport::ReadRgba(readAll), skipMarks = testsupport::ReadRgba(skipping);
  for (std::size_t i = 0; i < allMarks.size(); ++i)
    EXPECT_EQ(skipMarks[i].x, allMarks[i].x) << "output tile " << i % outGrid.width << "," << i / outGrid.width;
  outputMask.Release();
  readAll.Release();
  skipping.Release();

  // The case shows something: the field has water (or the edge of its reach), and some tiles
  // are dry.
  EXPECT_TRUE(std::any_of(wholeField.begin(), wholeField.end(), [](const vec4& t) { return t.x > -0.025f; }));
  const auto wetTiles = std::count_if(marks.begin(), marks.end(), [](const vec4& m) { return m.x > 0.5f; });
  EXPECT_GT(wetTiles, 0);
  EXPECT_LT(wetTiles, tiles);

  field.Bind(cu.inputUnit, 0);
  field.Bind(cu.fieldUnit, 0);
  field.Bind(fu.reliefUnit, 0);
  field.Bind(fu.maskUnit, 0);
  composite.Release();
  fieldMask.Release();
  field.Release();
  Release(in);
  Release(wake);
  Release(sheet);
  Release(relief);
  maskTarget.Release();
  whole.Release();
  tiled.Release();
  fromWhole.Release();
  fromTiled.Release();
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldTilesTest, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
}  // namespace passtest
