// The uniform records of the passes, one per pass, with named fields; Passes.cpp lists the
// GLSL name of each field. Free of GL, so the CPU model of the passes computes from them too.
#pragma once

#include "gl/UniformLayout.h"

namespace tide {

using fxgl::Float2;
using fxgl::Float3;

// Defaults: values near those a frame with every control at its default sets, on a 16x16
// buffer. The *Unit fields are the texture units the pass's samplers read.

struct MatteUniforms {
  int inputUnit = 0;
  Float2 maxUV{1.0f, 1.0f};
  Float2 texel{1.0f / 16.0f, 1.0f / 16.0f};
  int matte = 0;  // SubjectKey
  float thr = 0.35f;
  float soft = 0.08f;
  Float2 tapMax{1.0f, 1.0f};  // the largest input coordinate a tap reads: the padding stays out
};

struct WakeUniforms {
  int prevUnit = 0;
  int matteUnit = 1;
  int mattePrevUnit = 2;
  Float2 texel{1.0f / 16.0f, 1.0f / 16.0f};
  float aspect = 1.0f;
  float time = 0.0f;
  float dt = 1.0f / 60.0f;
  float amount = 0.75f;
  float spread = 0.7f;
  float decay = 0.9665f;
  float turb = 0.6f;
  float up = -0.3f;
  float speed = 0.9f;
  float reset = 0.0f;
  float lod1 = 0.0f;
  float lod2 = 0.0f;
};

struct WarpUniforms {
  float aspect = 1.0f;
  float time = 0.0f;
  float drift = -0.18f;
};
// The sheet's noise for the field, at half its size; step is the field's relief step.
struct NoiseUniforms {
  int warpUnit = 1;
  int warpSlopesUnit = 2;
  float aspect = 1.0f;
  float time = 0.0f;
  float drift = -0.18f;
  float step = 0.75f / 1080.0f;
};

struct FieldUniforms {
  int wakeUnit = 0;
  int warpUnit = 1;
  int warpSlopesUnit = 2;
  Float2 res{16.0f, 16.0f};
  float aspect = 1.0f;
  float time = 0.0f;
  float holes = 0.65f;
  float drops = 0.5f;
  float lace = 0.8f;
  float drift = -0.18f;
};

// The field's tile mask: a texel per tile of the field, from the wake and the noise pass's sheet.
struct FieldMaskUniforms {
  int wakeUnit = 0;
  int sheetUnit = 1;
  Float2 tileUV{1.0f, 1.0f};  // a tile's size in the field's uv
  Float2 fieldSize{16.0f, 16.0f};
  float holes = 0.65f;
  float drops = 0.5f;
};

// The field of 1000 lines and more, from the noise pass's two pictures.
struct NoiseFieldUniforms {
  int wakeUnit = 0;
  int sheetUnit = 1;
  int reliefUnit = 2;
  Float2 res{16.0f, 1080.0f};
  float time = 0.0f;
  float holes = 0.65f;
  float drops = 0.5f;
  float lace = 0.8f;
  // How the draw covers the field: 2 one full-screen triangle, 1 the tiles the field mask marks
  // wet (an instance a tile).
  int tiles = 2;
  int maskUnit = 3;
  Float2 tileUV{1.0f, 1.0f};
  int tilesAcross = 1;
};

// The composite's tile mask: a texel per tile of the output, from the field.
struct MaskUniforms {
  int fieldUnit = 1;
  Float2 tileUV{1.0f, 1.0f};  // a tile's size in the output's uv
  Float2 outSize{16.0f, 16.0f};
  Float2 fieldSize{16.0f, 16.0f};
  // The field's tiles in field texels when the field was drawn in tiles, else 0; its tile mask.
  float fieldTile = 0.0f;
  int fieldMaskUnit = 3;
};

struct CompositeUniforms {
  int inputUnit = 0;
  int fieldUnit = 1;
  Float2 maxUV{1.0f, 1.0f};
  float aspect = 1.0f;
  float time = 0.0f;
  int matte = 0;  // SubjectKey
  float thr = 0.35f;
  float soft = 0.08f;
  float front = 0.15f;
  float refr = 0.5f;
  float shine = 1.1f;
  Float3 tint{0.55f, 0.85f, 1.0f};
  Float3 rimCol{0.75f, 0.95f, 1.0f};
  float opac = 0.0f;
  float metal = 0.0f;
  int bg = 0;  // Background
  float grade = 0.45f;
  Float3 gradeLo{0.0f, 0.05f, 0.25f};
  Float3 gradeHi{0.55f, 0.95f, 1.0f};
  float spot = 0.8f;
  float mix = 1.0f;
  Float2 tapMax{1.0f, 1.0f};
  // How the draw covers the viewport: 2 one full-screen triangle, 1 the tiles the mask marks
  // wet, 0 the others (an instance a tile).
  int tiles = 2;
  int maskUnit = 2;
  Float2 tileUV{1.0f, 1.0f};
  int tilesAcross = 1;
  Float2 origin{0.0f, 0.0f};  // the host's viewport corner in its framebuffer
  // 1 when the input's picture is the output's size, so its texels can be fetched: picks the
  // program (no shader reads it).
  int fetch = 0;
};

}  // namespace tide
