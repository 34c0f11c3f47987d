#include <cstring>

#include "gl/GlFunctions.h"
#include "support/gl/GlTest.h"

namespace {

using testsupport::GlTest;

// The test context itself, as every GL test gets it.
class HeadlessContext : public GlTest {};

TEST_F(HeadlessContext, ContextIsCoreProfileAtLeast41) {
  GLint major = 0, minor = 0, mask = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &mask);
  EXPECT_GE(major * 10 + minor, 41);
  EXPECT_TRUE(mask & GL_CONTEXT_CORE_PROFILE_BIT);
  EXPECT_EQ(fxgl::GetGlLoadState(), fxgl::GlLoadState::Loaded);
}

}  // namespace
