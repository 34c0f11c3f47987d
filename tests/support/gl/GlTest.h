// The context fixture with the plugin's GL function table loaded on it.
#pragma once

#include <gtest/gtest.h>

#include "support/ContextTest.h"

namespace testsupport {

class GlTest : public ContextTest {
 protected:
  void SetUp() override;
};

// Reads and clears every pending GL error and returns the first (GL_NO_ERROR when none); the
// caller decides whether that fails its test.
unsigned DrainGlErrors();

}  // namespace testsupport
