// Buffer sizes and per-frame feed values of the frame pipeline: pure functions without GL, so
// the pipeline stays a thin shell around its rules.
#pragma once

#include <cstdint>

#include "effect/Options.h"

namespace tide {

struct Size2 {
  int32_t width = 0;
  int32_t height = 0;
  bool operator==(const Size2& o) const { return width == o.width && height == o.height; }
};

// Matte and wake buffers: the long side limited, never enlarged, at least 16 a side.
Size2 SimulationSize(int32_t outputWidth, int32_t outputHeight, Quality quality);

// Field buffer: scaled down to a pixel budget, never enlarged, at least 16 a side.
Size2 FieldSize(int32_t outputWidth, int32_t outputHeight, Quality quality);

// Warp buffers: the field scaled down to at most 270 lines, at least 16 a side. The warps turn
// at most ~7 times over the picture's height, so 270 lines put ~37 texels in each turn and
// linear filtering stays within half a percent of them.
Size2 WarpSize(Size2 field);

// Fields of this many lines and more, and every "Low" field, are drawn from the noise pass;
// shorter "Auto" and "High" fields evaluate their noise per pixel, as the noise at half their
// size would show.
constexpr int32_t kNoiseFieldLines = 1000;
bool TakesNoisePass(Size2 field, Quality quality);

// The noise pass's buffers: half the field on each side, at least 16. Under a field of 1080
// lines the sheet's finest noise still has ~12 texels per cycle, the relief's ~18.
Size2 NoiseSize(Size2 field);

// The tiles of the field (over the field) and of the composite (over the output): squares from
// the picture's corner, the last column and row cut by its edges. Small enough that most tiles
// of a picture hold no water, large enough that drawing them costs a few thousand vertices.
// (Tiles of 32 and 16 pixels made the field and the composite dearer, not cheaper.)
constexpr int32_t kTilePixels = 64;
Size2 TileGrid(Size2 picture, int32_t tilePixels = kTilePixels);

// The composite's tile side: kTilePixels up to 1620 output lines, doubled for each doubling of
// the height beyond, so a tile covers about as much of the picture at 2160 lines as at 1080 and
// the tiles' own cost (a few triangles each) stays that of about 500 tiles.
int32_t CompositeTilePixels(Size2 output);

// Radius of the soft envelope around the body, in simulation texels.
float EnvelopeRadius(float spread, float splash, int32_t simulationHeight);

// Mip levels of the tight (0.45 r) and wide (r) envelope reads; never negative.
struct EnvelopeLods {
  float tight = 0.0f;
  float wide = 0.0f;
};
EnvelopeLods EnvelopeLodsFor(float radius);

// Fraction of last frame's water that survives a frame of `dt` seconds.
float WakeDecay(float trail, float dt);

// The wake's advection step: the frame's step, at most 0.05 s.
float WakeStep(float dt);

}  // namespace tide
