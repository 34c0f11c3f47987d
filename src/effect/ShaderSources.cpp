#include "effect/ShaderSources.h"

#include <cstring>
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

}  // namespace tide
