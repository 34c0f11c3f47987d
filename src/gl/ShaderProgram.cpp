/*
 * Compiles and links the GLSL programs the effects draw with, and sets their uniforms from a plain
 * record. ExpandIncludes splices library text into a source before Build is called. Build checks
 * that the layout fits the fixed arrays, compiles both stages with CompileShader, links them, and
 * then resolves one location per field. ApplyUniforms sends a record's fields to the current
 * program and keeps a copy in `applied`, so unchanged fields cost no GL call. Release, which Build
 * also calls, clears that copy, so the first apply after a build sends every field.
 */
#include "gl/ShaderProgram.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "gl/GlFunctions.h"
#include "gl/Messages.h"

namespace fxgl {

namespace {

// The marker is this prefix followed directly by a library name, so the match is exact text with
// exactly one space after "include".
constexpr char kMarkerPrefix[] = "//#include ";

// Both info logs are read into a zeroed stack buffer of this size; a longer log is cut, and the
// last byte stays a terminating zero.
constexpr size_t kInfoLogBytes = 4096;

}  // namespace

// Vertex IDs 0, 1 and 2 give p = (0,0), (2,0) and (0,2), which are clip positions (-1,-1), (3,-1)
// and (-1,3). This one triangle covers the whole viewport, and vUV runs from 0 to 1 across the
// visible part.
const char* const FullscreenVertexSource =
    "#version 410 core\n"
    "out vec2 vUV;\n"
    "void main()\n"
    "{\n"
    "  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
    "  vUV = p;\n"
    "  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
    "}\n";

std::string ExpandIncludes(const char* source, const ShaderLibrary* libraries, std::size_t libraryCount) {
  std::string text(source);
  for (std::size_t i = 0; i < libraryCount; ++i) {
    const std::string marker = std::string(kMarkerPrefix) + libraries[i].name;
    const size_t at = text.find(marker);
    if (at != std::string::npos) text.replace(at, marker.size(), libraries[i].text);
  }
  return text;
}

GLuint CompileShader(GLenum type, const char* source, std::string& log) {
  const GLuint shader = gl.glCreateShader(type);
  gl.glShaderSource(shader, 1, &source, nullptr);
  gl.glCompileShader(shader);
  GLint ok = 0;
  gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != 0) return shader;
  char info[kInfoLogBytes] = {};
  gl.glGetShaderInfoLog(shader, kInfoLogBytes - 1, nullptr, info);
  log += info;
  gl.glDeleteShader(shader);
  return 0;
}

bool ShaderProgram::Build(const char* fragmentSource, const char* name, const char* vertexSource,
                          const UniformField* uniformFields, std::size_t uniformCount) {
  // Releasing first means every failure below returns with no program and no cached record.
  Release();
  buildLog.clear();
  const char* shownName = name != nullptr ? name : "?";
  std::size_t recordEnd = 0;
  // The loop reads at most kMaxUniforms entries; the count itself is rejected below. For example,
  // an 8-byte field at offset 252 ends at 260 and is refused, because ApplyUniforms copies each
  // field into the 256-byte `applied` at its own offset.
  for (std::size_t i = 0; i < uniformCount && i < kMaxUniforms; ++i)
    recordEnd = std::max(recordEnd, uniformFields[i].offset + uniformFields[i].size);
  if (uniformCount > kMaxUniforms || recordEnd > kMaxRecordBytes) {
    buildLog = "too many uniforms";
    Report("shader %s failed: %s", shownName, buildLog.c_str());
    return false;
  }

  const GLuint vs =
      CompileShader(GL_VERTEX_SHADER, vertexSource != nullptr ? vertexSource : FullscreenVertexSource, buildLog);
  if (vs == 0) {
    Report("shader %s failed:\n%s", shownName, buildLog.c_str());
    return false;
  }
  const GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragmentSource, buildLog);
  if (fs == 0) {
    gl.glDeleteShader(vs);
    Report("shader %s failed:\n%s", shownName, buildLog.c_str());
    return false;
  }

  program = gl.glCreateProgram();
  gl.glAttachShader(program, vs);
  gl.glAttachShader(program, fs);
  // A fragment data location takes effect only when the program is linked, so this call must come
  // before glLinkProgram.
  gl.glBindFragDataLocation(program, 0, "fragColor");
  gl.glLinkProgram(program);
  // Once linked, the program no longer needs its shader objects, so they are freed on both the
  // success and failure paths.
  gl.glDetachShader(program, vs);
  gl.glDetachShader(program, fs);
  gl.glDeleteShader(vs);
  gl.glDeleteShader(fs);

  GLint linked = 0;
  gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != 0) {
    fields = uniformFields;
    fieldCount = uniformCount;
    for (std::size_t i = 0; i < fieldCount; ++i) locations[i] = gl.glGetUniformLocation(program, fields[i].glslName);
    return true;
  }
  char info[kInfoLogBytes] = {};
  gl.glGetProgramInfoLog(program, kInfoLogBytes - 1, nullptr, info);
  buildLog += info;
  Report("link %s failed:\n%s", shownName, buildLog.c_str());
  gl.glDeleteProgram(program);
  program = 0;
  return false;
}

void ShaderProgram::Use() const { gl.glUseProgram(program); }

void ShaderProgram::ApplyUniforms(const void* record) const {
  const auto* base = static_cast<const unsigned char*>(record);
  for (std::size_t i = 0; i < fieldCount; ++i) {
    const GLint at = locations[i];
    if (at < 0) continue;
    const std::size_t offset = fields[i].offset, size = fields[i].size;
    // Fields are compared byte for byte with what was last sent, so a field is resent only when
    // its own bytes changed.
    if (hasApplied && std::memcmp(applied + offset, base + offset, size) == 0) continue;
    std::memcpy(applied + offset, base + offset, size);
    const void* value = base + offset;
    switch (fields[i].type) {
      case UniformType::Int:
      case UniformType::Sampler: {
        int v = 0;  // an int, a texture unit or an enum of an int's size
        std::memcpy(&v, value, sizeof(v));
        gl.glUniform1i(at, v);
        break;
      }
      case UniformType::Float: gl.glUniform1f(at, *static_cast<const float*>(value)); break;
      case UniformType::Float2: {
        const auto* v = static_cast<const Float2*>(value);
        gl.glUniform2f(at, v->x, v->y);
        break;
      }
      case UniformType::Float3: {
        const auto* v = static_cast<const Float3*>(value);
        gl.glUniform3f(at, v->x, v->y, v->z);
        break;
      }
    }
  }
  // This is set only after the first full pass, so that pass sends every field regardless of the
  // contents of `applied`.
  hasApplied = true;
}

GLint ShaderProgram::UniformLocation(const char* name) const {
  return program == 0 ? -1 : gl.glGetUniformLocation(program, name);
}

void ShaderProgram::Release() {
  if (program != 0) gl.glDeleteProgram(program);
  program = 0;
  fields = nullptr;
  fieldCount = 0;
  hasApplied = false;
}

}  // namespace fxgl
