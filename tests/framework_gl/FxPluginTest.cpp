// The frame loop's lifecycle rules, on a real context with an effect that counts its hooks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "framework/FxPlugin.h"
#include "gl/GlFunctions.h"
#include "support/gl/GlTest.h"

namespace {

// Records each CreateResources and ReleaseResources call and a copy of every frame it is asked to
// render. resourcesOk decides whether resource creation succeeds, so the failed-init path can be
// driven.
class CountingEffect final : public fx::FxPlugin {
 public:
  explicit CountingEffect(bool resourcesOk = true) : fx::FxPlugin(FF_EFFECT), resourcesOk_(resourcesOk) {}
  int creates = 0;
  int releases = 0;
  std::vector<fx::FxFrame> frames;
  // Exposes the draw context's vertex array, so tests can see that it exists only between InitGL
  // and DeInitGL.
  GLuint VertexArray() { return GetDrawContext().vertexArray; }

 protected:
  bool CreateResources() override {
    ++creates;
    return resourcesOk_;
  }
  void ReleaseResources() override { ++releases; }
  void AbandonResources() override {}
  bool RenderFrame(const fx::FxFrame& frame) override {
    frames.push_back(frame);
    return true;
  }

 private:
  bool resourcesOk_;
};

class FxPluginTest : public testsupport::GlTest {
 protected:
  void SetUp() override {
    // The refused-input test expects a first step of exactly 1/60, which needs measured rather
    // than fixed steps.
    unsetenv("FXQOR_FIXED_DT");  // measured steps; read at the first frame of the process
    GlTest::SetUp();
    glGenTextures(1, &texture_);
    glBindTexture(GL_TEXTURE_2D, texture_);  // a name becomes a texture when first bound
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  void TearDown() override {
    glDeleteTextures(1, &texture_);
    GlTest::TearDown();
  }
  // One input of the given content and allocated sizes.
  ProcessOpenGLStruct Frame(uint32_t width, uint32_t height, uint32_t hardwareWidth, uint32_t hardwareHeight) {
    // The returned struct points into input_ and inputs_, so it stays valid after return. A later
    // call to Frame overwrites what every earlier returned struct sees.
    input_ = FFGLTextureStruct{width, height, hardwareWidth, hardwareHeight, texture_};
    inputs_[0] = &input_;
    return ProcessOpenGLStruct{1, inputs_, 0};
  }
  const FFGLViewportStruct viewport_{0, 0, 64, 32};
  GLuint texture_ = 0;
  FFGLTextureStruct input_{};
  FFGLTextureStruct* inputs_[1] = {nullptr};
};

// ProcessOpenGL is refused outside InitGL..DeInitGL, and DeInitGL is idempotent.
TEST_F(FxPluginTest, FramesOnlyBetweenInitAndDeinit) {
  CountingEffect effect;
  ProcessOpenGLStruct frame = Frame(8, 8, 8, 8);
  EXPECT_EQ(effect.ProcessOpenGL(&frame), FF_FAIL) << "before InitGL";
  ASSERT_EQ(effect.InitGL(viewport_), FF_SUCCESS);
  EXPECT_NE(effect.VertexArray(), 0u);
  EXPECT_EQ(effect.ProcessOpenGL(&frame), FF_SUCCESS);
  EXPECT_EQ(effect.DeInitGL(), FF_SUCCESS);
  EXPECT_EQ(effect.DeInitGL(), FF_SUCCESS);
  EXPECT_EQ(effect.ProcessOpenGL(&frame), FF_FAIL) << "after DeInitGL";
  EXPECT_EQ(effect.creates, 1);
  EXPECT_EQ(effect.releases, 1) << "a second DeInitGL releases nothing";
  EXPECT_EQ(effect.VertexArray(), 0u);
  EXPECT_EQ(effect.frames.size(), 1u);
  EXPECT_EQ(testsupport::DrainGlErrors(), static_cast<unsigned>(GL_NO_ERROR));
}

// Even when CreateResources fails, InitGL calls ReleaseResources once and drops the vertex array,
// so no half-made state is left.
TEST_F(FxPluginTest, FailedResourcesReleaseEverythingAndRefuseFrames) {
  CountingEffect effect(false);
  EXPECT_EQ(effect.InitGL(viewport_), FF_FAIL);
  EXPECT_EQ(effect.releases, 1);
  EXPECT_EQ(effect.VertexArray(), 0u);
  ProcessOpenGLStruct frame = Frame(8, 8, 8, 8);
  EXPECT_EQ(effect.ProcessOpenGL(&frame), FF_FAIL);
  EXPECT_TRUE(effect.frames.empty());
}

// Each refused form is tried: no inputs, a null list, a null entry, handle 0, zero width and zero
// height. Afterwards the first good frame must still have index 0 and time 1/60, showing that
// refusals neither render nor advance the clock.
TEST_F(FxPluginTest, RefusedInputsCostNoTimeAndNoFrame) {
  CountingEffect effect;
  ASSERT_EQ(effect.InitGL(viewport_), FF_SUCCESS);
  const ProcessOpenGLStruct good = Frame(8, 8, 8, 8);
  FFGLTextureStruct zeroHandle{8, 8, 8, 8, 0}, zeroWidth{0, 8, 8, 8, texture_}, zeroHeight{8, 0, 8, 8, texture_};
  FFGLTextureStruct* nullEntry[1] = {nullptr};
  FFGLTextureStruct* zeroHandleList[1] = {&zeroHandle};
  FFGLTextureStruct* zeroWidthList[1] = {&zeroWidth};
  FFGLTextureStruct* zeroHeightList[1] = {&zeroHeight};
  ProcessOpenGLStruct refused[] = {{0, good.inputTextures, 0}, {1, nullptr, 0},       {1, nullEntry, 0},
                                   {1, zeroHandleList, 0},     {1, zeroWidthList, 0}, {1, zeroHeightList, 0}};
  EXPECT_EQ(effect.ProcessOpenGL(nullptr), FF_FAIL);
  for (ProcessOpenGLStruct& r : refused) EXPECT_EQ(effect.ProcessOpenGL(&r), FF_FAIL);
  ASSERT_TRUE(effect.frames.empty());

  ProcessOpenGLStruct frame = good;
  ASSERT_EQ(effect.ProcessOpenGL(&frame), FF_SUCCESS);
  ASSERT_EQ(effect.frames.size(), 1u);
  const fx::FxFrame& first = effect.frames[0];
  EXPECT_EQ(first.frameIndex, 0u);
  EXPECT_FLOAT_EQ(first.timeStep, 1.0f / 60.0f);
  EXPECT_DOUBLE_EQ(first.time, 1.0 / 60.0);
  EXPECT_FALSE(first.beatCrossed);
  EXPECT_FALSE(first.barCrossed);
  // With no beat info ever sent, the frame carries the default tempo of 120.
  EXPECT_FLOAT_EQ(first.tempo, 120.0f);
  effect.DeInitGL();
}

// maxU and maxV are content over allocated size: 1280/2048 = 0.625 and 720/1024 = 0.703125. The
// output takes the 64x32 viewport. A hardware size of 0 gives 1.0, and a zero-width viewport makes
// the output follow the 1280x720 input.
TEST_F(FxPluginTest, FrameSizesComeFromInputAndViewport) {
  CountingEffect effect;
  ASSERT_EQ(effect.InitGL(viewport_), FF_SUCCESS);
  ProcessOpenGLStruct frame = Frame(1280, 720, 2048, 1024);
  ASSERT_EQ(effect.ProcessOpenGL(&frame), FF_SUCCESS);
  // A host whose viewport has no width: the output follows the input.
  ASSERT_EQ(effect.Resize(FFGLViewportStruct{0, 0, 0, 0}), FF_SUCCESS);
  frame = Frame(1280, 720, 0, 0);
  ASSERT_EQ(effect.ProcessOpenGL(&frame), FF_SUCCESS);
  ASSERT_EQ(effect.frames.size(), 2u);

  const fx::FxFrame& a = effect.frames[0];
  EXPECT_EQ(a.inputTexture, texture_);
  EXPECT_EQ(a.maxU, 0.625f);
  EXPECT_EQ(a.maxV, 0.703125f);
  EXPECT_EQ(a.inputWidth, 1280u);
  EXPECT_EQ(a.outputWidth, 64u);
  EXPECT_EQ(a.outputHeight, 32u);
  const fx::FxFrame& b = effect.frames[1];
  EXPECT_EQ(b.maxU, 1.0f) << "unknown hardware size";
  EXPECT_EQ(b.outputWidth, 1280u);
  EXPECT_EQ(b.outputHeight, 720u);
  EXPECT_EQ(b.frameIndex, 1u);
  effect.DeInitGL();
}

}  // namespace
