/*
 * Sets up a headless OpenGL 4.1 context per test and destroys it afterwards.
 */
#include "support/ContextTest.h"

namespace testsupport {

void ContextTest::SetUp() { ASSERT_TRUE(context_.Create(4, 1)) << "no OpenGL 4.1 core context: " << context_.Error(); }

void ContextTest::TearDown() { context_.Destroy(); }

}  // namespace testsupport
