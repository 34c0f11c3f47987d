/*
 * Tests ExpandIncludes, FieldsCoverRecord and ShaderProgram on a live context. SetUp swaps the
 * table's shader creation for a wrapper that records every created shader name, and the
 * uniform-location lookup for one that counts calls. glIsShader is taken straight from the
 * headless context, so the checks go around the table. The tests cover builds that resolve a
 * uniform layout once and upload only changed fields, failure paths that print the log to stderr
 * and leave no shader objects behind, and the UV range of the full-screen triangle.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "gl/GlFunctions.h"
#include "gl/ShaderProgram.h"
#include "support/gl/GlTest.h"

namespace {

using testsupport::GlTest;

// Two stand-in libraries: the toolkit expands whatever its caller hands it.
constexpr fxgl::ShaderLibrary kLibraries[] = {{"alpha", "\n// alpha text\n"}, {"beta", "\n// beta text\n"}};

std::string Expand(const char* source) { return fxgl::ExpandIncludes(source, kLibraries, std::size(kLibraries)); }

TEST(ExpandIncludes, MarkersExpandOnceEachAtTheirOwnPlace) {
  const std::string alpha = kLibraries[0].text;
  const std::string beta = kLibraries[1].text;

  const char* plain = "#version 410 core\nvoid main() {}\n";
  EXPECT_EQ(Expand(plain), plain);

  // The same marker twice: only the first is replaced, and the second stays as plain text.
  const std::string twice = Expand("A\n//#include alpha\nB\n//#include alpha\nC\n");
  // The marker's own text is replaced by the library text. Because alpha begins with a newline,
  // the result holds an empty-looking line break.
  EXPECT_EQ(twice, "A\n" + alpha + "\nB\n//#include alpha\nC\n");

  // The second library's marker first: each library still lands where its own marker stood.
  const std::string swapped = Expand("A\n//#include beta\nB\n//#include alpha\nC\n");
  EXPECT_EQ(swapped, "A\n" + beta + "\nB\n" + alpha + "\nC\n");

  // Plain text search: a marker after code on its line counts too.
  EXPECT_EQ(Expand("x; //#include beta"), "x; " + beta);

  // A name nobody supplied stays a comment; no library list expands nothing.
  EXPECT_EQ(Expand("//#include gamma\n"), "//#include gamma\n");
  EXPECT_EQ(fxgl::ExpandIncludes("//#include alpha\n", nullptr, 0), "//#include alpha\n");
}

// Both declared uniforms are used in main, so the linker keeps them and they get locations.
constexpr const char* kGoodFragment =
    "#version 410 core\n"
    "in vec2 vUV;\n"
    "out vec4 fragColor;\n"
    "uniform float uGain;\n"
    "uniform vec2 uOffset;\n"
    "void main() { fragColor = vec4(vUV * uGain + uOffset, 0.0, 1.0); }\n";

// Records every shader object created through the table, to check none outlives a build.
std::vector<GLuint> gCreatedShaders;
// Forwards to the real creator and records the name, so that a test can later ask whether each
// shader object still exists.
PFNGLCREATESHADERPROC gRealCreateShader = nullptr;
GLuint RecordingCreateShader(GLenum type) {
  const GLuint name = gRealCreateShader(type);
  gCreatedShaders.push_back(name);
  return name;
}

int gLocationCalls = 0;
PFNGLGETUNIFORMLOCATIONPROC gRealGetUniformLocation = nullptr;
// Counts lookups so a test can prove that locations are resolved once at build time.
GLint CountingGetUniformLocation(GLuint program, const GLchar* name) {
  ++gLocationCalls;
  return gRealGetUniformLocation(program, name);
}

class ShaderProgramTest : public GlTest {
 protected:
  // Each replaced entry is saved first, and the recordings are cleared so each test starts empty.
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
  // True if any recorded name still names a live shader object in GL.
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

// A uniform record as an effect declares one; `missing` names a uniform the shader lacks.
struct GoodUniforms {
  // gain and offset map to uniforms in the fragment shader; missing has none.
  float gain = 0.0f;
  fxgl::Float2 offset;
  int missing = 0;
};
// One entry per member of GoodUniforms, in member order.
constexpr fxgl::UniformField kGoodFields[] = {
    FXGL_UNIFORM(GoodUniforms, gain, "uGain"),
    FXGL_UNIFORM(GoodUniforms, offset, "uOffset"),
    FXGL_UNIFORM(GoodUniforms, missing, "uMissing"),
};

TEST(UniformLayout, FieldsMustTileTheRecord) {
  // Only a list that spans the whole record without holes passes. Dropping the last field (count
  // 2) or the middle one both fail.
  EXPECT_TRUE(fxgl::FieldsCoverRecord(kGoodFields, std::size(kGoodFields), sizeof(GoodUniforms)));
  // One field left out of the list, at the end or in the middle.
  EXPECT_FALSE(fxgl::FieldsCoverRecord(kGoodFields, 2, sizeof(GoodUniforms)));
  const fxgl::UniformField gap[] = {kGoodFields[0], kGoodFields[2]};
  EXPECT_FALSE(fxgl::FieldsCoverRecord(gap, std::size(gap), sizeof(GoodUniforms)));
}

TEST_F(ShaderProgramTest, BuildsWithTheFullscreenStageAndResolvesTheLayoutOnce) {
  fxgl::ShaderProgram program;
  // No vertex source is given, yet two shaders are created, so Build supplies its own full-screen
  // vertex stage.
  ASSERT_TRUE(program.Build(kGoodFragment, "good", nullptr, kGoodFields, std::size(kGoodFields))) << program.buildLog;
  EXPECT_NE(program.program, 0u);
  EXPECT_TRUE(program.buildLog.empty());
  EXPECT_EQ(gCreatedShaders.size(), 2u);
  EXPECT_FALSE(AnyShaderObjectLeft()) << "shader objects must not outlive the build";
  EXPECT_EQ(CurrentProgram(), 0) << "Build must not change the current program";
  // One location query per field; the uniform absent from the shader resolves to -1.
  EXPECT_EQ(gLocationCalls, 3);
  EXPECT_GE(program.locations[0], 0);
  EXPECT_GE(program.locations[1], 0);
  EXPECT_EQ(program.locations[2], -1);

  GoodUniforms values;
  values.gain = 0.75f;
  values.offset = fxgl::Float2{0.25f, -2.5f};
  values.missing = 7;
  program.Use();
  EXPECT_EQ(CurrentProgram(), static_cast<GLint>(program.program));
  program.ApplyUniforms(&values);
  // Applying twice still makes no further location query, because the locations came from Build.
  program.ApplyUniforms(&values);
  EXPECT_EQ(gLocationCalls, 3) << "applying a record asks GL for no location";
  EXPECT_EQ(testsupport::DrainGlErrors(), static_cast<unsigned>(GL_NO_ERROR)) << "a dropped uniform is skipped";
  // Read straight from the context, so the check does not depend on the table.
  const auto getUniform = reinterpret_cast<PFNGLGETUNIFORMFVPROC>(host::HeadlessContext::Lookup("glGetUniformfv"));
  ASSERT_NE(getUniform, nullptr);
  GLfloat gain = 0.0f, offset[2] = {0.0f, 0.0f};
  getUniform(program.program, program.locations[0], &gain);
  getUniform(program.program, program.locations[1], offset);
  EXPECT_EQ(gain, 0.75f);
  EXPECT_EQ(offset[0], 0.25f);
  EXPECT_EQ(offset[1], -2.5f);

  program.Release();
  // Release zeroes the program and the layout's field count.
  EXPECT_EQ(program.program, 0u);
  EXPECT_EQ(program.fieldCount, 0u);
  EXPECT_EQ(testsupport::DrainGlErrors(), static_cast<unsigned>(GL_NO_ERROR));
}

// Only fields that changed are sent again; a rebuilt program, whose uniforms start at zero,
// gets every field again even when the record did not change.
TEST_F(ShaderProgramTest, AppliesChangedFieldsOnlyAndEverythingAfterARebuild) {
  const auto getUniform = reinterpret_cast<PFNGLGETUNIFORMFVPROC>(host::HeadlessContext::Lookup("glGetUniformfv"));
  ASSERT_NE(getUniform, nullptr);
  const auto gain = [&](const fxgl::ShaderProgram& p) {
    GLfloat v = -1.0f;
    getUniform(p.program, p.locations[0], &v);
    return v;
  };
  const auto offsetY = [&](const fxgl::ShaderProgram& p) {
    GLfloat v[2] = {-1.0f, -1.0f};
    getUniform(p.program, p.locations[1], v);
    return v[1];
  };
  fxgl::ShaderProgram program;
  ASSERT_TRUE(program.Build(kGoodFragment, "good", nullptr, kGoodFields, std::size(kGoodFields))) << program.buildLog;
  GoodUniforms values;
  values.gain = 0.5f;
  values.offset = fxgl::Float2{1.0f, 2.0f};
  program.Use();
  program.ApplyUniforms(&values);
  ASSERT_EQ(gain(program), 0.5f);

  // Set behind the record's back: an unchanged field is not sent, a changed one is.
  glUniform1f(program.locations[0], 9.0f);
  // Only the offset changes. The gain written directly just before must survive, which shows that
  // fields are compared against the last values sent rather than re-sent.
  values.offset.y = 3.0f;
  program.ApplyUniforms(&values);
  EXPECT_EQ(gain(program), 9.0f) << "unchanged: not sent again";
  EXPECT_EQ(offsetY(program), 3.0f) << "changed: sent";

  // The program is made not current before the rebuild.
  glUseProgram(0);
  // The rebuild starts with uniforms at zero, so every field is sent again although the record did
  // not change: the gain returns from 9 to 0.5.
  ASSERT_TRUE(program.Build(kGoodFragment, "good", nullptr, kGoodFields, std::size(kGoodFields))) << program.buildLog;
  program.Use();
  program.ApplyUniforms(&values);
  EXPECT_EQ(gain(program), 0.5f) << "a new program gets every field";
  EXPECT_EQ(offsetY(program), 3.0f);
  glUseProgram(0);
  program.Release();
  EXPECT_EQ(testsupport::DrainGlErrors(), static_cast<unsigned>(GL_NO_ERROR));
}

TEST_F(ShaderProgramTest, ALayoutLargerThanTheProgramHoldsFailsTheBuild) {
  // One field more than the limit; Build must refuse before it creates any shader.
  std::vector<fxgl::UniformField> many(fxgl::ShaderProgram::kMaxUniforms + 1, kGoodFields[0]);
  fxgl::ShaderProgram program;
  // Captures the error message so it stays out of the test output.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(program.Build(kGoodFragment, "many", nullptr, many.data(), many.size()));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(program.program, 0u);
  EXPECT_TRUE(gCreatedShaders.empty());
}

TEST_F(ShaderProgramTest, BrokenFragmentReportsWithQuestionMarkAndLeavesNothing) {
  fxgl::ShaderProgram program;
  // Built without a uniform layout, then made current, so the failed rebuild must deal with a
  // program that is in use.
  ASSERT_TRUE(program.Build(kGoodFragment, "good", nullptr));
  program.Use();
  const GLuint previous = program.program;

  testing::internal::CaptureStderr();
  // A null name shows as a question mark in the error line, as the check below expects.
  const bool built =
      program.Build("#version 410 core\nout vec4 fragColor;\nvoid main() { fragColor = oops; }\n", nullptr, nullptr);
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_FALSE(built);
  EXPECT_EQ(program.program, 0u);
  EXPECT_FALSE(program.buildLog.empty());
  EXPECT_EQ(err, "[QorFX] shader ? failed:\n" + program.buildLog + "\n");
  // The vertex shader compiled, so it must be deleted when the fragment stage fails.
  EXPECT_FALSE(AnyShaderObjectLeft()) << "the vertex shader must be deleted when the fragment stage fails";
  GLint stillProgram = GL_TRUE;
  fxgl::gl.glGetProgramiv(previous, GL_DELETE_STATUS, &stillProgram);
  // The old program was released at the start of the build (it may linger only while current).
  EXPECT_EQ(stillProgram, GL_TRUE);

  // With no program left, Use binds program 0.
  program.Use();
  EXPECT_EQ(CurrentProgram(), 0);
  // No program, so the location is -1, and the location counter below stays at zero.
  EXPECT_EQ(program.UniformLocation("uGain"), -1);
  EXPECT_EQ(gLocationCalls, 0) << "no program: the location is -1 without asking GL";
  const GoodUniforms values;
  // The failed build left no layout, so applying a record sends nothing and raises no GL error.
  program.ApplyUniforms(&values);
  EXPECT_EQ(testsupport::DrainGlErrors(), static_cast<unsigned>(GL_NO_ERROR)) << "a failed build keeps no layout";

  ASSERT_TRUE(program.Build(kGoodFragment, "good", nullptr));
  EXPECT_GE(program.UniformLocation("uGain"), 0);
  program.Release();
  testsupport::DrainGlErrors();
}

TEST_F(ShaderProgramTest, BrokenVertexStopsBeforeTheFragmentStage) {
  fxgl::ShaderProgram program;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(program.Build(kGoodFragment, "tide_test", "#version 410 core\nvoid main() { gl_Position = x; }\n"));
  const std::string err = testing::internal::GetCapturedStderr();
  // A start position of 0 for rfind makes this a starts-with test on the message.
  EXPECT_EQ(err.rfind("[QorFX] shader tide_test failed:\n", 0), 0u) << err;
  // Only the vertex shader was created, so the fragment stage was never compiled.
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
  // The message line says link instead of shader, followed by the stored log.
  EXPECT_EQ(err, "[QorFX] link tide_link failed:\n" + program.buildLog + "\n");
  EXPECT_EQ(program.program, 0u);
  EXPECT_FALSE(AnyShaderObjectLeft());
}

// A record with no program keeps its log through Release, and two Releases raise no error.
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
  // An 8x4 float target. An empty vertex array is bound because a core profile draws only with one
  // bound.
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
  // Three vertices with no attributes: the vertex stage must place the triangle from vertex ids
  // alone.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  std::vector<float> px(8 * 4 * 4);
  glReadPixels(0, 0, 8, 4, GL_RGBA, GL_FLOAT, px.data());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) {
      const float* p = &px[(y * 8 + x) * 4];
      // Pixel centres give the expected value: x=0 reads 0.5/8 = 0.0625, and x=7 reads 7.5/8 =
      // 0.9375.
      EXPECT_NEAR(p[0], (x + 0.5f) / 8.0f, 1e-5f);
      EXPECT_NEAR(p[1], (y + 0.5f) / 4.0f, 1e-5f);
      EXPECT_EQ(p[3], 1.0f);
    }
  // Frees the program, vertex array, framebuffer and texture made for this test.
  program.Release();
  fxgl::gl.glDeleteVertexArrays(1, &vao);
  fxgl::gl.glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &texture);
}

}  // namespace
