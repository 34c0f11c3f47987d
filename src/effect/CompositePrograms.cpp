/*
 * Maps a background and key to one slot of the program arrays and builds specialised composite
 * sources by adding defines. Builds are limited to one per frame through the shared mayBuild flag,
 * while firstFrame lifts that limit until BuildAhead has run once. A variant's wet and dry
 * programs share one slot index and differ only in their array and failure flags. Release clears
 * every program and flag, so any variant may be tried again.
 */
#include "effect/CompositePrograms.h"

#include "effect/Passes.h"
#include "effect/ShaderSources.h"

namespace tide {

namespace {

std::size_t IndexOf(const CompositeVariant& v) {
  // With four keys, background 1, key 2 fetched gives (1*4+2)*2+1 = 13; dry does not enter the
  // index, it picks the array.
  return (static_cast<std::size_t>(v.background) * kSubjectKeyCount + static_cast<std::size_t>(v.key)) * 2 +
         (v.fetch ? 1 : 0);
}

}  // namespace

bool CompositeVariantOf(const CompositeUniforms& u, bool fetch, CompositeVariant& variant) {
  // Out-of-range values are rejected here, which keeps IndexOf within kCount.
  if (u.bg < 0 || u.bg >= static_cast<int>(kBackgroundCount)) return false;
  if (u.subjectKey < 0 || u.subjectKey >= static_cast<int>(kSubjectKeyCount)) return false;
  variant.background = u.bg;
  variant.key = u.subjectKey;
  variant.fetch = fetch;
  return true;
}

std::string CompositeVariantSource(const CompositeVariant& variant) {
  const char* source = PassShaderSource(PassInfoOf(PassId::Composite).file);
  if (source == nullptr) return std::string();
  const std::string bg = "COMP_BG " + std::to_string(variant.background);
  const std::string key = "COMP_KEY " + std::to_string(variant.key);
  std::string text = WithDefine(WithDefine(ExpandPassSource(PassId::Composite, source), bg.c_str()), key.c_str());
  if (variant.fetch) text = WithDefine(text, "COMP_FETCH");
  return variant.dry ? WithDefine(text, "COMP_DRY") : text;
}

bool BuildCompositeVariant(fxgl::ShaderProgram& program, const CompositeVariant& variant) {
  const PassInfo& pass = PassInfoOf(PassId::Composite);
  const std::string source = CompositeVariantSource(variant);
  // An empty source is turned into a failed build with a log, the same as a compile error.
  if (source.empty()) {
    program.Release();
    program.buildLog = std::string("no embedded shader ") + pass.file;
    return false;
  }
  return BuildPassSource(program, PassId::Composite, source);
}

namespace {

// The variant's program, built now unless it failed before or neither `mayBuild` nor `anyway`
// (and then `mayBuild` turns false); null when there is none.
fxgl::ShaderProgram* Built(fxgl::ShaderProgram& program, bool& failed, const CompositeVariant& variant, bool& mayBuild,
                           bool anyway = false) {
  // A built program is returned whatever the limits are. Each new attempt uses up the frame's one
  // build, whether it succeeds or not.
  if (program.program != 0) return &program;
  if (failed || !(mayBuild || anyway)) return nullptr;
  mayBuild = false;
  if (BuildCompositeVariant(program, variant)) return &program;
  failed = true;
  return nullptr;
}

}  // namespace

bool CompositePrograms::Prepare(int background, int key, bool fetch) {
  CompositeUniforms u;
  u.bg = background;
  u.subjectKey = key;
  CompositeVariant variant;
  if (!CompositeVariantOf(u, fetch, variant)) return false;
  const std::size_t index = IndexOf(variant);
  // The local flag together with anyway=true lets Prepare build both programs without touching the
  // member mayBuild.
  bool mayBuildNow = true;
  const bool wet = Built(programs[index], failed[index], variant, mayBuildNow, true) != nullptr;
  variant.dry = true;
  const bool dry = Built(dryPrograms[index], dryFailed[index], variant, mayBuildNow, true) != nullptr;
  return wet && dry;
}

const fxgl::ShaderProgram& CompositePrograms::For(const CompositeUniforms& u, bool fetch,
                                                  const fxgl::ShaderProgram& generic) {
  CompositeVariant variant;
  if (!CompositeVariantOf(u, fetch, variant)) return generic;
  const std::size_t index = IndexOf(variant);
  // Passing firstFrame as anyway lets the frames before the first BuildAhead build every variant
  // they need.
  const fxgl::ShaderProgram* program = Built(programs[index], failed[index], variant, mayBuild, firstFrame);
  return program != nullptr ? *program : generic;
}

const fxgl::ShaderProgram* CompositePrograms::DryFor(const CompositeUniforms& u, bool fetch) {
  CompositeVariant variant;
  if (!CompositeVariantOf(u, fetch, variant)) return nullptr;
  variant.dry = true;
  const std::size_t index = IndexOf(variant);
  return Built(dryPrograms[index], dryFailed[index], variant, mayBuild, firstFrame);
}

const fxgl::ShaderProgram* CompositePrograms::BuildAhead(bool fetch) {
  const fxgl::ShaderProgram* built = nullptr;
  CompositeVariant variant;
  variant.fetch = fetch;
  // The loops stop once mayBuild is false, whether a draw built a program this frame or this loop
  // did. At most one build happens here, and its program is returned, or null when that build
  // failed.
  for (int background = 0; background < static_cast<int>(kBackgroundCount) && mayBuild; ++background) {
    variant.background = background;
    for (int key = 0; key < static_cast<int>(kSubjectKeyCount) && mayBuild; ++key) {
      variant.key = key;
      const std::size_t index = IndexOf(variant);
      for (const bool dry : {false, true}) {
        variant.dry = dry;
        fxgl::ShaderProgram& program = dry ? dryPrograms[index] : programs[index];
        if (program.program != 0 || !mayBuild) continue;
        built = Built(program, dry ? dryFailed[index] : failed[index], variant, mayBuild);
      }
    }
  }
  // This opens the next frame to one build and ends the first-frame exemption.
  mayBuild = true;
  firstFrame = false;
  return built;
}

void CompositePrograms::Release() {
  for (fxgl::ShaderProgram& program : programs) program.Release();
  for (fxgl::ShaderProgram& program : dryPrograms) program.Release();
  // Cleared failure flags let builds that failed be tried again.
  for (bool& f : failed) f = false;
  for (bool& f : dryFailed) f = false;
  mayBuild = true;
  firstFrame = true;
}

}  // namespace tide
