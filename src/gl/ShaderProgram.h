// ShaderProgram: a linked GLSL program drawn over the full-screen triangle, the info log of the
// last failed build, and the locations of one uniform layout resolved once after the build, so
// a frame sets its uniforms without a name lookup.
#pragma once

#include <cstddef>
#include <string>

#include "gl/GlApi.h"
#include "gl/UniformLayout.h"

namespace fxgl {

// An include library: "//#include <name>" in a source is replaced by `text`.
struct ShaderLibrary {
  const char* name;
  const char* text;
};

// Replaces, library by library in the given order, the first "//#include <name>" by its text.
// Plain text search, not recursive beyond that order; a second marker stays a comment.
std::string ExpandIncludes(const char* source, const ShaderLibrary* libraries, std::size_t libraryCount);

// The default vertex stage: one triangle from gl_VertexID that covers the viewport, vUV 0..1.
extern const char* const FullscreenVertexSource;

// Compiles one stage; on failure appends the info log to `log`, deletes the shader, returns 0.
GLuint CompileShader(GLenum type, const char* source, std::string& log);

struct ShaderProgram {
  static constexpr std::size_t kMaxUniforms = 32;
  static constexpr std::size_t kMaxRecordBytes = 256;

  GLuint program = 0;
  std::string buildLog;
  const UniformField* fields = nullptr;
  std::size_t fieldCount = 0;
  GLint locations[kMaxUniforms] = {};
  // The record last set on the program: uniforms are the program's own state, so a field that
  // has not changed since is not sent again.
  mutable unsigned char applied[kMaxRecordBytes] = {};
  mutable bool hasApplied = false;

  // Deletes any previous program first; a failed build leaves no program. The sources are used
  // as given (expand includes first). `name` is used only in messages (may be null); a null
  // `vertexSource` means FullscreenVertexSource. The program's uniform layout is `fields`
  // (at most kMaxUniforms, within kMaxRecordBytes); a field the compiler dropped gets location
  // -1 and is skipped.
  bool Build(const char* fragmentSource, const char* name, const char* vertexSource = nullptr,
             const UniformField* uniformFields = nullptr, std::size_t uniformCount = 0);
  void Use() const;
  // Sets the fields of the layout from `record` (whose type the layout describes) on this
  // program, which must be current: all of them the first time, then those that changed.
  void ApplyUniforms(const void* record) const;
  GLint UniformLocation(const char* name) const;  // asks GL each time; -1 without a program
  void Release();
};

}  // namespace fxgl
