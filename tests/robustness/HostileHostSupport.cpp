/*
 * Puts the fixed frame step into the environment before the base fixture sets up, then loads and
 * initialises the plugin, failing the test at once if either step fails. Tear-down deinitialises
 * only a loaded plugin, unloads it, and then tears down the base. Frame binds the host's
 * framebuffer and viewport before the process call, as a host would.
 */
#include "HostileHostSupport.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace robust {

void HostileHost::SetUp() {
  // Set before the base SetUp and the plugin load, so it is already in the environment when the
  // plugin is loaded.
  setenv("FXQOR_FIXED_DT", kFixedStep, 1);
  HostTest::SetUp();
  ASSERT_TRUE(plugin_.Load(QORFX_PLUGIN_PATH)) << plugin_.Error();
  ASSERT_TRUE(plugin_.Initialise());
}

void HostileHost::TearDown() {
  if (plugin_.Loaded()) plugin_.Deinitialise();
  plugin_.Unload();
  HostTest::TearDown();
}

FFInstanceID HostileHost::Instantiate(uint32_t width, uint32_t height) {
  FFInstanceID instance = plugin_.Instantiate(FFGLViewportStruct{0, 0, width, height});
  EXPECT_NE(instance, nullptr) << "instantiation at " << width << "x" << height;
  return instance;
}

FFResult HostileHost::Frame(FFInstanceID instance, const FFGLTextureStruct& input, const host::HostFramebuffer& output,
                            const FFGLViewportStruct& hostViewport) {
  host::BindFramebuffer(output, hostViewport);
  return plugin_.Process(instance, &input, output.framebuffer);
}

int32_t LargestSide() {
  GLint texture = 0;
  GLint viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  // The smallest of all three, e.g. a texture limit of 16384 and viewport limits of 16384x8192
  // give 8192.
  return std::min({texture, viewport[0], viewport[1]});
}

int CountDifferent(const std::vector<float>& a, const std::vector<float>& b, float tolerance) {
  if (a.size() != b.size()) return -1;
  int count = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(std::fabs(a[i] - b[i]) <= tolerance)) ++count;
  return count;
}

}  // namespace robust
