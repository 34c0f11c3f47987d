/*
 * Wraps ten entries of the shared fxgl::gl function table with recording shims that update
 * file-level state and then call the saved real entry. Install resets the record, snapshots the
 * table into gReal and swaps in the shims; Uninstall copies the snapshot back. Uniform names come
 * from (program, location) pairs seen by glGetUniformLocation. A value is therefore recorded only
 * when its location was queried through the table after Install, and only when it is set while its
 * program is current through glUseProgram.
 */
#include "support/gl/GlRecorder.h"

#include <cmath>
#include <limits>

#include "gl/GlFunctions.h"

namespace testsupport {

namespace {

using fxgl::gl;

GlRecord gRecord;
fxgl::GlFunctions gReal;
GLuint gCurrentProgram = 0;
GLuint gCurrentFramebuffer = 0;
std::map<std::pair<GLuint, GLint>, std::string> gLocationNames;

// Values for locations never looked up, or looked up on a different program than the current one,
// are dropped without a record.
void Store(GLint location, float x, float y, float z) {
  const auto found = gLocationNames.find({gCurrentProgram, location});
  if (found != gLocationNames.end()) gRecord.uniforms[gCurrentProgram][found->second] = {x, y, z};
}

GLuint CreateProgram() {
  const GLuint p = gReal.glCreateProgram();
  gRecord.programsCreated.push_back(p);
  return p;
}
void UseProgram(GLuint p) {
  gCurrentProgram = p;
  // Each use is paired with the draw framebuffer bound at that moment, so a glBindFramebuffer
  // issued after glUseProgram is not attributed to that use.
  if (p != 0) gRecord.uses.emplace_back(p, gCurrentFramebuffer);
  gReal.glUseProgram(p);
}
GLint GetUniformLocation(GLuint p, const GLchar* name) {
  const GLint at = gReal.glGetUniformLocation(p, name);
  if (at >= 0) gLocationNames[{p, at}] = name;
  return at;
}
void GenFramebuffers(GLsizei n, GLuint* names) {
  gReal.glGenFramebuffers(n, names);
  for (GLsizei i = 0; i < n; ++i) gRecord.framebuffersGenerated.push_back(names[i]);
}
void DeleteFramebuffers(GLsizei n, const GLuint* names) {
  // Counts the n names passed, including zero or repeated names.
  gRecord.framebuffersDeleted += n;
  gReal.glDeleteFramebuffers(n, names);
}
void BindFramebuffer(GLenum target, GLuint name) {
  // Binding GL_READ_FRAMEBUFFER alone leaves the tracked draw target unchanged.
  if (target == GL_FRAMEBUFFER || target == GL_DRAW_FRAMEBUFFER) gCurrentFramebuffer = name;
  gReal.glBindFramebuffer(target, name);
}
void Uniform1i(GLint at, GLint v) {
  Store(at, static_cast<float>(v), 0.0f, 0.0f);
  gReal.glUniform1i(at, v);
}
void Uniform1f(GLint at, GLfloat v) {
  Store(at, v, 0.0f, 0.0f);
  gReal.glUniform1f(at, v);
}
void Uniform2f(GLint at, GLfloat x, GLfloat y) {
  Store(at, x, y, 0.0f);
  gReal.glUniform2f(at, x, y);
}
void Uniform3f(GLint at, GLfloat x, GLfloat y, GLfloat z) {
  Store(at, x, y, z);
  gReal.glUniform3f(at, x, y, z);
}

}  // namespace

std::array<float, 3> GlRecord::Uniform(GLuint program, const std::string& name) const {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const auto p = uniforms.find(program);
  if (p == uniforms.end()) return {nan, nan, nan};
  const auto u = p->second.find(name);
  return u == p->second.end() ? std::array<float, 3>{nan, nan, nan} : u->second;
}

bool GlRecord::WasSet(GLuint program, const std::string& name) const {
  const auto p = uniforms.find(program);
  return p != uniforms.end() && p->second.count(name) != 0;
}

void GlRecorder::Install() {
  gRecord = GlRecord{};
  gLocationNames.clear();
  gCurrentProgram = 0;
  gCurrentFramebuffer = 0;
  // The snapshot has to be taken before the swaps below; otherwise the shims would call
  // themselves.
  gReal = gl;
  gl.glCreateProgram = &CreateProgram;
  gl.glUseProgram = &UseProgram;
  gl.glGetUniformLocation = &GetUniformLocation;
  gl.glGenFramebuffers = &GenFramebuffers;
  gl.glDeleteFramebuffers = &DeleteFramebuffers;
  gl.glBindFramebuffer = &BindFramebuffer;
  gl.glUniform1i = &Uniform1i;
  gl.glUniform1f = &Uniform1f;
  gl.glUniform2f = &Uniform2f;
  gl.glUniform3f = &Uniform3f;
}

void GlRecorder::Uninstall() { gl = gReal; }

GlRecord& GlRecorder::Record() const { return gRecord; }

void GlRecorder::ClearFrame() {
  gRecord.uses.clear();
  gRecord.framebuffersGenerated.clear();
  gRecord.framebuffersDeleted = 0;
}

}  // namespace testsupport
