// The uniform records of the passes, one per pass. Each record is one X-macro, a line a field:
// its type, its member name, the GLSL name it sets and its default. The macro yields the struct
// and the field list (UniformFieldsOf) that the program resolves and the pass's GLSL declares
// (ShaderSources.h), so a field is named once here and once where a shader reads it. Free of GL,
// so the CPU model of the passes computes from the records too.
#pragma once

#include <cstddef>

#include "effect/Controls.h"
#include "effect/Options.h"
#include "effect/StyleTable.h"
#include "gl/UniformLayout.h"

namespace tide {

using fxgl::Float2;
using fxgl::Float3;
using fxgl::TextureUnit;

// The fields of a record, in the order of its members.
template <typename Record>
struct UniformFieldsOf;

#define TIDE_UNIFORM_MEMBER(type, member, glslName, ...) type member{__VA_ARGS__};
#define TIDE_UNIFORM_FIELD(type, member, glslName, ...) FXGL_UNIFORM(R, member, glslName),
// The field list of `Record`, whose members FIELDS declares.
#define TIDE_UNIFORM_FIELDS(Record, FIELDS)                                       \
  template <>                                                                     \
  struct UniformFieldsOf<Record> {                                                \
    using R = Record;                                                             \
    static constexpr fxgl::UniformField kFields[] = {FIELDS(TIDE_UNIFORM_FIELD)}; \
  };
// The record `Record` of the X-macro FIELDS, and its field list.
#define TIDE_UNIFORM_RECORD(Record, FIELDS) \
  struct Record {                           \
    FIELDS(TIDE_UNIFORM_MEMBER)             \
  };                                        \
  TIDE_UNIFORM_FIELDS(Record, FIELDS)

// Defaults: values near those a frame with every control at its default sets, on a 16x16
// buffer. The TextureUnit fields are the units the pass's samplers read. maxUV scales a uv in
// the input picture to its texture; tapMax is the largest input coordinate a tap reads, so the
// padding of a larger texture stays out. The composite's colours are those of the default "Style".
inline constexpr StylePreset kDefaultStyle = kStyles[kStyle.value];

// The output's aspect ratio and the effect's time, which every pass that draws noise reads.
#define TIDE_FRAME_UNIFORMS(X)      \
  X(float, aspect, "uAspect", 1.0f) \
  X(float, time, "uTime", 0.0f)

#define TIDE_MATTE_UNIFORMS(X)                           \
  X(TextureUnit, inputUnit, "uIn", 0)                    \
  X(Float2, maxUV, "uMaxUV", 1.0f, 1.0f)                 \
  X(Float2, texel, "uTexel", 1.0f / 16.0f, 1.0f / 16.0f) \
  X(int, subjectKey, "uSubjectKey", kSubjectKey.value)   \
  X(float, thr, "uThr", kKeyThreshold.value)             \
  X(float, soft, "uSoft", kKeySoftness.value)            \
  X(Float2, tapMax, "uTapMax", 1.0f, 1.0f)
TIDE_UNIFORM_RECORD(MatteUniforms, TIDE_MATTE_UNIFORMS)

#define TIDE_WAKE_UNIFORMS(X)                            \
  X(TextureUnit, prevUnit, "uPrev", 0)                   \
  X(TextureUnit, matteUnit, "uM", 1)                     \
  X(TextureUnit, mattePrevUnit, "uMPrev", 2)             \
  X(Float2, texel, "uTexel", 1.0f / 16.0f, 1.0f / 16.0f) \
  TIDE_FRAME_UNIFORMS(X)                                 \
  X(float, dt, "uDt", 1.0f / 60.0f)                      \
  X(float, amount, "uAmount", kWaterAmount.value)        \
  X(float, spread, "uSpread", kSpread.value)             \
  X(float, decay, "uDecay", 0.9665f)                     \
  X(float, turb, "uTurb", kTurbulence.value)             \
  X(float, up, "uUp", kFlowUp.value)                     \
  X(float, speed, "uSpeed", 0.9f)                        \
  X(float, reset, "uReset", 0.0f)                        \
  X(float, lod1, "uLod1", 0.0f)                          \
  X(float, lod2, "uLod2", 0.0f)
TIDE_UNIFORM_RECORD(WakeUniforms, TIDE_WAKE_UNIFORMS)

#define TIDE_WARP_UNIFORMS(X) \
  TIDE_FRAME_UNIFORMS(X)      \
  X(float, drift, "uDrift", -0.18f)
TIDE_UNIFORM_RECORD(WarpUniforms, TIDE_WARP_UNIFORMS)

// The sheet's noise for the field, at half its size; step is the field's relief step.
#define TIDE_NOISE_UNIFORMS(X)                     \
  X(TextureUnit, warpUnit, "uWarp", 1)             \
  X(TextureUnit, warpSlopesUnit, "uWarpSlopes", 2) \
  TIDE_FRAME_UNIFORMS(X)                           \
  X(float, drift, "uDrift", -0.18f)                \
  X(float, step, "uStep", 0.75f / 1080.0f)
TIDE_UNIFORM_RECORD(NoiseUniforms, TIDE_NOISE_UNIFORMS)

// The sheet's controls, which the field mask and both field passes read alike.
#define TIDE_SHEET_UNIFORMS(X)            \
  X(float, holes, "uHoles", kHoles.value) \
  X(float, drops, "uDrops", kDroplets.value)

#define TIDE_FIELD_UNIFORMS(X)                     \
  X(TextureUnit, wakeUnit, "uW", 0)                \
  X(TextureUnit, warpUnit, "uWarp", 1)             \
  X(TextureUnit, warpSlopesUnit, "uWarpSlopes", 2) \
  X(Float2, res, "uRes", 16.0f, 16.0f)             \
  TIDE_FRAME_UNIFORMS(X)                           \
  TIDE_SHEET_UNIFORMS(X)                           \
  X(float, lace, "uLace", kLace.value)             \
  X(float, drift, "uDrift", -0.18f)
TIDE_UNIFORM_RECORD(FieldUniforms, TIDE_FIELD_UNIFORMS)

// The field's tile mask: a texel per tile of the field, from the wake and the noise pass's sheet.
// tileUV is a tile's size in the field's uv, fieldSize the field in texels.
#define TIDE_FIELD_MASK_UNIFORMS(X)                \
  X(TextureUnit, wakeUnit, "uW", 0)                \
  X(TextureUnit, sheetUnit, "uSheet", 1)           \
  X(Float2, tileUV, "uTileUV", 1.0f, 1.0f)         \
  X(Float2, fieldSize, "uFieldSize", 16.0f, 16.0f) \
  TIDE_SHEET_UNIFORMS(X)
TIDE_UNIFORM_RECORD(FieldMaskUniforms, TIDE_FIELD_MASK_UNIFORMS)

// The field of 1000 lines and more, from the noise pass's two pictures, over the tiles its mask
// marks wet (tilesAcross a row, each tileUV in uv) or whole.
#define TIDE_NOISE_FIELD_UNIFORMS(X)                  \
  X(TextureUnit, wakeUnit, "uW", 0)                   \
  X(TextureUnit, sheetUnit, "uSheet", 1)              \
  X(TextureUnit, reliefUnit, "uRelief", 2)            \
  X(Float2, res, "uRes", 16.0f, 1080.0f)              \
  X(float, time, "uTime", 0.0f)                       \
  TIDE_SHEET_UNIFORMS(X)                              \
  X(float, lace, "uLace", kLace.value)                \
  X(Coverage, coverage, "uCoverage", Coverage::Whole) \
  X(TextureUnit, maskUnit, "uMask", 3)                \
  X(Float2, tileUV, "uTileUV", 1.0f, 1.0f)            \
  X(int, tilesAcross, "uTilesAcross", 1)
TIDE_UNIFORM_RECORD(NoiseFieldUniforms, TIDE_NOISE_FIELD_UNIFORMS)

// The composite's tile mask: a texel per tile of the output, from the field. tileUV is a tile's
// size in the output's uv; fieldTile the field's tiles in field texels when the field was drawn
// in tiles, else 0, and fieldMaskUnit their mask.
#define TIDE_MASK_UNIFORMS(X)                      \
  X(TextureUnit, fieldUnit, "uField", 1)           \
  X(Float2, tileUV, "uTileUV", 1.0f, 1.0f)         \
  X(Float2, outSize, "uOutSize", 16.0f, 16.0f)     \
  X(Float2, fieldSize, "uFieldSize", 16.0f, 16.0f) \
  X(float, fieldTile, "uFieldTile", 0.0f)          \
  X(TextureUnit, fieldMaskUnit, "uFieldMask", 3)
TIDE_UNIFORM_RECORD(MaskUniforms, TIDE_MASK_UNIFORMS)

// The composite, over the tiles its mask marks dry or wet (tilesAcross a row, each tileUV in uv)
// or whole; origin is the host's viewport corner in its framebuffer.
#define TIDE_COMPOSITE_UNIFORMS(X)                                                                                \
  X(TextureUnit, inputUnit, "uIn", 0)                                                                             \
  X(TextureUnit, fieldUnit, "uField", 1)                                                                          \
  X(Float2, maxUV, "uMaxUV", 1.0f, 1.0f)                                                                          \
  TIDE_FRAME_UNIFORMS(X)                                                                                          \
  X(int, subjectKey, "uSubjectKey", kSubjectKey.value)                                                            \
  X(float, thr, "uThr", kKeyThreshold.value)                                                                      \
  X(float, soft, "uSoft", kKeySoftness.value)                                                                     \
  X(float, front, "uFront", kFrontWater.value)                                                                    \
  X(float, refr, "uRefr", kRefraction.value)                                                                      \
  X(float, shine, "uShine", (kDefaultStyle.shineFactor * kShine.value))                                           \
  X(Float3, tint, "uTint", kCustomTint.red, kCustomTint.green, kCustomTint.blue)                                  \
  X(Float3, rimCol, "uRimCol", kDefaultStyle.rimColor.r, kDefaultStyle.rimColor.g, kDefaultStyle.rimColor.b)      \
  X(float, opac, "uOpac", kDefaultStyle.opacity)                                                                  \
  X(float, metal, "uMetal", kDefaultStyle.metal)                                                                  \
  X(int, bg, "uBg", kBackground.value)                                                                            \
  X(float, grade, "uGrade", kBlueGrade.value)                                                                     \
  X(Float3, gradeLo, "uGradeLo", kDefaultStyle.gradeLow.r, kDefaultStyle.gradeLow.g, kDefaultStyle.gradeLow.b)    \
  X(Float3, gradeHi, "uGradeHi", kDefaultStyle.gradeHigh.r, kDefaultStyle.gradeHigh.g, kDefaultStyle.gradeHigh.b) \
  X(float, spot, "uSpot", kSpotlight.value)                                                                       \
  X(float, mix, "uMix", kMix.value)                                                                               \
  X(Float2, tapMax, "uTapMax", 1.0f, 1.0f)                                                                        \
  X(Coverage, coverage, "uCoverage", Coverage::Whole)                                                             \
  X(TextureUnit, maskUnit, "uMask", 2)                                                                            \
  X(Float2, tileUV, "uTileUV", 1.0f, 1.0f)                                                                        \
  X(int, tilesAcross, "uTilesAcross", 1)                                                                          \
  X(Float2, origin, "uOrigin", 0.0f, 0.0f)

TIDE_UNIFORM_RECORD(CompositeUniforms, TIDE_COMPOSITE_UNIFORMS)

}  // namespace tide
