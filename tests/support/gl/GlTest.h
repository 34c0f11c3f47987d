// Test fixture with a real headless OpenGL 4.1 core context and the GL function table loaded.
// A test that cannot get its context fails; it never skips.
#pragma once

#include <gtest/gtest.h>

#include "HeadlessContext.h"

namespace testsupport {

class GlTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  host::HeadlessContext context_;
};

// Reads and clears every pending GL error and returns the first (GL_NO_ERROR when none); the
// caller decides whether that fails its test.
unsigned DrainGlErrors();

}  // namespace testsupport
