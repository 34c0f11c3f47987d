// The passes of the frame pipeline, one table entry each: the GLSL file (shaders/<file>.glsl),
// the format and size rule of the target it draws into, and its uniform record. Programs are
// built and released from the table; each record's fields carry their GLSL names (PassUniforms.h),
// which the pass's source declares through "//#include uniforms" and the program resolves to
// locations when it is built, so a frame sets uniforms by field.
//
// Whoever draws a pass builds its program with BuildPassProgram and sets its uniforms with
// ApplyPassUniforms from the pass's record; there is no other way in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "effect/PassUniforms.h"
#include "gl/GlApi.h"
#include "gl/ShaderProgram.h"

namespace tide {

// ---- the table ---------------------------------------------------------------------------------

enum class SizeRule {
  Simulation,  // SimulationSize of the output, by "Quality"
  Field,       // FieldSize of the output, by "Quality"
  Warp,        // WarpSize of the field
  Noise,       // NoiseSize of the field
  FieldTiles,  // TileGrid of the field
  Tiles,       // TileGrid of the output
  Output,      // the host's framebuffer
};

// id, GLSL file, target format (0: the host's framebuffer), its number of colour outputs, size
// rule, uniform record. In the order a frame draws them; a frame draws either the noise and the
// field from the noise (fields of 1000 lines and more, and "Low") or the field.
#define TIDE_PASSES(X)                                                                  \
  X(Matte, "tide_matte", GL_R8, 1, SizeRule::Simulation, MatteUniforms)                 \
  X(Wake, "tide_wake", GL_R16F, 1, SizeRule::Simulation, WakeUniforms)                  \
  X(Warp, "tide_warp", GL_RGBA16F, 2, SizeRule::Warp, WarpUniforms)                     \
  X(Noise, "tide_noise", GL_RGBA16F, 2, SizeRule::Noise, NoiseUniforms)                 \
  X(FieldMask, "tide_field_mask", GL_R8, 1, SizeRule::FieldTiles, FieldMaskUniforms)    \
  X(Field, "tide_field", GL_RGBA16F, 1, SizeRule::Field, FieldUniforms)                 \
  X(NoiseField, "tide_field_noise", GL_RGBA16F, 1, SizeRule::Field, NoiseFieldUniforms) \
  X(Mask, "tide_mask", GL_R8, 1, SizeRule::Tiles, MaskUniforms)                         \
  X(Composite, "tide_comp", 0, 1, SizeRule::Output, CompositeUniforms)

#define TIDE_PASS_ENUMERATOR(id, file, format, outputs, size, Record) id,
enum class PassId : int32_t { TIDE_PASSES(TIDE_PASS_ENUMERATOR) };
#undef TIDE_PASS_ENUMERATOR

#define TIDE_PASS_COUNT(id, file, format, outputs, size, Record) +1
constexpr std::size_t kPassCount = 0 TIDE_PASSES(TIDE_PASS_COUNT);
#undef TIDE_PASS_COUNT

struct PassInfo {
  const char* file;
  GLenum targetFormat;
  int outputs;
  SizeRule size;
  const fxgl::UniformField* uniforms;
  std::size_t uniformCount;
};

const PassInfo& PassInfoOf(PassId id);

// The pass a uniform record belongs to.
template <typename Record>
struct PassOf;
#define TIDE_PASS_OF(id, file, format, outputs, size, Record) \
  template <>                                                 \
  struct PassOf<Record> {                                     \
    static constexpr PassId kId = PassId::id;                 \
  };
TIDE_PASSES(TIDE_PASS_OF)
#undef TIDE_PASS_OF

// One program per pass, indexed by PassId.
struct PassPrograms {
  fxgl::ShaderProgram programs[kPassCount];

  fxgl::ShaderProgram& operator[](PassId id) { return programs[static_cast<std::size_t>(id)]; }
  const fxgl::ShaderProgram& operator[](PassId id) const { return programs[static_cast<std::size_t>(id)]; }
  // Builds every pass in table order; false (with every program released) at the first failure.
  bool BuildAll();
  void Release();
};

// Builds the pass's program from its embedded source, includes expanded, with its uniform layout.
bool BuildPassProgram(fxgl::ShaderProgram& program, PassId id);

// `source`, the pass's file, with its includes expanded: the libraries, and "//#include uniforms"
// with the GLSL of the pass's uniform record (ShaderSources.h).
std::string ExpandPassSource(PassId id, const char* source);

// A pass file with "#ifdef TIDE_VERTEX_STAGE" carries its own vertex stage: the same text with
// that name defined, which must make the full-screen triangle (every pass is drawn with three
// vertices) and call packUniforms(). The others get the default full-screen vertex stage.
constexpr const char kOwnVertexStage[] = "TIDE_VERTEX_STAGE";

// Builds the pass's program from a source with its includes expanded (the pass's file, perhaps
// with definitions added).
bool BuildPassSource(fxgl::ShaderProgram& program, PassId id, const std::string& expanded);

// `source` with "#define <define>" after its #version line; empty when it has none.
std::string WithDefine(const std::string& source, const char* define);

// Makes the program current and sets the record's uniforms (those that changed since the
// program last got them); false (and nothing set) when the program was not built for the
// record's pass.
template <typename Record>
bool ApplyPassUniforms(const fxgl::ShaderProgram& program, const Record& record) {
  if (program.fields != PassInfoOf(PassOf<Record>::kId).uniforms) return false;
  program.Use();
  program.ApplyUniforms(&record);
  return true;
}

// The same on the record's own pass program.
template <typename Record>
bool ApplyPassUniforms(const PassPrograms& passes, const Record& record) {
  return ApplyPassUniforms(passes[PassOf<Record>::kId], record);
}

}  // namespace tide
