#include "gl/ShaderProgram.h"

#include <cstdio>
#include <cstring>

#include "gl/GlFunctions.h"
#include "gl/Messages.h"
#include "gl/ShaderLibraries.h"

namespace fxgl {

namespace {

constexpr char kCommonMarker[] = "//#include common";
constexpr char kSnoiseMarker[] = "//#include snoise";
constexpr size_t kMarkerLength = sizeof(kCommonMarker) - 1;
static_assert(sizeof(kSnoiseMarker) - 1 == kMarkerLength, "markers have one length");

constexpr size_t kInfoLogBytes = 4096;

void ExpandFirst(std::string& text, const char* marker, const char* library) {
  const size_t at = text.find(marker);
  if (at != std::string::npos) text.replace(at, kMarkerLength, library);
}

}  // namespace

const char* const FullscreenVertexSource =
    "#version 410 core\n"
    "out vec2 vUV;\n"
    "void main()\n"
    "{\n"
    "  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
    "  vUV = p;\n"
    "  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
    "}\n";

std::string ExpandIncludes(const char* source) {
  std::string text(source);
  ExpandFirst(text, kCommonMarker, kCommonLibrarySource);
  ExpandFirst(text, kSnoiseMarker, kSnoiseLibrarySource);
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

bool ShaderProgram::Build(const char* fragmentSource, const char* name, const char* vertexSource) {
  Release();
  buildLog.clear();
  const char* shownName = name != nullptr ? name : "?";
  const std::string vertex = ExpandIncludes(vertexSource != nullptr ? vertexSource : FullscreenVertexSource);
  const std::string fragment = ExpandIncludes(fragmentSource);

  const GLuint vs = CompileShader(GL_VERTEX_SHADER, vertex.c_str(), buildLog);
  if (vs == 0) {
    Report("shader %s failed:\n%s", shownName, buildLog.c_str());
    return false;
  }
  const GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragment.c_str(), buildLog);
  if (fs == 0) {
    gl.glDeleteShader(vs);
    Report("shader %s failed:\n%s", shownName, buildLog.c_str());
    return false;
  }

  program = gl.glCreateProgram();
  gl.glAttachShader(program, vs);
  gl.glAttachShader(program, fs);
  gl.glBindFragDataLocation(program, 0, "fragColor");
  gl.glLinkProgram(program);
  gl.glDetachShader(program, vs);
  gl.glDetachShader(program, fs);
  gl.glDeleteShader(vs);
  gl.glDeleteShader(fs);

  GLint linked = 0;
  gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != 0) return true;
  char info[kInfoLogBytes] = {};
  gl.glGetProgramInfoLog(program, kInfoLogBytes - 1, nullptr, info);
  buildLog += info;
  Report("link %s failed:\n%s", shownName, buildLog.c_str());
  gl.glDeleteProgram(program);
  program = 0;
  return false;
}

void ShaderProgram::Use() const { gl.glUseProgram(program); }

GLint ShaderProgram::UniformLocation(const char* name) {
  const auto found = uniformCache.find(name);
  if (found != uniformCache.end()) return found->second;
  const GLint location = program == 0 ? -1 : gl.glGetUniformLocation(program, name);
  uniformCache.emplace(name, location);
  return location;
}

void ShaderProgram::Release() {
  if (program != 0) gl.glDeleteProgram(program);
  program = 0;
  uniformCache.clear();
}

}  // namespace fxgl
