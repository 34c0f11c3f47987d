/*
 * Exercises fxgl::DrawContext on a live GL context. Each test starts with three 2x2 RGBA8
 * textures, a two-layer array texture and a created context, and TearDown checks that Release
 * zeroes the context's objects. A test drives a frame as BeginFrame, then binds, blending and
 * drawing, then EndFrame, and reads GL state back directly. This shows which bindings EndFrame
 * clears, which defaults it restores and which framebuffer it rebinds. BindingOnUnit puts the
 * active unit back after reading, so it does not disturb the tests' own checks of
 * GL_ACTIVE_TEXTURE.
 */
#include <gtest/gtest.h>

#include "gl/DrawContext.h"
#include "gl/GlFunctions.h"
#include "gl/RenderTarget.h"
#include "support/gl/GlTest.h"

namespace {

using testsupport::GlTest;

// Starts at -1, so a query that writes nothing cannot pass for a zero binding.
GLint Integer(GLenum what) {
  GLint v = -1;
  glGetIntegerv(what, &v);
  return v;
}

// Reads a binding on another unit by making that unit active for the query only, then reactivating
// the unit that was active before.
GLint BindingOnUnit(int unit, GLenum binding) {
  GLint active = 0;
  glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
  // Unit numbers are offsets from GL_TEXTURE0: unit 2 becomes GL_TEXTURE2.
  fxgl::gl.glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
  const GLint v = Integer(binding);
  fxgl::gl.glActiveTexture(static_cast<GLenum>(active));
  return v;
}

class DrawContextTest : public GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    // Only level 0 gets storage, with no pixel data; the tests bind these textures but never
    // sample them.
    glGenTextures(3, textures_);
    for (GLuint t : textures_) {
      glBindTexture(GL_TEXTURE_2D, t);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    // A second target type lets a test bind unit 2 to both a 2D and an array texture within one
    // frame.
    glGenTextures(1, &arrayTexture_);
    glBindTexture(GL_TEXTURE_2D_ARRAY, arrayTexture_);
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, 2, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    // An assert in SetUp ends the test before its body runs if the context cannot create its
    // objects.
    ASSERT_TRUE(dc_.Create());
  }
  void TearDown() override {
    dc_.Release();
    // Release must zero the handles, so a second Release or Create starts from nothing.
    EXPECT_EQ(dc_.vertexArray, 0u);
    EXPECT_EQ(dc_.samplers[0], 0u);
    GlTest::TearDown();
  }
  GLuint textures_[3] = {};
  GLuint arrayTexture_ = 0;
  fxgl::DrawContext dc_;
};

