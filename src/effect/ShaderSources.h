// The effect's GLSL, embedded from src/effect/shaders at build time: the pass sources by file
// name, and the include libraries of shaders/lib they may reach with "//#include <name>".
#pragma once

#include <cstddef>
#include <string>

#include "effect/EmbeddedText.h"

namespace tide {

extern const EmbeddedText kPassShaderFiles[];
extern const std::size_t kPassShaderFilesCount;
extern const EmbeddedText kLibraryShaderFiles[];
extern const std::size_t kLibraryShaderFilesCount;

// The embedded pass source of that name, or null.
const char* PassShaderSource(const char* name);

// `source` with the effect's include libraries expanded. The option lists' #defines stand at
// the head of "common", which every pass includes first, so a pass compares against names.
std::string ExpandEffectIncludes(const char* source);

}  // namespace tide
