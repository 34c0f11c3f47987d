// What a host gets back from every GL call: its own framebuffer and viewport, and the FFGL
// default state everywhere else. The probe binds textures on several units, blends, and
// draws into its own framebuffer at its own viewport, as a real pipeline does.
#include <gtest/gtest.h>

#include "support/host/HostTestSupport.h"

namespace {

using hosttest::DefaultStateDifferences;
using hosttest::HostTest;
using hosttest::Join;

class GlState : public HostTest {
 protected:
  void RunHostSequence(host::PluginHost& plugin) {
    host::HostFramebuffer output;
    ASSERT_TRUE(host::CreateFramebuffer(output, 48, 32, host::PixelFormat::Rgba8));
    host::HostTexture input;
    hosttest::MakeInput(input, 20, 12);
    const FFGLViewportStruct viewport{3, 5, 37, 21};

    host::BindFramebuffer(output, viewport);
    FFInstanceID instance = plugin.Instantiate(viewport);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(Join(DefaultStateDifferences(output.framebuffer, viewport)), "") << "after instantiate";
    for (int frame = 0; frame < 2; ++frame) {
      host::BindFramebuffer(output, viewport);
      ASSERT_EQ(plugin.Process(instance, &input.record, output.framebuffer), FF_SUCCESS);
      EXPECT_EQ(Join(DefaultStateDifferences(output.framebuffer, viewport)), "") << "after frame " << frame;
    }
    EXPECT_TRUE(plugin.Deinstantiate(instance));
    EXPECT_EQ(Join(DefaultStateDifferences(output.framebuffer, viewport)), "") << "after deinstantiate";
    input.Release();
    output.Release();
  }
};

TEST_F(GlState, TidewrapLeavesTheDefaultState) {
  host::PluginHost plugin;
  ASSERT_TRUE(plugin.Load(QORFX_PLUGIN_PATH)) << plugin.Error();
  ASSERT_TRUE(plugin.Initialise());
  RunHostSequence(plugin);
  plugin.Deinitialise();
}

TEST_F(GlState, FrameLoopRestoresWhatAnEffectDisturbs) {
  hosttest::Probe probe;
  ASSERT_TRUE(probe.Load());
  RunHostSequence(probe.Plugin());
  EXPECT_EQ(probe.Frames().size(), 2u) << "the probe ran its frames";
}

}  // namespace