TEST_F(DrawContextTest, EndFrameUnbindsEveryUnitItBoundAndResetsState) {
  // A surfaceless context has no default framebuffer: draw into one of ours.
  fxgl::RenderTarget output;
  ASSERT_TRUE(output.Create(4, 4, GL_RGBA8, GL_LINEAR, GL_CLAMP_TO_EDGE));
  dc_.BeginFrame(output.framebuffer);
  dc_.BindOutput(0, 0, 4, 4);
  dc_.BindTexture(0, textures_[0], GL_TEXTURE_2D);
  // Units are bound out of order (0, 2, 1), so highestUnit must track the largest unit asked for,
  // not the last one.
  dc_.BindTexture(2, textures_[2], GL_TEXTURE_2D);
  dc_.BindTexture(1, textures_[1], GL_TEXTURE_2D, fxgl::Sampling::Mipmapped);
  // Unit 2 now holds both a 2D and an array texture, which is why EndFrame must clear both targets
  // on each unit.
  dc_.BindTexture(2, arrayTexture_, GL_TEXTURE_2D_ARRAY);
  EXPECT_EQ(dc_.highestUnit, 2);
  // Every unit read through the context's own sampler of the asked kind.
  EXPECT_EQ(BindingOnUnit(0, GL_SAMPLER_BINDING), static_cast<GLint>(dc_.samplers[0]));
  // Mipmapped sampling picks the second sampler, and the default picks the first.
  EXPECT_EQ(BindingOnUnit(1, GL_SAMPLER_BINDING), static_cast<GLint>(dc_.samplers[1]));
  EXPECT_EQ(BindingOnUnit(2, GL_SAMPLER_BINDING), static_cast<GLint>(dc_.samplers[0]));
  // The bind calls ended on unit 2 (after 0, 2, 1, 2), and the context leaves that unit active.
  EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE2) << "the active unit stays at the last bound";
  dc_.BlendPremultiplied();
  dc_.DrawFullscreen();
  // DrawFullscreen draws with the context's own vertex array left bound.
  EXPECT_EQ(Integer(GL_VERTEX_ARRAY_BINDING), static_cast<GLint>(dc_.vertexArray));

  dc_.EndFrame();
  for (int unit = 0; unit < 3; ++unit) {
    EXPECT_EQ(BindingOnUnit(unit, GL_TEXTURE_BINDING_2D), 0) << "unit " << unit;
    EXPECT_EQ(BindingOnUnit(unit, GL_TEXTURE_BINDING_2D_ARRAY), 0) << "unit " << unit;
    EXPECT_EQ(BindingOnUnit(unit, GL_SAMPLER_BINDING), 0) << "unit " << unit;
  }
  EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
  // Blend factors return to the GL defaults of ONE and ZERO, not just blending switched off.
  EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), GL_ONE);
  EXPECT_EQ(Integer(GL_BLEND_DST_RGB), GL_ZERO);
  EXPECT_EQ(Integer(GL_BLEND_SRC_ALPHA), GL_ONE);
  EXPECT_EQ(Integer(GL_BLEND_DST_ALPHA), GL_ZERO);
  EXPECT_EQ(Integer(GL_VERTEX_ARRAY_BINDING), 0);
  EXPECT_EQ(Integer(GL_CURRENT_PROGRAM), 0);
  EXPECT_EQ(Integer(GL_ARRAY_BUFFER_BINDING), 0);
  // The bookkeeping resets too: no unit bound, no array units and blending marked off.
  EXPECT_EQ(dc_.highestUnit, -1);
  EXPECT_EQ(dc_.arrayUnitMask, 0u);
  EXPECT_FALSE(dc_.blendOn);
  EXPECT_EQ(testsupport::DrainGlErrors(), static_cast<unsigned>(GL_NO_ERROR));
  output.Release();
}

// Within a frame a unit asked again for the texture it holds costs no call, and one asked for
// another texture binds it; the mip chain is built on the unit that reads it. Between frames the
// host may bind what it likes: a new frame binds again.
TEST_F(DrawContextTest, ATextureAskedAgainOnItsUnitIsKeptWithinTheFrameOnly) {
  fxgl::RenderTarget output;
  ASSERT_TRUE(output.Create(4, 4, GL_RGBA8, GL_LINEAR, GL_CLAMP_TO_EDGE));
  dc_.BeginFrame(output.framebuffer);
  dc_.BindTexture(0, textures_[0], GL_TEXTURE_2D);
  dc_.BindTexture(1, textures_[1], GL_TEXTURE_2D);
  // The active unit stays at 1, which proves that no glActiveTexture call was made for unit 0.
  dc_.BindTexture(0, textures_[0], GL_TEXTURE_2D);
  EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE1) << "unit 0 already held it";
  // A different texture on the same unit is bound at once.
  dc_.BindTexture(0, textures_[2], GL_TEXTURE_2D);
  EXPECT_EQ(BindingOnUnit(0, GL_TEXTURE_BINDING_2D), static_cast<GLint>(textures_[2]));
  EXPECT_EQ(BindingOnUnit(1, GL_TEXTURE_BINDING_2D), static_cast<GLint>(textures_[1]));
  // Building the mip chain activates unit 1 and binds the mipmapped sampler there.
  dc_.BuildMipChain(1, textures_[1]);
  EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
  EXPECT_EQ(BindingOnUnit(1, GL_SAMPLER_BINDING), static_cast<GLint>(dc_.samplers[1]));
  GLint levelOneWidth = 0;
  // The level query reads the texture on the active unit, which BuildMipChain left at unit 1; a
  // 2x2 base gives a level 1 one texel wide.
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &levelOneWidth);
  EXPECT_EQ(levelOneWidth, 1) << "the mip chain of the 2x2 texture";
  dc_.EndFrame();

  // The host leaves its own texture on unit 0.
  glBindTexture(GL_TEXTURE_2D, textures_[1]);
  // If the per-unit cache outlived EndFrame, asking unit 0 for textures_[2] would be skipped and
  // the host's texture would stay bound.
  dc_.BeginFrame(output.framebuffer);
  dc_.BindTexture(0, textures_[2], GL_TEXTURE_2D);
  EXPECT_EQ(BindingOnUnit(0, GL_TEXTURE_BINDING_2D), static_cast<GLint>(textures_[2]));
  dc_.EndFrame();
  EXPECT_EQ(BindingOnUnit(0, GL_TEXTURE_BINDING_2D), 0);
  EXPECT_EQ(Integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
  EXPECT_EQ(testsupport::DrainGlErrors(), static_cast<unsigned>(GL_NO_ERROR));
  output.Release();
}

