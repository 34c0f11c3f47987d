/*
 * Checks the effect's pure size and timing rules against tables of expected values, without GL.
 * Each row feeds an output size, quality or parameter to one function of effect/BufferSizes.h and
 * compares the result field by field, with the row named in the failure message. Covered are
 * simulation and field sizes per quality, warp and noise buffer sizes, the envelope radius and its
 * levels, wake decay and step, and the composite tile grid.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "effect/BufferSizes.h"

namespace {

using tide::Size2;

struct SizeCase {
  int32_t w, h;
  tide::Quality quality;
  Size2 simulation;
  Size2 field;
};

// 3840x2160 Auto keeps the 960x540 simulation of 1080p while its field is halved, so the
// simulation follows a pixel budget rather than the output size; 10x5 is raised to 16x16 on both
// buffers.
TEST(BufferSizes, SimulationAndFieldSizesFollowTheLimitsAndBudgets) {
  const SizeCase cases[] = {
      {1920, 1080, tide::Quality::Auto, {960, 540}, {1920, 1080}},   // exactly the budget
      {1920, 1080, tide::Quality::High, {1280, 720}, {1920, 1080}},  // under the high budget
      {1920, 1080, tide::Quality::Low, {480, 270}, {960, 540}},
      {3840, 2160, tide::Quality::Auto, {960, 540}, {1920, 1080}},  // field scale 0.5
      {3840, 2160, tide::Quality::High, {1280, 720}, {2560, 1440}},
      {1366, 768, tide::Quality::Auto, {960, 540}, {1366, 768}},              // 539.7 rounds to 540
      {640, 480, tide::Quality::High, {640, 480}, {640, 480}},                // never enlarged
      {100, 4000, tide::Quality::Auto, {24, 960}, {100, 4000}},               // tall: 400000 px, under budget
      {10, 5, tide::Quality::Auto, {16, 16}, {16, 16}},                       // the 16 minimum
      {1920, 1080, static_cast<tide::Quality>(7), {960, 540}, {1920, 1080}},  // unknown quality acts as Auto
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " quality " << static_cast<int>(c.quality));
    const Size2 sim = tide::SimulationSize(c.w, c.h, c.quality);
    const Size2 field = tide::FieldSize(c.w, c.h, c.quality);
    EXPECT_EQ(sim.width, c.simulation.width);
    EXPECT_EQ(sim.height, c.simulation.height);
    EXPECT_EQ(field.width, c.field.width);
    EXPECT_EQ(field.height, c.field.height);
  }
}

// Warps keep the field's aspect with at most 270 lines: 1366x768 gives 270 / 768 × 1366 = 480.2,
// stored as 480; 100x4000 gives 6.75, raised to 16, and 40x10 keeps its width while only the
// height rises to 16.
TEST(BufferSizes, WarpsAreTheFieldAtMost270LinesAtLeastSixteen) {
  const struct {
    Size2 field, warp;
  } cases[] = {
      {{1920, 1080}, {480, 270}}, {{1366, 768}, {480, 270}},  // 480.2
      {{2560, 1440}, {480, 270}}, {{640, 360}, {480, 270}},
      {{480, 270}, {480, 270}},   {{320, 180}, {320, 180}},  // never enlarged
      {{100, 4000}, {16, 270}},                              // 6.75 wide: the 16 minimum
      {{40, 10}, {40, 16}},
  };
  for (const auto& c : cases) {
    const Size2 warp = tide::WarpSize(c.field);
    EXPECT_EQ(warp.width, c.warp.width) << c.field.width << "x" << c.field.height;
    EXPECT_EQ(warp.height, c.warp.height) << c.field.width << "x" << c.field.height;
  }
}

// The pass is taken from 1000 lines up (1778x1000 yes, 1776x999 no) or for any Low field; the
// noise size is computed either way, as half the field rounded up, so 999 lines give 500, and at
// least 16.
TEST(BufferSizes, TheNoisePassServesFieldsOf1000LinesAndEveryLowFieldAtHalfTheirSize) {
  using tide::Quality;
  const struct {
    Size2 field;
    Quality quality;
    bool noise;
    Size2 noiseSize;
  } cases[] = {
      {{1920, 1080}, Quality::Auto, true, {960, 540}}, {{2560, 1440}, Quality::High, true, {1280, 720}},
      {{1778, 1000}, Quality::Auto, true, {889, 500}}, {{1776, 999}, Quality::Auto, false, {888, 500}},
      {{1280, 720}, Quality::High, false, {640, 360}}, {{960, 540}, Quality::Low, true, {480, 270}},
      {{640, 360}, Quality::Low, true, {320, 180}},    {{20, 20}, Quality::Low, true, {16, 16}},  // 16 at least
      {{1921, 1081}, Quality::Auto, true, {961, 541}},                                            // halves go up
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tide::TakesNoisePass(c.field, c.quality), c.noise) << c.field.width << "x" << c.field.height;
    EXPECT_EQ(tide::NoiseSize(c.field), c.noiseSize) << c.field.width << "x" << c.field.height;
  }
}

TEST(BufferSizes, EnvelopeRadiusAndLevels) {
  // "Spread" 0.7, no splash, 540 lines: r = (0.02 + 0.112) * 540.
  const float r = tide::EnvelopeRadius(0.7f, 0.0f, 540);
  // 0.112 is 0.16 × 0.7, so the radius is 0.132 × 540 = 71.28.
  EXPECT_NEAR(r, 71.28f, 1e-3f);
  const tide::EnvelopeLods lods = tide::EnvelopeLodsFor(r);
  EXPECT_NEAR(lods.tight, std::log2(0.45f * 71.28f), 1e-4f);
  EXPECT_NEAR(lods.tight, 5.003f, 1e-3f);
  // 6.155 matches log2 of 71.28, the radius itself, while the tight level takes log2 of 0.45 of
  // it.
  EXPECT_NEAR(lods.wide, 6.155f, 1e-3f);

  // Tiny envelope: both logarithms would be negative and are fed as 0.
  EXPECT_NEAR(tide::EnvelopeRadius(0.0f, 0.0f, 16), 0.32f, 1e-6f);
  const tide::EnvelopeLods none = tide::EnvelopeLodsFor(0.32f);
  EXPECT_EQ(none.tight, 0.0f);
  EXPECT_EQ(none.wide, 0.0f);

  // From x = 1 on the radius stays at 0.18 h; the splash term of x is 0.3 b.
  EXPECT_NEAR(tide::EnvelopeRadius(1.0f, 0.0f, 540), 0.18f * 540.0f, 1e-3f);
  EXPECT_NEAR(tide::EnvelopeRadius(1.0f, 1.0f, 540), 0.18f * 540.0f, 1e-3f);
  // x = 0.5 + 0.3 × 1 = 0.8 gives 0.148 × 100 = 14.8, still under the 0.18 h cap.
  EXPECT_NEAR(tide::EnvelopeRadius(0.5f, 1.0f, 100), (0.02f + 0.16f * 0.8f) * 100.0f, 1e-3f);
}

// Per 1/60 s the decay runs linearly from 0.9 at trail 0 to 0.995 at trail 1, so 0.7 gives 0.9 +
// 0.7 × 0.095 = 0.9665; a step dt raises it to the power 60 dt, floored at 0.25, so 1/30 s squares
// it and 0.1 s takes the sixth power.
TEST(BufferSizes, DecayDependsOnTheUnclampedStepAndTheWakeStepIsCapped) {
  struct DecayCase {
    float trail, dt, decay;
  };
  const DecayCase cases[] = {
      {0.7f, 1.0f / 60.0f, 0.9665f},
      {0.7f, 1.0f / 30.0f, 0.9665f * 0.9665f},
      {0.7f, 0.001f, std::pow(0.9665f, 0.25f)},  // exponent floor 0.25
      {0.0f, 1.0f / 60.0f, 0.9f},
      {1.0f, 1.0f / 60.0f, 0.995f},
      {0.7f, 0.1f, std::pow(0.9665f, 6.0f)},  // not limited like the advection step
  };
  for (const DecayCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "trail " << c.trail << " dt " << c.dt);
    EXPECT_NEAR(tide::WakeDecay(c.trail, c.dt), c.decay, 2e-6f);
  }
  // The step used for the wake is capped at 0.05 s; shorter steps, zero included, pass unchanged.
  EXPECT_EQ(tide::WakeStep(0.1f), 0.05f);
  EXPECT_EQ(tide::WakeStep(0.05f), 0.05f);
  EXPECT_EQ(tide::WakeStep(1.0f / 60.0f), 1.0f / 60.0f);
  EXPECT_EQ(tide::WakeStep(0.0f), 0.0f);
}

// With 64-pixel tiles 1080 / 64 = 16.875 rounds up to 17 rows, and 64x65 needs a second row for
// its one extra line.
TEST(BufferSizes, TilesCoverThePictureAndGrowWithTallOutputs) {
  // The last column and row are partial; an empty side still has one tile.
  EXPECT_EQ(tide::TileGrid(tide::Size2{1920, 1080}), (tide::Size2{30, 17}));
  EXPECT_EQ(tide::TileGrid(tide::Size2{64, 65}), (tide::Size2{1, 2}));
  EXPECT_EQ(tide::TileGrid(tide::Size2{0, 10}), (tide::Size2{1, 1}));
  EXPECT_EQ(tide::TileGrid(tide::Size2{3840, 2160}, 128), (tide::Size2{30, 17}));
  const struct {
    int32_t height, tile;
  } cases[] = {{16, 64},    {1080, 64},  {1440, 64},  {1620, 64},  {1621, 128},
               {2160, 128}, {3240, 128}, {3241, 256}, {4320, 256}, {1000000, 1024}};
  // For a 16:9 picture the tile is 64 pixels up to 1620 lines, 128 up to 3240, 256 through 4320
  // and 1024 at a million lines.
  for (const auto& c : cases)
    EXPECT_EQ(tide::CompositeTilePixels(tide::Size2{c.height * 16 / 9, c.height}), c.tile) << c.height << " lines";
}

}  // namespace
