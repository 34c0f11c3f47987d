// ShaderProgram: a linked GLSL program drawn over the full-screen triangle, with a per-name
// cache of uniform locations (missing names included, so a steady frame never asks GL) and the
// info log of the last failed build.
#pragma once

#include <string>
#include <unordered_map>

#include "gl/GlApi.h"

namespace fxgl {

// Replaces the first "//#include common" and then the first "//#include snoise" by their
// library texts. Plain text search, not recursive; a second marker stays a comment.
std::string ExpandIncludes(const char* source);

// The default vertex stage: one triangle from gl_VertexID that covers the viewport, vUV 0..1.
extern const char* const FullscreenVertexSource;

// Compiles one stage; on failure appends the info log to `log`, deletes the shader, returns 0.
GLuint CompileShader(GLenum type, const char* source, std::string& log);

struct ShaderProgram {
  GLuint program = 0;
  std::unordered_map<std::string, GLint> uniformCache;
  std::string buildLog;

  // Deletes any previous program first; a failed build leaves no program. `name` is used only
  // in messages (may be null); a null `vertexSource` means FullscreenVertexSource.
  bool Build(const char* fragmentSource, const char* name, const char* vertexSource = nullptr);
  void Use() const;
  GLint UniformLocation(const char* name);
  void Release();
};

}  // namespace fxgl