// The host framebuffer gets a colour attachment so it is complete. Another framebuffer is bound
// mid-frame, so EndFrame must restore the one given to BeginFrame rather than leave whatever is
// current.
TEST_F(DrawContextTest, EndFrameRebindsTheHostFramebuffer) {
  GLuint hostFbo = 0, other = 0;
  fxgl::gl.glGenFramebuffers(1, &hostFbo);
  fxgl::gl.glGenFramebuffers(1, &other);
  fxgl::gl.glBindFramebuffer(GL_FRAMEBUFFER, hostFbo);
  fxgl::gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures_[0], 0);
  dc_.BeginFrame(hostFbo);
  fxgl::gl.glBindFramebuffer(GL_FRAMEBUFFER, other);
  dc_.EndFrame();
  EXPECT_EQ(Integer(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(hostFbo));
  // BindOutput works outside a frame too: the viewport takes the given width and height.
  dc_.BindOutput(0, 0, 7, 5);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[2], 7);
  EXPECT_EQ(viewport[3], 5);
  fxgl::gl.glDeleteFramebuffers(1, &hostFbo);
  fxgl::gl.glDeleteFramebuffers(1, &other);
}

TEST_F(DrawContextTest, BlendPresetsSetTheirFactorsAndBlendOffOnlyUndoesItsOwn) {
  // Each preset pairs a member-function pointer with the four factors it must set.
  struct Preset {
    void (fxgl::DrawContext::*apply)();
    GLint srcRgb, dstRgb, srcAlpha, dstAlpha;
  };
  const Preset presets[] = {
      {&fxgl::DrawContext::BlendPremultiplied, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
      {&fxgl::DrawContext::BlendAdditive, GL_ONE, GL_ONE, GL_ZERO, GL_ONE},
      {&fxgl::DrawContext::BlendScreen, GL_ONE, GL_ONE_MINUS_SRC_COLOR, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
  };
  // BlendOff after each preset must undo the enable that the preset made.
  for (const Preset& p : presets) {
    (dc_.*p.apply)();
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_TRUE);
    EXPECT_EQ(Integer(GL_BLEND_EQUATION_RGB), GL_FUNC_ADD);
    EXPECT_EQ(Integer(GL_BLEND_SRC_RGB), p.srcRgb);
    EXPECT_EQ(Integer(GL_BLEND_DST_RGB), p.dstRgb);
    EXPECT_EQ(Integer(GL_BLEND_SRC_ALPHA), p.srcAlpha);
    EXPECT_EQ(Integer(GL_BLEND_DST_ALPHA), p.dstAlpha);
    dc_.BlendOff();
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_FALSE);
  }
  // Blending someone else switched on is not this context's to touch.
  glEnable(GL_BLEND);
  // Blending enabled outside the context is left on: BlendOff only undoes its own enable.
  dc_.BlendOff();
  EXPECT_EQ(glIsEnabled(GL_BLEND), GL_TRUE);
  // Disabling here keeps the enabled flag from leaking into later tests on the shared context.
  glDisable(GL_BLEND);
}

}  // namespace
