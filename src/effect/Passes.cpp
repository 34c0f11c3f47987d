#include "effect/Passes.h"

#include <string>

#include "effect/ShaderSources.h"

namespace tide {

namespace {

using fxgl::UniformField;

constexpr UniformField kMatteFields[] = {
    FXGL_UNIFORM(MatteUniforms, inputUnit, "uIn"),  FXGL_UNIFORM(MatteUniforms, maxUV, "uMaxUV"),
    FXGL_UNIFORM(MatteUniforms, texel, "uTexel"),   FXGL_UNIFORM(MatteUniforms, matte, "uMatte"),
    FXGL_UNIFORM(MatteUniforms, thr, "uThr"),       FXGL_UNIFORM(MatteUniforms, soft, "uSoft"),
    FXGL_UNIFORM(MatteUniforms, tapMax, "uTapMax"),
};

constexpr UniformField kWakeFields[] = {
    FXGL_UNIFORM(WakeUniforms, prevUnit, "uPrev"),
    FXGL_UNIFORM(WakeUniforms, matteUnit, "uM"),
    FXGL_UNIFORM(WakeUniforms, mattePrevUnit, "uMPrev"),
    FXGL_UNIFORM(WakeUniforms, texel, "uTexel"),
    FXGL_UNIFORM(WakeUniforms, aspect, "uAspect"),
    FXGL_UNIFORM(WakeUniforms, time, "uTime"),
    FXGL_UNIFORM(WakeUniforms, dt, "uDt"),
    FXGL_UNIFORM(WakeUniforms, amount, "uAmount"),
    FXGL_UNIFORM(WakeUniforms, spread, "uSpread"),
    FXGL_UNIFORM(WakeUniforms, decay, "uDecay"),
    FXGL_UNIFORM(WakeUniforms, turb, "uTurb"),
    FXGL_UNIFORM(WakeUniforms, up, "uUp"),
    FXGL_UNIFORM(WakeUniforms, speed, "uSpeed"),
    FXGL_UNIFORM(WakeUniforms, reset, "uReset"),
    FXGL_UNIFORM(WakeUniforms, lod1, "uLod1"),
    FXGL_UNIFORM(WakeUniforms, lod2, "uLod2"),
};

constexpr UniformField kWarpFields[] = {
    FXGL_UNIFORM(WarpUniforms, aspect, "uAspect"),
    FXGL_UNIFORM(WarpUniforms, time, "uTime"),
    FXGL_UNIFORM(WarpUniforms, drift, "uDrift"),
};
constexpr UniformField kNoiseFields[] = {
    FXGL_UNIFORM(NoiseUniforms, warpUnit, "uWarp"), FXGL_UNIFORM(NoiseUniforms, warpSlopesUnit, "uWarpSlopes"),
    FXGL_UNIFORM(NoiseUniforms, aspect, "uAspect"), FXGL_UNIFORM(NoiseUniforms, time, "uTime"),
    FXGL_UNIFORM(NoiseUniforms, drift, "uDrift"),   FXGL_UNIFORM(NoiseUniforms, step, "uStep"),
};
constexpr UniformField kFieldMaskFields[] = {
    FXGL_UNIFORM(FieldMaskUniforms, wakeUnit, "uW"),    FXGL_UNIFORM(FieldMaskUniforms, sheetUnit, "uSheet"),
    FXGL_UNIFORM(FieldMaskUniforms, tileUV, "uTileUV"), FXGL_UNIFORM(FieldMaskUniforms, fieldSize, "uFieldSize"),
    FXGL_UNIFORM(FieldMaskUniforms, holes, "uHoles"),   FXGL_UNIFORM(FieldMaskUniforms, drops, "uDrops"),
};
constexpr UniformField kNoiseFieldFields[] = {
    FXGL_UNIFORM(NoiseFieldUniforms, wakeUnit, "uW"),
    FXGL_UNIFORM(NoiseFieldUniforms, sheetUnit, "uSheet"),
    FXGL_UNIFORM(NoiseFieldUniforms, reliefUnit, "uRelief"),
    FXGL_UNIFORM(NoiseFieldUniforms, res, "uRes"),
    FXGL_UNIFORM(NoiseFieldUniforms, time, "uTime"),
    FXGL_UNIFORM(NoiseFieldUniforms, holes, "uHoles"),
    FXGL_UNIFORM(NoiseFieldUniforms, drops, "uDrops"),
    FXGL_UNIFORM(NoiseFieldUniforms, lace, "uLace"),
    FXGL_UNIFORM(NoiseFieldUniforms, tiles, "uTiles"),
    FXGL_UNIFORM(NoiseFieldUniforms, maskUnit, "uMask"),
    FXGL_UNIFORM(NoiseFieldUniforms, tileUV, "uTileUV"),
    FXGL_UNIFORM(NoiseFieldUniforms, tilesAcross, "uTilesAcross"),
};
constexpr UniformField kFieldFields[] = {
    FXGL_UNIFORM(FieldUniforms, wakeUnit, "uW"),
    FXGL_UNIFORM(FieldUniforms, warpUnit, "uWarp"),
    FXGL_UNIFORM(FieldUniforms, warpSlopesUnit, "uWarpSlopes"),
    FXGL_UNIFORM(FieldUniforms, res, "uRes"),
    FXGL_UNIFORM(FieldUniforms, aspect, "uAspect"),
    FXGL_UNIFORM(FieldUniforms, time, "uTime"),
    FXGL_UNIFORM(FieldUniforms, holes, "uHoles"),
    FXGL_UNIFORM(FieldUniforms, drops, "uDrops"),
    FXGL_UNIFORM(FieldUniforms, lace, "uLace"),
    FXGL_UNIFORM(FieldUniforms, drift, "uDrift"),
};

constexpr UniformField kMaskFields[] = {
    FXGL_UNIFORM(MaskUniforms, fieldUnit, "uField"),     FXGL_UNIFORM(MaskUniforms, tileUV, "uTileUV"),
    FXGL_UNIFORM(MaskUniforms, outSize, "uOutSize"),     FXGL_UNIFORM(MaskUniforms, fieldSize, "uFieldSize"),
    FXGL_UNIFORM(MaskUniforms, fieldTile, "uFieldTile"), FXGL_UNIFORM(MaskUniforms, fieldMaskUnit, "uFieldMask"),
};

constexpr UniformField kCompositeFields[] = {
    FXGL_UNIFORM(CompositeUniforms, inputUnit, "uIn"),    FXGL_UNIFORM(CompositeUniforms, fieldUnit, "uField"),
    FXGL_UNIFORM(CompositeUniforms, maxUV, "uMaxUV"),     FXGL_UNIFORM(CompositeUniforms, aspect, "uAspect"),
    FXGL_UNIFORM(CompositeUniforms, time, "uTime"),       FXGL_UNIFORM(CompositeUniforms, matte, "uMatte"),
    FXGL_UNIFORM(CompositeUniforms, thr, "uThr"),         FXGL_UNIFORM(CompositeUniforms, soft, "uSoft"),
    FXGL_UNIFORM(CompositeUniforms, front, "uFront"),     FXGL_UNIFORM(CompositeUniforms, refr, "uRefr"),
    FXGL_UNIFORM(CompositeUniforms, shine, "uShine"),     FXGL_UNIFORM(CompositeUniforms, tint, "uTint"),
    FXGL_UNIFORM(CompositeUniforms, rimCol, "uRimCol"),   FXGL_UNIFORM(CompositeUniforms, opac, "uOpac"),
    FXGL_UNIFORM(CompositeUniforms, metal, "uMetal"),     FXGL_UNIFORM(CompositeUniforms, bg, "uBg"),
    FXGL_UNIFORM(CompositeUniforms, grade, "uGrade"),     FXGL_UNIFORM(CompositeUniforms, gradeLo, "uGradeLo"),
    FXGL_UNIFORM(CompositeUniforms, gradeHi, "uGradeHi"), FXGL_UNIFORM(CompositeUniforms, spot, "uSpot"),
    FXGL_UNIFORM(CompositeUniforms, mix, "uMix"),         FXGL_UNIFORM(CompositeUniforms, tapMax, "uTapMax"),
    FXGL_UNIFORM(CompositeUniforms, tiles, "uTiles"),     FXGL_UNIFORM(CompositeUniforms, maskUnit, "uMask"),
    FXGL_UNIFORM(CompositeUniforms, tileUV, "uTileUV"),   FXGL_UNIFORM(CompositeUniforms, tilesAcross, "uTilesAcross"),
    FXGL_UNIFORM(CompositeUniforms, origin, "uOrigin"),   FXGL_UNIFORM(CompositeUniforms, fetch, "uFetch"),
};

template <typename Record, std::size_t N>
constexpr PassInfo Entry(const char* file, GLenum format, int outputs, SizeRule size, const UniformField (&fields)[N]) {
  return PassInfo{file, format, outputs, size, fields, N};
}

#define TIDE_PASS_ENTRY(id, file, format, outputs, size, Record) \
  Entry<Record>(file, format, outputs, size, k##id##Fields),
constexpr PassInfo kPasses[] = {TIDE_PASSES(TIDE_PASS_ENTRY)};
#undef TIDE_PASS_ENTRY

// A record field missing from its list would silently keep its last value on the GPU.
#define TIDE_PASS_COVERED(id, file, format, outputs, size, Record)                                                    \
  static_assert(fxgl::FieldsCoverRecord(k##id##Fields, sizeof(k##id##Fields) / sizeof(UniformField), sizeof(Record)), \
                #Record " and its field list differ");
TIDE_PASSES(TIDE_PASS_COVERED)
#undef TIDE_PASS_COVERED

}  // namespace

const PassInfo& PassInfoOf(PassId id) { return kPasses[static_cast<std::size_t>(id)]; }

bool BuildPassProgram(fxgl::ShaderProgram& program, PassId id) {
  const PassInfo& pass = PassInfoOf(id);
  const char* source = PassShaderSource(pass.file);
  if (source == nullptr) {
    program.Release();
    program.buildLog = std::string("no embedded shader ") + pass.file;
    return false;
  }
  return BuildPassSource(program, id, ExpandEffectIncludes(source));
}

std::string WithDefine(const std::string& source, const char* define) {
  // After the #version line, which must stay first.
  const std::size_t lineEnd = source.find('\n');
  if (lineEnd == std::string::npos) return std::string();
  std::string text = source;
  text.insert(lineEnd + 1, std::string("#define ") + define + "\n");
  return text;
}

bool BuildPassSource(fxgl::ShaderProgram& program, PassId id, const std::string& expanded) {
  const PassInfo& pass = PassInfoOf(id);
  if (expanded.find(std::string("#ifdef ") + kOwnVertexStage) == std::string::npos)
    return program.Build(expanded.c_str(), pass.file, nullptr, pass.uniforms, pass.uniformCount);
  const std::string vertex = WithDefine(expanded, kOwnVertexStage);
  return program.Build(expanded.c_str(), pass.file, vertex.c_str(), pass.uniforms, pass.uniformCount);
}

bool PassPrograms::BuildAll() {
  for (std::size_t i = 0; i < kPassCount; ++i) {
    if (!BuildPassProgram(programs[i], static_cast<PassId>(i))) {
      Release();
      return false;
    }
  }
  return true;
}

void PassPrograms::Release() {
  for (fxgl::ShaderProgram& program : programs) program.Release();
}

}  // namespace tide
