/*
 * Pure size rules for the pipeline's buffers, derived from the output size and the quality, plus
 * per-frame decay and step values. Every size is rounded with lround and raised to at least 16 a
 * side by AtLeastMin. The field's size in turn feeds WarpSize, NoiseSize and TakesNoisePass.
 */
#include "effect/BufferSizes.h"

#include <algorithm>
#include <cmath>

namespace tide {

namespace {

constexpr int32_t kMinBufferSide = 16;
constexpr float kSimLongSideAuto = 960.0f;
constexpr float kSimLongSideLow = 480.0f;
constexpr float kSimLongSideHigh = 1280.0f;
constexpr double kFieldBudgetAuto = 1920.0 * 1080.0;
constexpr double kFieldBudgetLow = 960.0 * 540.0;
constexpr double kFieldBudgetHigh = 2560.0 * 1440.0;
constexpr int32_t kWarpLines = 270;

int32_t AtLeastMin(long rounded) { return static_cast<int32_t>(std::max<long>(kMinBufferSide, rounded)); }

}  // namespace

Size2 SimulationSize(int32_t outputWidth, int32_t outputHeight, Quality quality) {
  const float limit = quality == Quality::Low    ? kSimLongSideLow
                      : quality == Quality::High ? kSimLongSideHigh
                                                 : kSimLongSideAuto;
  // At 1920x1080 with Auto, s = 960/1920 = 0.5, giving 960x540. A long side of 0 gives infinity,
  // which !(s < 1) turns into 1, and the sides are then raised to 16.
  float s = limit / static_cast<float>(std::max(outputWidth, outputHeight));
  if (!(s < 1.0f)) s = 1.0f;
  // lround: halves away from zero.
  return Size2{AtLeastMin(std::lround(static_cast<float>(outputWidth) * s)),
               AtLeastMin(std::lround(static_cast<float>(outputHeight) * s))};
}

Size2 FieldSize(int32_t outputWidth, int32_t outputHeight, Quality quality) {
  const double budget = quality == Quality::Low    ? kFieldBudgetLow
                        : quality == Quality::High ? kFieldBudgetHigh
                                                   : kFieldBudgetAuto;
  const double pixels = static_cast<double>(outputWidth) * static_cast<double>(outputHeight);
  double scale = 1.0;
  // Outputs of one pixel or fewer keep scale 1. At 3840x2160 with Auto, k = sqrt(2073600/8294400)
  // = 0.5, giving 1920x1080.
  if (pixels > 1.0) {
    const double k = std::sqrt(budget / pixels);
    if (k < 1.0) scale = k;
  }
  return Size2{AtLeastMin(std::lround(outputWidth * scale)), AtLeastMin(std::lround(outputHeight * scale))};
}

Size2 WarpSize(Size2 field) {
  // A 1920x1080 field scales by 270/1080 = 0.25, giving 480x270.
  const double scale = field.height > kWarpLines ? static_cast<double>(kWarpLines) / field.height : 1.0;
  return Size2{AtLeastMin(std::lround(field.width * scale)), AtLeastMin(std::lround(field.height * scale))};
}

bool TakesNoisePass(Size2 field, Quality quality) {
  return field.height >= kNoiseFieldLines || quality == Quality::Low;
}

Size2 NoiseSize(Size2 field) {
  return Size2{AtLeastMin(std::lround(0.5 * field.width)), AtLeastMin(std::lround(0.5 * field.height))};
}

Size2 TileGrid(Size2 picture, int32_t tilePixels) {
  // This is ceiling division, and sides of zero or less count as one tile: 1920 by 1080 with
  // 64-pixel tiles gives 30 by 17.
  const auto across = [tilePixels](int32_t pixels) { return pixels > 0 ? (pixels + tilePixels - 1) / tilePixels : 1; };
  return Size2{across(picture.width), across(picture.height)};
}

int32_t CompositeTilePixels(Size2 output) {
  int32_t tile = kTilePixels;
  // 1620 lines, halfway between 1080 and 2160: a 1440-line output keeps the tiles of 1080.
  while (output.height > 1620 * (tile / kTilePixels) && tile < 1024) tile *= 2;
  return tile;
}

float EnvelopeRadius(float spread, float splash, int32_t simulationHeight) {
  const float x = spread + 0.3f * splash;
  const float h = static_cast<float>(simulationHeight);
  // The second branch is the first one's value at x = 1: the envelope stops growing there.
  return x < 1.0f ? (0.02f + 0.16f * x) * h : 0.18f * h;
}

EnvelopeLods EnvelopeLodsFor(float radius) {
  const float tight = 0.45f * radius;
  // Radii whose log would be negative read level 0.
  return EnvelopeLods{tight > 1.0f ? std::log2(tight) : 0.0f, radius > 1.0f ? std::log2(radius) : 0.0f};
}

// At 60 frames a second the exponent is 1, so trail 0 keeps 0.9 and trail 1 keeps 0.995. A dt of
// zero or less still decays by a quarter-frame power.
float WakeDecay(float trail, float dt) { return std::pow(0.9f + 0.095f * trail, std::max(60.0f * dt, 0.25f)); }

// A dt of zero or less passes through unchanged.
float WakeStep(float dt) { return dt <= 0.05f ? dt : 0.05f; }

}  // namespace tide
