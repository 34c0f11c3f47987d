// Prints a GLSL file with its include markers expanded exactly as the plugin expands them, so
// an offline compiler (glslangValidator) sees what the driver will see. With no file, prints
// the full-screen vertex stage; with --composite BG KEY, the composite's specialised
// program for those values; with --composite-counts, how many backgrounds and keys there are.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

#include "effect/CompositePrograms.h"
#include "effect/ShaderSources.h"
#include "gl/ShaderProgram.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cout << fxgl::FullscreenVertexSource;
    return 0;
  }
  if (std::string(argv[1]) == "--composite-counts") {
    std::cout << tide::kBackgroundCount << " " << tide::kSubjectKeyCount << "\n";
    return 0;
  }
  if (std::string(argv[1]) == "--composite") {
    if (argc != 4) {
      std::cerr << "--composite BG KEY\n";
      return 1;
    }
    tide::CompositeVariant variant;
    variant.background = std::atoi(argv[2]);
    variant.key = std::atoi(argv[3]);
    const std::string source = tide::CompositeVariantSource(variant);
    if (source.empty()) return 1;
    std::cout << source;
    return 0;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::cout << tide::ExpandEffectIncludes(text.str().c_str());
  return 0;
}
