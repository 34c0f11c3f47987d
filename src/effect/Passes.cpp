/*
 * Builds the pass table from TIDE_PASSES, one entry per pass in PassId order, each pointing at its
 * record's field list, and checks at compile time that each list covers its record. Building a
 * program looks up the embedded source by file name, expands its includes with the pass's uniform
 * GLSL, and, when the source carries its own vertex stage, compiles that stage from the same text
 * with TIDE_VERTEX_STAGE defined. BuildAll builds in table order and releases every program at the
 * first failure.
 */
#include "effect/Passes.h"

#include <iterator>
#include <string>

#include "effect/ShaderSources.h"

namespace tide {

namespace {

using fxgl::UniformField;

// N is deduced from the field array, so uniformCount always equals the list's length; Record is
// given explicitly and the body does not use it.
template <typename Record, std::size_t N>
constexpr PassInfo Entry(const char* file, GLenum format, int outputs, SizeRule size, const UniformField (&fields)[N]) {
  return PassInfo{file, format, outputs, size, fields, N};
}

#define TIDE_PASS_ENTRY(id, file, format, outputs, size, Record) \
  Entry<Record>(file, format, outputs, size, UniformFieldsOf<Record>::kFields),
// Entries stand in table order, which is also PassId's enumerator order, so an id's value is its
// index here.
constexpr PassInfo kPasses[] = {TIDE_PASSES(TIDE_PASS_ENTRY)};
#undef TIDE_PASS_ENTRY

// A member outside the field list (one written by hand, or padding) would never reach the GPU.
#define TIDE_PASS_COVERED(id, file, format, outputs, rule, Record)                                                     \
  static_assert(fxgl::FieldsCoverRecord(UniformFieldsOf<Record>::kFields, std::size(UniformFieldsOf<Record>::kFields), \
                                        sizeof(Record)),                                                               \
                #Record " and its field list differ");
TIDE_PASSES(TIDE_PASS_COVERED)
#undef TIDE_PASS_COVERED

}  // namespace

// id must be one of PassId's enumerators; its value indexes kPasses directly.
const PassInfo& PassInfoOf(PassId id) { return kPasses[static_cast<std::size_t>(id)]; }

bool BuildPassProgram(fxgl::ShaderProgram& program, PassId id) {
  const PassInfo& pass = PassInfoOf(id);
  const char* source = PassShaderSource(pass.file);
  // A missing source releases the program and leaves a log naming the file, so no earlier program
  // survives a failed build.
  if (source == nullptr) {
    program.Release();
    program.buildLog = std::string("no embedded shader ") + pass.file;
    return false;
  }
  return BuildPassSource(program, id, ExpandPassSource(id, source));
}

std::string ExpandPassSource(PassId id, const char* source) {
  const PassInfo& pass = PassInfoOf(id);
  return ExpandEffectIncludes(source, pass.uniforms, pass.uniformCount);
}

std::string WithDefine(const std::string& source, const char* define) {
  // After the #version line, which must stay first.
  const std::size_t lineEnd = source.find('\n');
  // Without a newline there is no line after #version to insert into. Example: for "#version
  // 410\nvoid main(){}" the newline is at index 12, so "#define X\n" goes in at 13.
  if (lineEnd == std::string::npos) return std::string();
  std::string text = source;
  text.insert(lineEnd + 1, std::string("#define ") + define + "\n");
  return text;
}

bool BuildPassSource(fxgl::ShaderProgram& program, PassId id, const std::string& expanded) {
  const PassInfo& pass = PassInfoOf(id);
  // The marker anywhere in the expanded text decides; without it no vertex source is passed.
  if (expanded.find(std::string("#ifdef ") + kOwnVertexStage) == std::string::npos)
    return program.Build(expanded.c_str(), pass.file, nullptr, pass.uniforms, pass.uniformCount);
  // Both stages come from one text: the fragment stage without the define, the vertex stage with
  // it, so the uniforms' #ifdef picks each stage's side.
  const std::string vertex = WithDefine(expanded, kOwnVertexStage);
  return program.Build(expanded.c_str(), pass.file, vertex.c_str(), pass.uniforms, pass.uniformCount);
}

bool PassPrograms::BuildAll() {
  for (std::size_t i = 0; i < kPassCount; ++i) {
    // Casting the index back works because the enumerators run from 0 to kPassCount - 1 in table
    // order.
    if (!BuildPassProgram(programs[i], static_cast<PassId>(i))) {
      // Programs built before the failing one are released too, so BuildAll leaves all or none
      // built.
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
