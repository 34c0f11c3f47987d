// A buffer of the pipeline that cannot be made: the target says so, and the frame answers
// FF_FAIL, draws nothing, leaves the host's state alone and tries again on the next frame.
// The driver's refusal is simulated by wrapping one slot of the function table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "effect/Tidewrap.h"
#include "ffgl/FfglAbi.h"
#include "ffglhost/HostGl.h"
#include "gl/GlFunctions.h"
#include "gl/RenderTarget.h"
#include "support/gl/GlTest.h"
#include "support/host/HostTestSupport.h"

namespace {

// While this is true, RefusingCheck reports every framebuffer as incomplete, whatever the driver
// found.
bool gRefuseFramebuffers = false;
int gStatusChecks = 0;
PFNGLCHECKFRAMEBUFFERSTATUSPROC gRealCheck = nullptr;

// The real check still runs before the answer is chosen, so the driver sees the same calls either
// way; gStatusChecks counts each call so a test can tell whether a frame tried to build its
// buffers.
GLenum APIENTRY RefusingCheck(GLenum target) {
  ++gStatusChecks;
  const GLenum real = gRealCheck(target);
  return gRefuseFramebuffers ? GL_FRAMEBUFFER_UNSUPPORTED : real;
}

class TargetFailureTest : public testsupport::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    // On a fatal set-up failure the function table is left unwrapped and gRealCheck untouched, so
    // TearDown restores nothing it did not replace.
    if (HasFatalFailure()) return;
    gRealCheck = fxgl::gl.glCheckFramebufferStatus;
    fxgl::gl.glCheckFramebufferStatus = &RefusingCheck;
    gRefuseFramebuffers = false;
    gStatusChecks = 0;
  }
  void TearDown() override {
    // Puts the driver's own check back so later tests in the process see real completeness
    // answers.
    if (gRealCheck != nullptr) fxgl::gl.glCheckFramebufferStatus = gRealCheck;
    GlTest::TearDown();
  }
};

TEST_F(TargetFailureTest, EnsureReportsATargetThatCouldNotBeMade) {
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  fxgl::RenderTarget t;
  struct Case {
    const char* what;
    int32_t width, height;
    bool refuse;
  };
  // The first three cases fail on their size alone; only the last depends on the wrapped check
  // refusing a framebuffer that would otherwise be complete.
  for (const Case& c :
       {Case{"zero width", 0, 16, false}, Case{"negative height", 16, -4, false},
        Case{"wider than the GL limit", largest + 1, 16, false}, Case{"framebuffer incomplete", 32, 16, true}}) {
    SCOPED_TRACE(c.what);
    gRefuseFramebuffers = c.refuse;
    // Asked twice so a failed call is shown to leave nothing behind that changes the next answer.
    for (int call = 0; call < 2; ++call)
      EXPECT_EQ(t.Ensure(c.width, c.height, GL_RGBA16F, GL_LINEAR, GL_CLAMP_TO_EDGE), fxgl::EnsureResult::Failed);
    // A failure keeps both names at zero and leaves no GL error pending.
    EXPECT_EQ(t.framebuffer, 0u);
    EXPECT_EQ(t.color.name, 0u);
    EXPECT_EQ(testsupport::DrainGlErrors(), static_cast<unsigned>(GL_NO_ERROR));
  }
  gRefuseFramebuffers = false;
  // Once refusal stops, the same target recovers: the first call builds it, the second finds it
  // matching and keeps it.
  EXPECT_EQ(t.Ensure(32, 16, GL_RGBA16F, GL_LINEAR, GL_CLAMP_TO_EDGE), fxgl::EnsureResult::Remade);
  EXPECT_EQ(t.Ensure(32, 16, GL_RGBA16F, GL_LINEAR, GL_CLAMP_TO_EDGE), fxgl::EnsureResult::Kept);
  t.Release();
}

TEST_F(TargetFailureTest, AFrameWhoseBuffersCannotBeMadeFailsCleanlyAndTheNextFrameRetries) {
  setenv("FXQOR_FIXED_DT", "0.04", 1);
  host::HostFramebuffer output;
  ASSERT_TRUE(host::CreateFramebuffer(output, 48, 32, host::PixelFormat::Rgba8));
  host::HostTexture input;
  hosttest::MakeInput(input, 48, 32);
  const FFGLViewportStruct viewport{0, 0, 48, 32};
  auto effect = std::make_unique<tide::Tidewrap>();
  ASSERT_EQ(effect->InitGL(viewport), FF_SUCCESS);

  // Clearing to the marker before each frame lets ChannelsOffMarker show whether the frame drew
  // anything.
  auto frame = [&] {
    host::ClearFramebuffer(output, hosttest::kMarker);
    host::BindFramebuffer(output, viewport);
    FFGLTextureStruct texture = input.record;
    FFGLTextureStruct* list[1] = {&texture};
    ProcessOpenGLStruct process{1, list, output.framebuffer};
    return effect->ProcessOpenGL(&process);
  };

  // The first frame makes every buffer; then a resize makes them again.
  for (const char* when : {"first frame", "after a resize"}) {
    SCOPED_TRACE(when);
    gRefuseFramebuffers = true;
    hosttest::ExpectRefusedFrames(
        [&] {
          const int checksBefore = gStatusChecks;
          const FFResult result = frame();
          // A count that did not grow would mean the frame reused an earlier failure instead of
          // trying to make its buffers again.
          EXPECT_GT(gStatusChecks, checksBefore) << "the frame did not try to make its buffers again";
          return result;
        },
        output, viewport, 2);
    gRefuseFramebuffers = false;
    EXPECT_EQ(frame(), FF_SUCCESS);
    EXPECT_GT(hosttest::ChannelsOffMarker(output), 0) << "the recovered frame drew nothing";
    EXPECT_EQ(hosttest::Join(hosttest::DefaultStateDifferences(output.framebuffer, viewport)), "");
    // The new size forces the second pass to rebuild every buffer.
    ASSERT_EQ(effect->Resize(FFGLViewportStruct{0, 0, 40, 30}), FF_SUCCESS);
  }

  effect->DeInitGL();
  input.Release();
  output.Release();
}

}  // namespace
