#include "effect/ShaderSources.h"

#include <cstring>
#include <string>
#include <vector>

#include "effect/Options.h"
#include "gl/ShaderProgram.h"

namespace tide {

namespace {

struct Libraries {
  std::vector<std::string> texts;
  std::vector<fxgl::ShaderLibrary> list;
};

const Libraries& EffectLibraries() {
  static const Libraries libraries = [] {
    Libraries l;
    for (std::size_t i = 0; i < kLibraryShaderFilesCount; ++i) {
      const EmbeddedText& file = kLibraryShaderFiles[i];
      l.texts.push_back(std::strcmp(file.name, "common") == 0 ? "\n" + OptionDefines() + file.text : file.text);
    }
    for (std::size_t i = 0; i < kLibraryShaderFilesCount; ++i)
      l.list.push_back(fxgl::ShaderLibrary{kLibraryShaderFiles[i].name, l.texts[i].c_str()});
    return l;
  }();
  return libraries;
}

}  // namespace

const char* PassShaderSource(const char* name) {
  for (std::size_t i = 0; i < kPassShaderFilesCount; ++i)
    if (std::strcmp(kPassShaderFiles[i].name, name) == 0) return kPassShaderFiles[i].text;
  return nullptr;
}

std::string ExpandEffectIncludes(const char* source) {
  const Libraries& libraries = EffectLibraries();
  return fxgl::ExpandIncludes(source, libraries.list.data(), libraries.list.size());
}

std::string ExpandEffectIncludes(const char* source, const fxgl::UniformField* fields, std::size_t count) {
  const std::string uniforms = UniformsGlsl(fields, count);
  std::vector<fxgl::ShaderLibrary> list = EffectLibraries().list;
  list.push_back(fxgl::ShaderLibrary{"uniforms", uniforms.c_str()});
  return fxgl::ExpandIncludes(source, list.data(), list.size());
}

// The values reach the fragment stage as flat varyings that the vertex stage copies from the
// uniforms once per vertex: a software rasteriser (llvmpipe) reloads a uniform at every use in
// every pixel, an input once per block of pixels (about a sixth of the composite's cost there).
// The values pass through unchanged. Floats share vec4s and ints ivec4s, each value whole within
// one, so a pass stays within the 15 varying vectors every GLSL 4.10 compiler gives.
std::string UniformsGlsl(const fxgl::UniformField* fields, std::size_t count) {
  struct Pack {
    bool ints;
    int size;            // components used
    std::string values;  // the uniforms it holds, in order, comma-separated
  };
  struct Place {
    std::size_t pack;
    int first;  // its first component in the pack
  };
  std::vector<Pack> packs;
  std::vector<Place> places(count);
  for (std::size_t i = 0; i < count; ++i) {
    const fxgl::UniformType type = fields[i].type;
    if (type == fxgl::UniformType::Sampler) continue;
    const bool ints = type == fxgl::UniformType::Int;
    const int size = fxgl::ComponentCount(type);
    std::size_t p = 0;
    while (p < packs.size() && (packs[p].ints != ints || packs[p].size + size > 4)) ++p;
    if (p == packs.size()) packs.push_back(Pack{ints, 0, std::string()});
    places[i] = Place{p, packs[p].size};
    packs[p].values += (packs[p].size == 0 ? "" : ", ") + std::string(fields[i].glslName);
    packs[p].size += size;
  }
  const auto packType = [](const Pack& pack) {
    if (pack.size == 1) return std::string(pack.ints ? "int" : "float");
    return std::string(pack.ints ? "ivec" : "vec") + std::to_string(pack.size);
  };
  const auto packName = [](std::size_t p) { return "vPacked" + std::to_string(p); };

  std::string samplers, vertex = "#ifdef TIDE_VERTEX_STAGE\n", fragment = "#else\n", defines;
  for (std::size_t i = 0; i < count; ++i) {
    const fxgl::UniformField& field = fields[i];
    const std::string declaration =
        std::string("uniform ") + fxgl::GlslTypeName(field.type) + " " + field.glslName + ";\n";
    if (field.type == fxgl::UniformType::Sampler) {
      samplers += declaration;
      continue;
    }
    vertex += declaration;
    const Pack& pack = packs[places[i].pack];
    std::string place = packName(places[i].pack);
    if (pack.size > 1)
      place += "." + std::string("xyzw").substr(static_cast<std::size_t>(places[i].first),
                                                static_cast<std::size_t>(fxgl::ComponentCount(field.type)));
    defines += std::string("#define ") + field.glslName + " " + place + "\n";
  }
  std::string pack = "void packUniforms()\n{\n";
  for (std::size_t p = 0; p < packs.size(); ++p) {
    vertex += "flat out " + packType(packs[p]) + " " + packName(p) + ";\n";
    fragment += "flat in " + packType(packs[p]) + " " + packName(p) + ";\n";
    pack += "  " + packName(p) + " = " + packType(packs[p]) + "(" + packs[p].values + ");\n";
  }
  return "\n" + samplers + vertex + pack + "}\n" + fragment + defines + "#endif\n";
}

}  // namespace tide
