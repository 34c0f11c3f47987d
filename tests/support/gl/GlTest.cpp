#include "support/gl/GlTest.h"

#include "gl/GlFunctions.h"

namespace testsupport {

void GlTest::SetUp() {
  ContextTest::SetUp();
  if (HasFatalFailure()) return;
  // Each test process loads the table afresh on its own context.
  fxgl::ResetGlLoaderForTesting(fxgl::PlatformGlLookups());
  ASSERT_TRUE(fxgl::LoadGlFunctions()) << "GL entry points missing on this context";
}

unsigned DrainGlErrors() {
  unsigned first = GL_NO_ERROR;
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError())
    if (first == GL_NO_ERROR) first = e;
  return first;
}

}  // namespace testsupport
