// The composite drawn in tiles (the mask pass, then the dry program on the tiles it marks dry
// and the full one on the others) against the full program over the whole viewport: the tiles
// must change no pixel. A mask that misses a tile where a read of the field reaches water (a
// footprint off by a texel, a threshold above the coverage's reach) leaves that tile without its
// water and fails here.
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

ref::Image FieldOf(int width, int height, const std::function<vec4(float, float, int, int)>& texel) {
  ref::Image field(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      field.at(x, y) = texel((x + 0.5f) / static_cast<float>(width), (y + 0.5f) / static_cast<float>(height), x, y);
  return field;
}

// A round pool of water with a soft edge, tilted normals and varied fold phase.
vec4 Pool(float u, float v, float cx, float cy, float r) {
  const float F = 0.4f * (r - std::hypot(u - cx, v - cy));
  return vec4(F, 0.6f * std::sin(9.0f * u), 0.6f * std::cos(7.0f * v), std::fmod(2.3f * u + 1.1f * v, 1.0f));
}

ref::Image Input(int width, int height, uint32_t seed) {
  ref::Image input(width, height);
  Lcg random(seed);
  for (vec4& t : input.texels) {
    const float a = random.Next() < 0.7f ? 1.0f : 0.5f;
    t = vec4(random.Next() * a, random.Next() * a, random.Next() * a, a);
  }
  return input;
}

struct TilesCase {
  std::string name;
  int outW, outH;      // the output; not a whole number of tiles
  int fieldW, fieldH;  // the field, at most the output's size as the effect makes it
  std::function<vec4(float, float, int, int)> field;
  int tile = tide::kTilePixels;  // the tiles' side in output pixels
};

std::string CaseName(const ::testing::TestParamInfo<TilesCase>& info) { return info.param.name; }
void PrintTo(const TilesCase& c, std::ostream* os) { *os << c.name; }

const TilesCase kCases[] = {
    // The field at the output's size: one pool in one corner of the picture.
    {"PoolSameSize", 200, 150, 200, 150, [](float u, float v, int, int) { return Pool(u, v, 0.3f, 0.35f, 0.18f); }},
    // The field scaled up 2.6x: the bilinear reads spread a pool's edge over the tiles around it.
    {"PoolsScaledUp", 200, 150, 77, 58,
     [](float u, float v, int, int) {
       const vec4 a = Pool(u, v, 0.7f, 0.3f, 0.1f), b = Pool(u, v, 0.15f, 0.8f, 0.07f);
       return a.x > b.x ? a : b;
     }},
    // Single wet texels on either side of the border at 64 output pixels, next to the last,
    // partial column and on the last row, over F = -0.04 (dry), so each one's bilinear spread
    // wets a pixel or two of the neighbouring tile.
    {"LoneTexelsAtTileBorders", 200, 150, 100, 75,
     [](float, float, int x, int y) {
       const bool wet = (x == 32 && y == 10) || (x == 31 && y == 40) || (x == 96 && y == 33) || (x == 50 && y == 74);
       return vec4(wet ? 0.3f : -0.04f, 0.3f, -0.2f, 0.4f);
     }},
    // No F above 0, only the reach of a steep edge's coverage: in one tile F alternates between
    // -0.0249 and -0.4, so every quad's fwidth is at its cap of 0.05 and the pixels at -0.0249
    // get a coverage of 0.002, which the water layer draws; in another F stays at -0.031, which
    // gives none.
    {"JustWithinTheCoveragesReach", 200, 150, 200, 150,
     [](float, float, int x, int y) {
       if (x >= 70 && x < 120 && y >= 70 && y < 120) return vec4((x + y) % 2 ? -0.0249f : -0.4f, 0.2f, 0.1f, 0.5f);
       if (x < 60 && y > 130) return vec4(-0.031f, 0.0f, 0.0f, 0.5f);
       return vec4(-1.0f, 0.0f, 0.0f, 0.5f);
     }},
    // Tiles of 128 pixels, as a 2160-line output has them, over a field at half the output's
    // size: wet texels either side of the border at 128 output pixels and in the last, partial
    // row.
    {"LargeTilesOverAHalfSizeField", 300, 280, 150, 140,
     [](float, float, int x, int y) {
       const bool wet = (x == 64 && y == 20) || (x == 63 && y == 90) || (x == 100 && y == 139);
       return vec4(wet ? 0.3f : -0.04f, -0.2f, 0.3f, 0.6f);
     },
     128},
};

class CompositeTilesTest : public TiledPassTest, public ::testing::WithParamInterface<TilesCase> {};

TEST_P(CompositeTilesTest, TilesChangeNoPixel) {
  const TilesCase& c = GetParam();
  const tide::Size2 grid = tide::TileGrid(tide::Size2{c.outW, c.outH}, c.tile);
  const int tiles = grid.width * grid.height;

  tide::CompositeUniforms u;
  u.aspect = static_cast<float>(c.outW) / static_cast<float>(c.outH);
  u.time = 3.1f;
  u.front = 0.6f;  // the front water layer shows
  u.metal = 0.3f;
  fxgl::ShaderProgram wet, dry;
  tide::CompositeVariant variant;
  ASSERT_TRUE(tide::CompositeVariantOf(u, false, variant));
  ASSERT_TRUE(tide::BuildCompositeVariant(wet, variant)) << wet.buildLog;
  variant.dry = true;
  ASSERT_TRUE(tide::BuildCompositeVariant(dry, variant)) << dry.buildLog;
  PassDraw mask;
  BuildPass(mask, tide::PassId::Mask);

  fxgl::Texture in, field;
  ASSERT_TRUE(Upload(in, Input(c.outW, c.outH, 7u)));
  ASSERT_TRUE(Upload(field, FieldOf(c.fieldW, c.fieldH, c.field), GL_RGBA16F));
  fxgl::RenderTarget maskTarget, whole, tiled;
  ASSERT_TRUE(maskTarget.Create(grid.width, grid.height, GL_R8, GL_NEAREST, GL_CLAMP_TO_EDGE));
  ASSERT_TRUE(whole.Create(c.outW, c.outH, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE));
  ASSERT_TRUE(tiled.Create(c.outW, c.outH, GL_RGBA32F, GL_NEAREST, GL_CLAMP_TO_EDGE));

  tide::MaskUniforms mu;
  mu.tileUV = fxgl::Float2{static_cast<float>(c.tile) / c.outW, static_cast<float>(c.tile) / c.outH};
  mu.outSize = fxgl::Float2{static_cast<float>(c.outW), static_cast<float>(c.outH)};
  mu.fieldSize = fxgl::Float2{static_cast<float>(c.fieldW), static_cast<float>(c.fieldH)};
  mask.Bind(mu.fieldUnit, field.name);
  mask.Apply(mu);
  DrawInto(maskTarget, 0);
  const std::vector<vec4> marks = testsupport::ReadRgba(maskTarget);

  mask.Bind(u.inputUnit, in.name);
  mask.Bind(u.fieldUnit, field.name);
  mask.Bind(u.maskUnit, maskTarget.color.name);
  ASSERT_TRUE(tide::ApplyPassUniforms(wet, u));
  DrawInto(whole, 0);
  u.tileUV = mu.tileUV;
  u.tilesAcross = grid.width;
  u.coverage = tide::Coverage::DryTiles;
  ASSERT_TRUE(tide::ApplyPassUniforms(dry, u));
  DrawInto(tiled, tiles);
  u.coverage = tide::Coverage::WetTiles;
  ASSERT_TRUE(tide::ApplyPassUniforms(wet, u));
  DrawInto(tiled, tiles);

  const std::vector<vec4> expected = testsupport::ReadRgba(whole), got = testsupport::ReadRgba(tiled);
  ASSERT_EQ(got.size(), expected.size());
  // A tile's corners give uv other roundings than the one triangle's: a read moves by a few ulp
  // of uv, up to ~3e-5 of a texel of these inputs, whose neighbours differ by up to 1. A
  // coverage of 0.002 left out (the smallest the water layer draws) moves a colour by about 1e-3.
  TexelCheck check(1e-4f, "pixel");
  check.got = "tiled";
  check.want = "whole";
  check.note = [&](int x, int y) {
    return (testing::Message() << "tile " << x / c.tile << "," << y / c.tile << ", marked "
                               << marks[(y / c.tile) * grid.width + x / c.tile].x)
        .GetString();
  };
  ExpectTexelsNear(got, expected, c.outW, check);

  // The case shows something: some tiles are dry (the dry program drew) and some are not.
  const auto wetTiles = std::count_if(marks.begin(), marks.end(), [](const vec4& m) { return m.x > 0.5f; });
  EXPECT_GT(wetTiles, 0);
  EXPECT_LT(wetTiles, tiles);

  mask.Bind(u.maskUnit, 0);
  mask.Bind(u.fieldUnit, 0);
  mask.Bind(u.inputUnit, 0);
  wet.Release();
  dry.Release();
  mask.Release();
  Release(in);
  Release(field);
  maskTarget.Release();
  whole.Release();
  tiled.Release();
}

INSTANTIATE_TEST_SUITE_P(Fields, CompositeTilesTest, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
}  // namespace passtest
