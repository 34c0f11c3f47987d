// Shared fixture of the pass tests: a real GL context, the pass's program as the effect builds
// it, and small deterministic pictures.
#pragma once

#include <cstdint>
#include <string>

#include "support/gl/GlTest.h"
#include "support/gl/PassTestUtil.h"
#include "support/reference/Passes.h"

namespace passtest {

class PassTest : public testsupport::GlTest {
 protected:
  // Builds the pass's program; fails the test when it does not.
  void BuildPass(PassDraw& pass, tide::PassId id) { ASSERT_TRUE(pass.Build(id)) << pass.program.buildLog; }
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

}  // namespace passtest
