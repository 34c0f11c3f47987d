// Prints a GLSL file with its include markers expanded exactly as the plugin expands them, so
// an offline compiler (glslangValidator) sees what the driver will see. With no file, prints
// the full-screen vertex stage.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "effect/ShaderSources.h"
#include "gl/ShaderProgram.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cout << fxgl::FullscreenVertexSource;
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
