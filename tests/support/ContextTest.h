// Fixture with a real headless OpenGL 4.1 core context, as hosts give their plugins, current
// for the whole test. A test that cannot get its context fails; it never skips.
#pragma once

#include <gtest/gtest.h>

#include "ffglhost/HeadlessContext.h"

namespace testsupport {

class ContextTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  host::HeadlessContext context_;
};

}  // namespace testsupport
