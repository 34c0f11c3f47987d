// What both steady-frame tests measure: the effect on a small performer picture, drawn into an
// RGBA16F target, after the first frames in which it makes its buffers.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "effect/Tidewrap.h"
#include "ffgl/FfglAbi.h"
#include "gl/RenderTarget.h"
#include "performer/Performer.h"
#include "support/gl/GlTest.h"

namespace pipelinetest {

class SteadyFrameTest : public testsupport::GlTest {
 protected:
  static constexpr int kW = 96;
  static constexpr int kH = 54;

  void SetUp() override {
    GlTest::SetUp();
    if (HasFatalFailure()) return;
    std::vector<float> pixels;
    ASSERT_TRUE(host::RenderPerformer(1.0, kW, kH, pixels));
    ASSERT_TRUE(fxgl::CreateTexture(input_, kW, kH, GL_RGBA32F, GL_LINEAR, GL_CLAMP_TO_EDGE, pixels.data(), GL_RGBA,
                                    GL_FLOAT, false));
    ASSERT_TRUE(output_.Create(kW, kH, GL_RGBA16F, GL_LINEAR, GL_CLAMP_TO_EDGE));
    effect_ = std::make_unique<tide::Tidewrap>();
    ASSERT_EQ(effect_->InitGL(FFGLViewportStruct{0, 0, kW, kH}), FF_SUCCESS);
    texture_ = FFGLTextureStruct{kW, kH, kW, kH, input_.name};
    inputs_[0] = &texture_;
    process_ = ProcessOpenGLStruct{1, inputs_, output_.framebuffer};
    for (int i = 0; i < 3; ++i) ASSERT_EQ(effect_->ProcessOpenGL(&process_), FF_SUCCESS);
  }

  void TearDown() override {
    if (effect_) effect_->DeInitGL();
    output_.Release();
    if (input_.name != 0) glDeleteTextures(1, &input_.name);
    GlTest::TearDown();
  }

  std::unique_ptr<tide::Tidewrap> effect_;
  ProcessOpenGLStruct process_{};

 private:
  fxgl::Texture input_;
  fxgl::RenderTarget output_;
  FFGLTextureStruct texture_{};
  FFGLTextureStruct* inputs_[1] = {nullptr};
};

}  // namespace pipelinetest
