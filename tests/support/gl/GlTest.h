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

// Fails the current test if GL reports an error; returns the error for messages.
unsigned DrainGlErrors();

}  // namespace testsupport
