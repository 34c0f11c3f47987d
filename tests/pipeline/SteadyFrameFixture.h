// What both steady-frame tests measure: the effect on a small performer picture, drawn into an
// RGBA16F target, after the first frames in which it makes its buffers and builds its
// composite's programs ahead of need (one a frame). Each test runs at two
// sizes: a short field, and a tall one that takes the noise pass.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/CompositePrograms.h"
#include "effect/Tidewrap.h"
#include "ffgl/FfglAbi.h"
#include "gl/RenderTarget.h"
#include "performer/Performer.h"
#include "support/gl/GlTest.h"

namespace pipelinetest {

struct OutputSize {
  int width;
  int height;
};

inline const OutputSize kSteadyFrameSizes[] = {{96, 54}, {24, 1000}};

class SteadyFrameTest : public testsupport::GlTest, public ::testing::WithParamInterface<OutputSize> {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    if (HasFatalFailure()) return;
    const int kW = GetParam().width, kH = GetParam().height;
    std::vector<float> pixels;
    ASSERT_TRUE(host::RenderPerformer(1.0, kW, kH, pixels));
    ASSERT_TRUE(fxgl::CreateTexture(input_, kW, kH, GL_RGBA32F, GL_LINEAR, GL_CLAMP_TO_EDGE, pixels.data(), GL_RGBA,
                                    GL_FLOAT, false));
    ASSERT_TRUE(output_.Create(kW, kH, GL_RGBA16F, GL_LINEAR, GL_CLAMP_TO_EDGE));
    effect_ = std::make_unique<tide::Tidewrap>();
    ASSERT_EQ(effect_->InitGL(FFGLViewportStruct{0, 0, static_cast<uint32_t>(kW), static_cast<uint32_t>(kH)}),
              FF_SUCCESS);
    const auto w = static_cast<uint32_t>(kW), h = static_cast<uint32_t>(kH);
    texture_ = FFGLTextureStruct{w, h, w, h, input_.name};
    inputs_[0] = &texture_;
    process_ = ProcessOpenGLStruct{1, inputs_, output_.framebuffer};
    for (std::size_t i = 0; i < tide::CompositePrograms::kCount; ++i)
      ASSERT_EQ(effect_->ProcessOpenGL(&process_), FF_SUCCESS);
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

inline std::string SteadyFrameSizeName(const ::testing::TestParamInfo<OutputSize>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

}  // namespace pipelinetest
