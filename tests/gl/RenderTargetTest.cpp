/*
 * Tests RenderTarget and CreateTexture on a live context. SetUp swaps three entries of the
 * fxgl::gl table (framebuffer generation, framebuffer binding and texture unit activation) for
 * wrappers that count each call and forward to the saved real entries. gTableCalls therefore
 * counts only calls routed through the table, not direct GL calls made by the tests. The tests
 * cover Ensure's Kept, Remade and Failed outcomes, zero-filled new targets, two-output targets,
 * and host state restored after creation.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "gl/GlFunctions.h"
#include "gl/RenderTarget.h"
#include "support/gl/GlTest.h"

namespace {

using testsupport::GlTest;

// Counts the table calls a target creation would make.
int gTableCalls = 0;
// The real entries are saved before the swap; each wrapper calls through them, so they must be set
// before any counted call.
PFNGLGENFRAMEBUFFERSPROC gRealGenFramebuffers = nullptr;
PFNGLBINDFRAMEBUFFERPROC gRealBindFramebuffer = nullptr;
PFNGLACTIVETEXTUREPROC gRealActiveTexture = nullptr;
// Counts the call first, then forwards it with unchanged arguments so GL behaves as usual.
void CountingGenFramebuffers(GLsizei n, GLuint* names) {
  ++gTableCalls;
  gRealGenFramebuffers(n, names);
}
void CountingBindFramebuffer(GLenum target, GLuint name) {
  ++gTableCalls;
  gRealBindFramebuffer(target, name);
}
void CountingActiveTexture(GLenum unit) {
  ++gTableCalls;
  gRealActiveTexture(unit);
}

class RenderTargetTest : public GlTest {
 protected:
  // The saves come before the replacements, and the counter is zeroed last so each test starts
  // counting from zero.
  void SetUp() override {
    GlTest::SetUp();
    gRealGenFramebuffers = fxgl::gl.glGenFramebuffers;
    gRealBindFramebuffer = fxgl::gl.glBindFramebuffer;
    gRealActiveTexture = fxgl::gl.glActiveTexture;
    fxgl::gl.glGenFramebuffers = &CountingGenFramebuffers;
    fxgl::gl.glBindFramebuffer = &CountingBindFramebuffer;
    fxgl::gl.glActiveTexture = &CountingActiveTexture;
    gTableCalls = 0;
  }
  // The real entries go back before GlTest::TearDown, so teardown and later tests never reach the
  // wrappers.
  void TearDown() override {
    fxgl::gl.glGenFramebuffers = gRealGenFramebuffers;
    fxgl::gl.glBindFramebuffer = gRealBindFramebuffer;
    fxgl::gl.glActiveTexture = gRealActiveTexture;
    GlTest::TearDown();
  }
  static GLint Integer(GLenum what) {
    GLint v = -1;
    glGetIntegerv(what, &v);
    return v;
  }
  // Binds the texture on the active unit only to read its filter, then rebinds the previous 2D
  // texture. These direct GL calls do not touch gTableCalls.
  static GLint MinFilterOf(GLuint texture) {
    GLint bound = 0, filter = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return filter;
  }
};

TEST_F(RenderTargetTest, EnsureRemakesOnlyOnSizeOrFormatChange) {
  fxgl::RenderTarget t;
  // A fresh target has nothing to keep, so the first Ensure builds it and reports Remade.
  EXPECT_EQ(t.Ensure(32, 16, GL_R16F, GL_LINEAR, GL_CLAMP_TO_EDGE), fxgl::EnsureResult::Remade);
  ASSERT_NE(t.framebuffer, 0u);
  const GLuint texture = t.color.name;
  EXPECT_EQ(t.color.width, 32);
  EXPECT_EQ(t.color.height, 16);
  EXPECT_EQ(t.color.internalFormat, static_cast<GLenum>(GL_R16F));

  // A match costs no GL call, even with another filter or wrap; the old filter stays.
  gTableCalls = 0;
  EXPECT_EQ(t.Ensure(32, 16, GL_R16F, GL_LINEAR, GL_CLAMP_TO_EDGE), fxgl::EnsureResult::Kept);
  // Filter and wrap take no part in the match: only size, format and output count decide, and the
  // texture keeps the filter it was made with.
  EXPECT_EQ(t.Ensure(32, 16, GL_R16F, GL_NEAREST, GL_REPEAT), fxgl::EnsureResult::Kept);
  EXPECT_EQ(gTableCalls, 0);
  EXPECT_EQ(t.color.name, texture);
  EXPECT_EQ(MinFilterOf(texture), GL_LINEAR);

  struct Change {
    int w, h;
    GLenum format;
  };
  // Each case changes one thing from the state left by the one before: width 32 to 33, then height
  // 16 to 17, then R16F to RGBA16F. Each change alone must remake the target.
  for (const Change& c : {Change{33, 16, GL_R16F}, Change{33, 17, GL_R16F}, Change{33, 17, GL_RGBA16F}}) {
    EXPECT_EQ(t.Ensure(c.w, c.h, c.format, GL_LINEAR, GL_CLAMP_TO_EDGE), fxgl::EnsureResult::Remade);
    EXPECT_EQ(t.color.width, c.w);
    EXPECT_EQ(t.color.height, c.h);
    EXPECT_EQ(t.color.internalFormat, c.format);
  }
  // Release is called twice to check that releasing an already empty target raises no GL error.
  t.Release();
  t.Release();
  EXPECT_EQ(t.framebuffer, 0u);
  EXPECT_EQ(t.color.name, 0u);
  EXPECT_EQ(t.color.width, 0);
  EXPECT_EQ(testsupport::DrainGlErrors(), static_cast<unsigned>(GL_NO_ERROR));
}

TEST_F(RenderTargetTest, ZeroSizeIsRetriedOnEveryCall) {
  fxgl::RenderTarget t;
  for (int call = 0; call < 2; ++call) {
    // A zero width fails without leaving a framebuffer or texture. The second pass shows that the
    // failure is not remembered: each call tries again.
    EXPECT_EQ(t.Ensure(0, 16, GL_R8, GL_LINEAR, GL_CLAMP_TO_EDGE), fxgl::EnsureResult::Failed);
    EXPECT_EQ(t.framebuffer, 0u);
    EXPECT_EQ(t.color.name, 0u);
  }
  // A negative height fails through Create as well.
  EXPECT_FALSE(t.Create(16, -1, GL_R8, GL_LINEAR, GL_CLAMP_TO_EDGE));
  EXPECT_EQ(testsupport::DrainGlErrors(), static_cast<unsigned>(GL_NO_ERROR));
}

TEST_F(RenderTargetTest, NewTargetReadsTransparentBlackEvenWhereAnOldOneWasPainted) {
  // Each format's old target is painted and freed first, so a new target of the same size only
  // reads zero if creation clears it.
  const float paint[4] = {0.9f, 0.5f, 0.25f, 1.0f};
  for (GLenum format : {GL_R8, GL_R16F, GL_RGBA16F, GL_RGBA8}) {
    fxgl::RenderTarget old;
    ASSERT_TRUE(old.Create(24, 12, format, GL_LINEAR, GL_CLAMP_TO_EDGE));
    fxgl::BindTarget(old);
    fxgl::gl.glClearBufferfv(GL_COLOR, 0, paint);
    old.Release();

    fxgl::RenderTarget t;
    ASSERT_TRUE(t.Create(24, 12, format, GL_LINEAR, GL_CLAMP_TO_EDGE));
    // BindTarget binds the target's framebuffer and sets the viewport to its full size, as the
    // next checks confirm.
    fxgl::BindTarget(t);
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(t.framebuffer));
    std::array<GLint, 4> viewport{};
    glGetIntegerv(GL_VIEWPORT, viewport.data());
    EXPECT_EQ(viewport, (std::array<GLint, 4>{0, 0, 24, 12}));
    // Filled with -1, so any texel that the read does not write fails the check.
    std::vector<float> px(24 * 12 * 4, -1.0f);
    glReadPixels(0, 0, 24, 12, GL_RGBA, GL_FLOAT, px.data());
    // One-channel formats read back with alpha 1 (GL's fill rule); colour must be zero.
    const float expectedAlpha = (format == GL_R8 || format == GL_R16F) ? 1.0f : 0.0f;
    // Steps one RGBA texel at a time; the first failure stops the loop through ASSERT.
    for (size_t i = 0; i < px.size(); i += 4) {
      ASSERT_EQ(px[i], 0.0f) << "format " << format;
      ASSERT_EQ(px[i + 1], 0.0f);
      ASSERT_EQ(px[i + 2], 0.0f);
      ASSERT_EQ(px[i + 3], expectedAlpha);
    }
    t.Release();
  }
  EXPECT_EQ(testsupport::DrainGlErrors(), static_cast<unsigned>(GL_NO_ERROR));
}

// A two-output target: both outputs cleared, both drawn by one clear of each draw buffer, both
// released, and a change in the number of outputs remakes it.
TEST_F(RenderTargetTest, TwoOutputsAreClearedDrawnAndReleasedTogether) {
  const float paint[4] = {0.9f, 0.5f, 0.25f, 1.0f};
  fxgl::RenderTarget old;
  // The trailing 2 asks for two outputs, and only the second one is painted before release.
  ASSERT_TRUE(old.Create(8, 4, GL_RGBA32F, GL_LINEAR, GL_CLAMP_TO_EDGE, 2));
  fxgl::BindTarget(old);
  fxgl::gl.glClearBufferfv(GL_COLOR, 1, paint);
  old.Release();
  // Release clears the second output's handle as well as the first.
  EXPECT_EQ(old.color1.name, 0u);

  fxgl::RenderTarget t;
  EXPECT_EQ(t.Ensure(8, 4, GL_RGBA32F, GL_LINEAR, GL_CLAMP_TO_EDGE, 2), fxgl::EnsureResult::Remade);
  ASSERT_NE(t.color1.name, 0u);
  EXPECT_NE(t.color1.name, t.color.name);
  // The same output count matches as well, so nothing is remade.
  EXPECT_EQ(t.Ensure(8, 4, GL_RGBA32F, GL_LINEAR, GL_CLAMP_TO_EDGE, 2), fxgl::EnsureResult::Kept);
  fxgl::BindTarget(t);
  // Switches the read buffer to the given attachment, then back to attachment 0 so that later
  // reads see the default.
  const auto texels = [&](GLenum attachment) {
    std::vector<float> px(8 * 4 * 4, -1.0f);
    glReadBuffer(attachment);
    glReadPixels(0, 0, 8, 4, GL_RGBA, GL_FLOAT, px.data());
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    return px;
  };
  EXPECT_EQ(texels(GL_COLOR_ATTACHMENT1), std::vector<float>(8 * 4 * 4, 0.0f)) << "output 1 starts cleared";
  // Each draw buffer reaches its own output.
  const float other[4] = {0.125f, 0.25f, 0.5f, 0.75f};
  fxgl::gl.glClearBufferfv(GL_COLOR, 0, paint);
  fxgl::gl.glClearBufferfv(GL_COLOR, 1, other);
  // Index 2 is the blue channel of the first texel: 0.25 from paint on output 0, and 0.5 from
  // other on output 1.
  EXPECT_EQ(texels(GL_COLOR_ATTACHMENT0)[2], 0.25f);
  EXPECT_EQ(texels(GL_COLOR_ATTACHMENT1)[2], 0.5f);
  // Unbinds through the saved real entry, so the counter is untouched.
  gRealBindFramebuffer(GL_FRAMEBUFFER, 0);

  // With no output count given, Ensure asks for one output; that differs from two, so the target
  // is remade and the second output freed.
  EXPECT_EQ(t.Ensure(8, 4, GL_RGBA32F, GL_LINEAR, GL_CLAMP_TO_EDGE), fxgl::EnsureResult::Remade);
  EXPECT_EQ(t.color1.name, 0u) << "one output asked for";
  t.Release();
  EXPECT_EQ(testsupport::DrainGlErrors(), static_cast<unsigned>(GL_NO_ERROR));
}

TEST_F(RenderTargetTest, CreationRestoresUnitBindingAlignmentAndFramebuffer) {
  // A host-like state that creation must leave exactly as it found it.
  GLuint hostTexture = 0, hostUnit0Texture = 0, hostFbo = 0, hostFboTexture = 0;
  glGenTextures(1, &hostFboTexture);
  glBindTexture(GL_TEXTURE_2D, hostFboTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  fxgl::gl.glGenFramebuffers(1, &hostFbo);
  fxgl::gl.glBindFramebuffer(GL_FRAMEBUFFER, hostFbo);
  fxgl::gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, hostFboTexture, 0);
  glGenTextures(1, &hostUnit0Texture);
  glBindTexture(GL_TEXTURE_2D, hostUnit0Texture);
  glGenTextures(1, &hostTexture);
  fxgl::gl.glActiveTexture(GL_TEXTURE5);
  glBindTexture(GL_TEXTURE_2D, hostTexture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 8);

  // Checks the state, visiting unit 0 and switching back to unit 5. This leaves the state as it
  // found it for the next check.
  const auto expectHostState = [&](const char* after) {
    SCOPED_TRACE(after);
    EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE5);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(hostTexture));
    fxgl::gl.glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(Integer(GL_TEXTURE_BINDING_2D), static_cast<GLint>(hostUnit0Texture));
    fxgl::gl.glActiveTexture(GL_TEXTURE5);
    EXPECT_EQ(Integer(GL_UNPACK_ALIGNMENT), 8);
    EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(hostFbo));
  };

  fxgl::Texture texture;
  // Nine RGBA texels all set to 200. The final true argument asks for a mip chain.
  const std::vector<unsigned char> pixels(3 * 3 * 4, 200);
  EXPECT_TRUE(fxgl::CreateTexture(texture, 3, 3, GL_RGBA8, GL_NEAREST, GL_REPEAT, pixels.data(), GL_RGBA,
                                  GL_UNSIGNED_BYTE, true));
  expectHostState("CreateTexture");
  fxgl::RenderTarget target;
  EXPECT_TRUE(target.Create(20, 10, GL_RGBA16F, GL_LINEAR, GL_CLAMP_TO_EDGE));
  expectHostState("RenderTarget::Create");

  // The mip chain was made and the minifying filter set for it.
  EXPECT_EQ(MinFilterOf(texture.name), GL_LINEAR_MIPMAP_LINEAR);

  target.Release();
  glDeleteTextures(1, &texture.name);
  EXPECT_EQ(testsupport::DrainGlErrors(), static_cast<unsigned>(GL_NO_ERROR));
}

TEST_F(RenderTargetTest, CreateTextureUploadsOddRowsUnpadded) {
  // 3-pixel RGB rows are 9 bytes: with the default alignment of 4 they would be read skewed.
  const unsigned char rgb[3 * 2 * 3] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 11, 21, 31, 41, 51, 61, 71, 81, 91};
  fxgl::Texture texture;
  ASSERT_TRUE(
      fxgl::CreateTexture(texture, 3, 2, GL_RGBA8, GL_NEAREST, GL_CLAMP_TO_EDGE, rgb, GL_RGB, GL_UNSIGNED_BYTE, false));
  GLuint fbo = 0;
  fxgl::gl.glGenFramebuffers(1, &fbo);
  fxgl::gl.glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  fxgl::gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.name, 0);
  unsigned char px[3 * 2 * 4] = {};
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Reads back as RGBA, with four bytes per texel against the source's three.
  glReadPixels(0, 0, 3, 2, GL_RGBA, GL_UNSIGNED_BYTE, px);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(px[i * 4 + 0], rgb[i * 3 + 0]);
    EXPECT_EQ(px[i * 4 + 2], rgb[i * 3 + 2]);
    // An RGB source gives alpha its full value, so alpha reads 255.
    EXPECT_EQ(px[i * 4 + 3], 255);
  }
  fxgl::gl.glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &texture.name);
}

}  // namespace
