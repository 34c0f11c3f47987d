// Prints a GLSL file with its include markers expanded exactly as the plugin expands them (a
// pass's file, known by its name, with its pass's uniforms), so an offline compiler
// (glslangValidator) sees what the driver will see. With no file, prints
// the full-screen vertex stage. With --composite BG KEY [--dry] [--fetch] instead of a file, the
// composite's specialised program for those values; with --composite-counts, how many backgrounds and keys
// there are. A last argument --vertex prints the vertex stage a file carries (TIDE_VERTEX_STAGE
// defined).
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "effect/CompositePrograms.h"
#include "effect/Passes.h"
#include "effect/ShaderSources.h"
#include "gl/ShaderProgram.h"

int main(int argc, char** argv) {
  const bool vertex = argc > 2 && std::string(argv[argc - 1]) == "--vertex";
  if (vertex) --argc;
  const auto print = [vertex](const std::string& source) {
    if (source.empty()) return 1;
    std::cout << (vertex ? tide::WithDefine(source, tide::kOwnVertexStage) : source);
    return 0;
  };
  if (argc < 2) {
    std::cout << fxgl::FullscreenVertexSource;
    return 0;
  }
  if (std::string(argv[1]) == "--composite-counts") {
    std::cout << tide::kBackgroundCount << " " << tide::kSubjectKeyCount << "\n";
    return 0;
  }
  if (std::string(argv[1]) == "--composite") {
    tide::CompositeVariant variant;
    bool known = argc >= 4;
    for (int i = 4; i < argc; ++i) {
      const std::string flag = argv[i];
      if (flag == "--dry")
        variant.dry = true;
      else if (flag == "--fetch")
        variant.fetch = true;
      else
        known = false;
    }
    if (!known) {
      std::cerr << "--composite BG KEY [--dry] [--fetch]\n";
      return 1;
    }
    variant.background = std::atoi(argv[2]);
    variant.key = std::atoi(argv[3]);
    return print(tide::CompositeVariantSource(variant));
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  // A pass's file gets its pass's uniforms; a library alone, only the other libraries.
  std::string name = argv[1];
  name = name.substr(name.find_last_of("/\\") + 1);
  name = name.substr(0, name.rfind(".glsl"));
  for (std::size_t i = 0; i < tide::kPassCount; ++i) {
    const auto id = static_cast<tide::PassId>(i);
    if (name == tide::PassInfoOf(id).file) return print(tide::ExpandPassSource(id, text.str().c_str()));
  }
  return print(tide::ExpandEffectIncludes(text.str().c_str()));
}
