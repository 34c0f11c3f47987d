#include "effect/CompositePrograms.h"

#include "effect/Passes.h"
#include "effect/ShaderSources.h"

namespace tide {

namespace {

std::size_t IndexOf(const CompositeVariant& v) {
  return static_cast<std::size_t>(v.background) * kSubjectKeyCount + static_cast<std::size_t>(v.key);
}

}  // namespace

bool CompositeVariantOf(const CompositeUniforms& u, CompositeVariant& variant) {
  if (u.bg < 0 || u.bg >= static_cast<int>(kBackgroundCount)) return false;
  if (u.matte < 0 || u.matte >= static_cast<int>(kSubjectKeyCount)) return false;
  variant.background = u.bg;
  variant.key = u.matte;
  return true;
}

std::string CompositeVariantSource(const CompositeVariant& variant) {
  const char* source = PassShaderSource(PassInfoOf(PassId::Composite).file);
  if (source == nullptr) return std::string();
  const std::string bg = "COMP_BG " + std::to_string(variant.background);
  const std::string key = "COMP_KEY " + std::to_string(variant.key);
  return WithDefine(WithDefine(ExpandEffectIncludes(source), bg.c_str()), key.c_str());
}

bool BuildCompositeVariant(fxgl::ShaderProgram& program, const CompositeVariant& variant) {
  const PassInfo& pass = PassInfoOf(PassId::Composite);
  const std::string source = CompositeVariantSource(variant);
  if (source.empty()) {
    program.Release();
    program.buildLog = std::string("no embedded shader ") + pass.file;
    return false;
  }
  return BuildPassSource(program, PassId::Composite, source);
}

bool CompositePrograms::Prepare(int background, int key) {
  CompositeUniforms u;
  u.bg = background;
  u.matte = key;
  CompositeVariant variant;
  if (!CompositeVariantOf(u, variant)) return false;
  const std::size_t index = IndexOf(variant);
  if (programs[index].program != 0) return true;
  if (BuildCompositeVariant(programs[index], variant)) return true;
  failed[index] = true;
  return false;
}

const fxgl::ShaderProgram& CompositePrograms::For(const CompositeUniforms& u, const fxgl::ShaderProgram& generic) {
  CompositeVariant variant;
  if (!CompositeVariantOf(u, variant)) return generic;
  const std::size_t index = IndexOf(variant);
  fxgl::ShaderProgram& program = programs[index];
  if (program.program != 0) return program;
  if (failed[index]) return generic;
  if (BuildCompositeVariant(program, variant)) return program;
  failed[index] = true;
  return generic;
}

void CompositePrograms::Release() {
  for (fxgl::ShaderProgram& program : programs) program.Release();
  for (bool& f : failed) f = false;
}

}  // namespace tide
