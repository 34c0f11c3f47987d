#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gl/GlFunctions.h"
#include "gl/ShaderLibraries.h"
#include "gl/ShaderProgram.h"
#include "support/gl/GlTest.h"

namespace {

using testsupport::GlTest;

TEST(ExpandIncludes, MarkersExpandOnceEachAtTheirOwnPlace) {
  const std::string common = fxgl::kCommonLibrarySource;
  const std::string snoise = fxgl::kSnoiseLibrarySource;
  ASSERT_GT(common.size(), 2u);
  ASSERT_GT(snoise.size(), 2u);

  const char* plain = "#version 410 core\nvoid main() {}\n";
  EXPECT_EQ(fxgl::ExpandIncludes(plain), plain);

  const std::string twice = fxgl::ExpandIncludes("A\n//#include common\nB\n//#include common\nC\n");
  EXPECT_EQ(twice, "A\n" + common + "\nB\n//#include common\nC\n");

  // The snoise marker first: each library still lands where its own marker stood.
  const std::string swapped = fxgl::ExpandIncludes("A\n//#include snoise\nB\n//#include common\nC\n");
  EXPECT_EQ(swapped, "A\n" + snoise + "\nB\n" + common + "\nC\n");

  // Plain text search: a marker after code on its line counts too.
  EXPECT_EQ(fxgl::ExpandIncludes("x; //#include snoise"), "x; " + snoise);
}

TEST(ExpandIncludes, LibrariesHoldNoMarkerAndStartAndEndWithALineBreak) {
  for (const char* library : {fxgl::kCommonLibrarySource, fxgl::kSnoiseLibrarySource}) {
    const std::string text = library;
    EXPECT_EQ(text.find("//#include"), std::string::npos);
    EXPECT_EQ(text.front(), '\n');
    EXPECT_EQ(text.back(), '\n');
  }
}

constexpr const char* kGoodFragment =
    "#version 410 core\n"
    "in vec2 vUV;\n"
    "out vec4 fragColor;\n"
    "uniform float uGain;\n"
    "uniform vec2 uOffset;\n"
    "void main() { fragColor = vec4(vUV * uGain + uOffset, 0.0, 1.0); }\n";

// Records every shader object created through the table, to check none outlives a build.
std::vector<GLuint> gCreatedShaders;
PFNGLCREATESHADERPROC gRealCreateShader = nullptr;
GLuint RecordingCreateShader(GLenum type) {
  const GLuint name = gRealCreateShader(type);
  gCreatedShaders.push_back(name);
  return name;
}

int gLocationCalls = 0;
PFNGLGETUNIFORMLOCATIONPROC gRealGetUniformLocation = nullptr;
GLint CountingGetUniformLocation(GLuint program, const GLchar* name) {
  ++gLocationCalls;
  return gRealGetUniformLocation(program, name);
}

class ShaderProgramTest : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    gCreatedShaders.clear();
    gRealCreateShader = fxgl::gl.glCreateShader;
    fxgl::gl.glCreateShader = &RecordingCreateShader;
    gLocationCalls = 0;
    gRealGetUniformLocation = fxgl::gl.glGetUniformLocation;
    fxgl::gl.glGetUniformLocation = &CountingGetUniformLocation;
    isShader_ = reinterpret_cast<PFNGLISSHADERPROC>(host::HeadlessContext::Lookup("glIsShader"));
    ASSERT_NE(isShader_, nullptr);
  }
  void TearDown() override {
    fxgl::gl.glCreateShader = gRealCreateShader;
    fxgl::gl.glGetUniformLocation = gRealGetUniformLocation;
    GlTest::TearDown();
  }
  bool AnyShaderObjectLeft() const {
    for (GLuint name : gCreatedShaders)
      if (isShader_(name)) return true;
    return false;
  }
  GLint CurrentProgram() const {
    GLint p = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &p);
    return p;
  }
  PFNGLISSHADERPROC isShader_ = nullptr;
};

TEST_F(ShaderProgramTest, BuildsWithTheFullscreenStageAndCachesLocations) {
  fxgl::ShaderProgram program;
  ASSERT_TRUE(program.Build(kGoodFragment, "good", nullptr)) << program.buildLog;
  EXPECT_NE(program.program, 0u);
  EXPECT_TRUE(program.buildLog.empty());
  EXPECT_EQ(gCreatedShaders.size(), 2u);
  EXPECT_FALSE(AnyShaderObjectLeft()) << "shader objects must not outlive the build";
  EXPECT_EQ(CurrentProgram(), 0) << "Build must not change the current program";

  const GLint gain = program.UniformLocation("uGain");
  EXPECT_GE(gain, 0);
  EXPECT_EQ(program.UniformLocation("uGain"), gain);
  EXPECT_EQ(gLocationCalls, 1);
  EXPECT_LT(program.UniformLocation("uMissing"), 0);
  EXPECT_LT(program.UniformLocation("uMissing"), 0);
  EXPECT_EQ(gLocationCalls, 2) << "a missing name is cached too";

  program.Use();
  EXPECT_EQ(CurrentProgram(), static_cast<GLint>(program.program));
  program.Release();
  EXPECT_EQ(program.program, 0u);
  EXPECT_TRUE(program.uniformCache.empty());
  EXPECT_EQ(testsupport::DrainGlErrors(), static_cast<unsigned>(GL_NO_ERROR));
}

