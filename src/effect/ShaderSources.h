// The effect's GLSL, embedded from src/effect/shaders at build time: the pass sources by file
// name, and the include libraries of shaders/lib they may reach with "//#include <name>"; and
// the one library made from a pass's uniform record, "//#include uniforms".
#pragma once

#include <cstddef>
#include <string>

#include "effect/EmbeddedText.h"
#include "gl/UniformLayout.h"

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

// The same, with "//#include uniforms" replaced by UniformsGlsl of the pass's fields.
std::string ExpandEffectIncludes(const char* source, const fxgl::UniformField* fields, std::size_t count);

// The GLSL of a pass's uniforms, for a source that carries its own vertex stage
// (TIDE_VERTEX_STAGE defined there): both stages declare the samplers; the vertex stage declares
// the other uniforms and packUniforms(), which its main calls, copies them into flat varyings;
// the fragment stage reads each under its uniform's name, #defined to its place in them.
std::string UniformsGlsl(const fxgl::UniformField* fields, std::size_t count);

}  // namespace tide
