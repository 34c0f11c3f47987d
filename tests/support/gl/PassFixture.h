// Shared fixture of the pass tests: a real GL context, the pass's program as the effect builds
// it, and small deterministic pictures.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gl/GlFunctions.h"
#include "gl/RenderTarget.h"
#include "support/gl/GlTest.h"
#include "support/gl/PassTestUtil.h"
#include "support/gl/TexelCompare.h"
#include "support/reference/Passes.h"

namespace passtest {

using testsupport::ExpectTexelsNear;
using testsupport::TexelCheck;

// The warp pass's two outputs: the warps and their slopes.
struct WarpPictures {
  ref::Image warps, slopes;
};

class PassTest : public testsupport::GlTest {
 protected:
  // Builds the pass's program; fails the test when it does not.
  void BuildPass(PassDraw& pass, tide::PassId id) { ASSERT_TRUE(pass.Build(id)) << pass.program.buildLog; }

  // The field pass over `wake` and the warp pass's pictures, at the record's size.
  std::vector<ref::vec4> DrawField(const ref::Image& wake, const WarpPictures& warps, const ref::FieldUniforms& u) {
    PassDraw pass;
    BuildPass(pass, tide::PassId::Field);
    fxgl::Texture wakeTexture, warpTexture, slopeTexture;
    EXPECT_TRUE(Upload(wakeTexture, wake));
    EXPECT_TRUE(Upload(warpTexture, warps.warps));
    EXPECT_TRUE(Upload(slopeTexture, warps.slopes));
    pass.Bind(u.wakeUnit, wakeTexture.name);
    pass.Bind(u.warpUnit, warpTexture.name);
    pass.Bind(u.warpSlopesUnit, slopeTexture.name);
    pass.Apply(u);
    std::vector<ref::vec4> out = pass.Draw(static_cast<int>(u.res.x), static_cast<int>(u.res.y));
    Release(wakeTexture);
    Release(warpTexture);
    Release(slopeTexture);
    pass.Release();
    return out;
  }
};

// A pass test that draws into targets of its own: one full-screen triangle, or `tiles`
// instances of the four-vertex strip that the field's and the composite's tiles are drawn with.
class TiledPassTest : public PassTest {
 protected:
  void SetUp() override {
    PassTest::SetUp();
    fxgl::gl.glGenVertexArrays(1, &vertexArray_);
  }
  void TearDown() override {
    fxgl::gl.glDeleteVertexArrays(1, &vertexArray_);
    PassTest::TearDown();
  }

  void DrawInto(const fxgl::RenderTarget& target, int tiles) {
    fxgl::BindTarget(target);
    glDisable(GL_BLEND);
    fxgl::gl.glBindVertexArray(vertexArray_);
    if (tiles == 0)
      glDrawArrays(GL_TRIANGLES, 0, 3);
    else
      fxgl::gl.glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, tiles);
    fxgl::gl.glBindVertexArray(0);
  }

  GLuint vertexArray_ = 0;
};

// Deterministic values in [0, 1) (a 32-bit LCG), so every run draws the same pictures.
class Lcg {
 public:
  explicit Lcg(uint32_t seed) : state_(seed) {}
  float Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<float>(state_ >> 8) / 16777216.0f;
  }

 private:
  uint32_t state_;
};

inline ref::vec2 PixelUv(int x, int y, int width, int height) {
  return ref::vec2((static_cast<float>(x) + 0.5f) / static_cast<float>(width),
                   (static_cast<float>(y) + 0.5f) / static_cast<float>(height));
}

// Wake falling from 0.9 on the left to 0 three quarters of the way across, rising a little
// with y: the picture holds deep water, the sheet's edge band and dry wake.
inline ref::Image WakeRamp(int width, int height) {
  ref::Image wake(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float u = (x + 0.5f) / width, v = (y + 0.5f) / height;
      wake.at(x, y) = ref::vec4(std::max(0.0f, 0.9f - 1.2f * u + 0.1f * v));
    }
  return wake;
}

// The warp pass's two pictures from the model, at the given size.
inline WarpPictures ModelWarps(int width, int height, float aspect, float time, float drift) {
  ref::WarpUniforms u;
  u.aspect = aspect;
  u.time = time;
  u.drift = drift;
  WarpPictures out{ref::Image(width, height), ref::Image(width, height)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const ref::WarpTexels t = ref::warpPass(u, PixelUv(x, y, width, height));
      out.warps.at(x, y) = t.warps;
      out.slopes.at(x, y) = t.slopes;
    }
  return out;
}

}  // namespace passtest
