// Records what the plugin's code asks of GL through the function table: programs and
// framebuffers made and deleted, which framebuffer each program drew into, and the last value
// each uniform received. It sees what the shaders really receive, without any hook in the code
// under test. Install after the table is loaded; Uninstall restores the real entries.
#pragma once

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gl/GlApi.h"

namespace testsupport {

struct GlRecord {
  std::vector<GLuint> programsCreated;
  std::vector<GLuint> framebuffersGenerated;
  int framebuffersDeleted = 0;
  // One entry per glUseProgram of a non-zero program: (program, framebuffer bound then).
  std::vector<std::pair<GLuint, GLuint>> uses;
  // program -> uniform name -> last value (ints as floats, unused components 0).
  std::map<GLuint, std::map<std::string, std::array<float, 3>>> uniforms;

  // The last value of a uniform of a program; NaN components when it was never set.
  std::array<float, 3> Uniform(GLuint program, const std::string& name) const;
  bool WasSet(GLuint program, const std::string& name) const;
};

class GlRecorder {
 public:
  void Install();
  void Uninstall();
  GlRecord& Record() const;
  // Forgets uses and framebuffer counts between frames; uniforms keep their last values, as
  // programs do.
  void ClearFrame();
};

}  // namespace testsupport