TEST_F(ShaderProgramTest, BrokenFragmentReportsWithQuestionMarkAndLeavesNothing) {
  fxgl::ShaderProgram program;
  ASSERT_TRUE(program.Build(kGoodFragment, "good", nullptr));
  program.Use();
  const GLuint previous = program.program;

  testing::internal::CaptureStderr();
  const bool built =
      program.Build("#version 410 core\nout vec4 fragColor;\nvoid main() { fragColor = oops; }\n", nullptr, nullptr);
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_FALSE(built);
  EXPECT_EQ(program.program, 0u);
  EXPECT_FALSE(program.buildLog.empty());
  EXPECT_EQ(err, "[QorFX] shader ? failed:\n" + program.buildLog + "\n");
  EXPECT_FALSE(AnyShaderObjectLeft()) << "the vertex shader must be deleted when the fragment stage fails";
  GLint stillProgram = GL_TRUE;
  fxgl::gl.glGetProgramiv(previous, GL_DELETE_STATUS, &stillProgram);
  // The old program was released at the start of the build (it may linger only while current).
  EXPECT_EQ(stillProgram, GL_TRUE);

  program.Use();
  EXPECT_EQ(CurrentProgram(), 0);
  EXPECT_EQ(program.UniformLocation("uGain"), -1);
  EXPECT_EQ(program.UniformLocation("uGain"), -1);
  EXPECT_EQ(gLocationCalls, 0) << "no program: the location is -1 without asking GL";

  ASSERT_TRUE(program.Build(kGoodFragment, "good", nullptr));
  EXPECT_GE(program.UniformLocation("uGain"), 0) << "a new build empties the cache";
  program.Release();
  testsupport::DrainGlErrors();
}

TEST_F(ShaderProgramTest, BrokenVertexStopsBeforeTheFragmentStage) {
  fxgl::ShaderProgram program;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(program.Build(kGoodFragment, "tide_test", "#version 410 core\nvoid main() { gl_Position = x; }\n"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("[QorFX] shader tide_test failed:\n", 0), 0u) << err;
  EXPECT_EQ(gCreatedShaders.size(), 1u);
  EXPECT_FALSE(AnyShaderObjectLeft());
}

TEST_F(ShaderProgramTest, LinkFailureReportsTheLinkMessage) {
  // Compiles, but the declared function is defined nowhere.
  const char* unlinked =
      "#version 410 core\nout vec4 fragColor;\nvec4 missing();\nvoid main() { fragColor = missing(); }\n";
  fxgl::ShaderProgram program;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(program.Build(unlinked, "tide_link", nullptr));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[QorFX] link tide_link failed:\n" + program.buildLog + "\n");
  EXPECT_EQ(program.program, 0u);
  EXPECT_FALSE(AnyShaderObjectLeft());
}

TEST_F(ShaderProgramTest, ReleaseOfAnEmptyRecordKeepsTheLog) {
  fxgl::ShaderProgram program;
  program.buildLog = "kept";
  program.Release();
  program.Release();
  EXPECT_EQ(program.buildLog, "kept");
  EXPECT_EQ(testsupport::DrainGlErrors(), static_cast<unsigned>(GL_NO_ERROR));
}

// The full-screen triangle covers the viewport with vUV running 0..1 across it.
TEST_F(ShaderProgramTest, FullscreenTriangleCoversTheViewportWithUvZeroToOne) {
  fxgl::ShaderProgram program;
  ASSERT_TRUE(
      program.Build("#version 410 core\nin vec2 vUV;\nout vec4 fragColor;\n"
                    "void main() { fragColor = vec4(vUV, 0.0, 1.0); }\n",
                    "uv", nullptr));
  GLuint texture = 0, fbo = 0, vao = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 8, 4, 0, GL_RGBA, GL_FLOAT, nullptr);
  fxgl::gl.glGenFramebuffers(1, &fbo);
  fxgl::gl.glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  fxgl::gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
  fxgl::gl.glGenVertexArrays(1, &vao);
  fxgl::gl.glBindVertexArray(vao);
  glViewport(0, 0, 8, 4);
  program.Use();
  glDrawArrays(GL_TRIANGLES, 0, 3);
  std::vector<float> px(8 * 4 * 4);
  glReadPixels(0, 0, 8, 4, GL_RGBA, GL_FLOAT, px.data());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const float* p = &px[(y * 8 + x) * 4];
      EXPECT_NEAR(p[0], (x + 0.5f) / 8.0f, 1e-5f);
      EXPECT_NEAR(p[1], (y + 0.5f) / 4.0f, 1e-5f);
      EXPECT_EQ(p[3], 1.0f);
    }
  program.Release();
  fxgl::gl.glDeleteVertexArrays(1, &vao);
  fxgl::gl.glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &texture);
}

}  // namespace
