// The real plugin driven through a host's whole sequence on a headless context, twice in one
// process (hosts unload and reload plugins), with 8-bit and float pictures and framebuffers.
#include <gtest/gtest.h>

#include <vector>

#include "support/host/HostTestSupport.h"

namespace {

using hosttest::HostTest;

struct Round {
  host::PixelFormat input;
  host::PixelFormat output;
};

std::vector<float> PremultipliedRamp(uint32_t width, uint32_t height) {
  std::vector<float> pixels(static_cast<std::size_t>(width) * height * 4);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      float* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
      const float alpha = (x % 2 == 0) ? 1.0f : 0.5f;
      p[0] = alpha * static_cast<float>(x) / static_cast<float>(width);
      p[1] = alpha * static_cast<float>(y) / static_cast<float>(height);
      p[2] = alpha * 0.5f;
      p[3] = alpha;
    }
  return pixels;
}

class PluginLifecycle : public HostTest {};

TEST_F(PluginLifecycle, HostSequenceRunsTwiceInOneProcess) {
  const Round rounds[] = {{host::PixelFormat::Rgba8, host::PixelFormat::Rgba8},
                          {host::PixelFormat::Rgba16F, host::PixelFormat::Rgba16F},
                          {host::PixelFormat::Rgba32F, host::PixelFormat::Rgba8}};
  const FFGLViewportStruct viewport{3, 5, 37, 21};  // odd, and not at the origin
  const float magenta[4] = {1.0f, 0.0f, 1.0f, 1.0f};
  for (const Round& round : rounds) {
    SCOPED_TRACE(static_cast<int>(round.input));
    host::PluginHost plugin;
    ASSERT_TRUE(plugin.Load(QORFX_PLUGIN_PATH)) << plugin.Error();
    host::PluginDescription info;
    ASSERT_TRUE(plugin.GetInfo(info));
    ASSERT_TRUE(plugin.Initialise());
    ASSERT_EQ(plugin.NumParameters(), 28u);

    host::HostFramebuffer output;
    ASSERT_TRUE(host::CreateFramebuffer(output, 48, 32, round.output));
    host::HostTexture input;
    if (round.input == host::PixelFormat::Rgba8) {
      hosttest::MakeInput(input, 40, 24, 64, 32);
    } else {
      const std::vector<float> pixels = PremultipliedRamp(40, 24);
      ASSERT_TRUE(host::UploadTexture(input, round.input, 40, 24, pixels.data()));
    }

    host::BindFramebuffer(output, viewport);
    FFInstanceID instance = plugin.Instantiate(viewport);
    ASSERT_NE(instance, nullptr);
    const SetHostinfoStruct hostInfo{"qorfx tests", "1"};
    EXPECT_EQ(plugin.Call(FF_SET_HOSTINFO, MixedFromPointer(&hostInfo), instance).UIntValue, FF_SUCCESS);
    EXPECT_TRUE(plugin.SetFloat(instance, 0, 3.0f));    // Style: Mercury
    EXPECT_TRUE(plugin.SetFloat(instance, 16, 1.0f));   // Splash
    EXPECT_TRUE(plugin.SetFloat(instance, 25, 0.75f));  // Mix

    for (int frame = 0; frame < 3; ++frame) {
      host::ClearFramebuffer(output, magenta);
      EXPECT_TRUE(plugin.SetTime(instance, 1000.0 * frame));
      EXPECT_TRUE(plugin.SetBeatInfo(instance, 128.0f, 0.1f * static_cast<float>(frame)));
      host::BindFramebuffer(output, viewport);
      ASSERT_EQ(plugin.Process(instance, &input.record, output.framebuffer), FF_SUCCESS);
      EXPECT_EQ(hosttest::Join(hosttest::DefaultStateDifferences(output.framebuffer, viewport)), "");
    }
    // The plugin drew into the host's framebuffer: the host's fill is gone inside the output.
    const std::vector<float> pixels = host::ReadPixels(output);
    const float* p = &pixels[(10 * 48 + 10) * 4];
    EXPECT_FALSE(p[0] == 1.0f && p[1] == 0.0f && p[2] == 1.0f && p[3] == 1.0f);

    const FFGLViewportStruct resized{0, 0, 24, 16};
    EXPECT_TRUE(plugin.Resize(instance, resized));
    host::BindFramebuffer(output, resized);
    EXPECT_EQ(plugin.Process(instance, &input.record, output.framebuffer), FF_SUCCESS);
    EXPECT_EQ(hosttest::Join(hosttest::DefaultStateDifferences(output.framebuffer, resized)), "");

    EXPECT_TRUE(plugin.Deinstantiate(instance));
    EXPECT_EQ(hosttest::Join(hosttest::DefaultStateDifferences(output.framebuffer, resized)), "");
    EXPECT_TRUE(plugin.Deinitialise());
    input.Release();
    output.Release();
    plugin.Unload();
  }
}

TEST_F(PluginLifecycle, SeveralInstancesLiveSideBySide) {
  host::PluginHost plugin;
  ASSERT_TRUE(plugin.Load(QORFX_PLUGIN_PATH)) << plugin.Error();
  ASSERT_TRUE(plugin.Initialise());
  host::HostFramebuffer output;
  ASSERT_TRUE(host::CreateFramebuffer(output, 32, 16, host::PixelFormat::Rgba8));
  host::HostTexture input;
  hosttest::MakeInput(input, 32, 16);
  const FFGLViewportStruct viewport{0, 0, 32, 16};
  host::BindFramebuffer(output, viewport);
  FFInstanceID a = plugin.Instantiate(viewport);
  FFInstanceID b = plugin.Instantiate(viewport);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(plugin.SetFloat(a, 1, 0.2f));
  EXPECT_EQ(plugin.GetFloat(b, 1), 0.75f) << "instances keep their own values";
  EXPECT_EQ(plugin.Process(a, &input.record, output.framebuffer), FF_SUCCESS);
  EXPECT_TRUE(plugin.Deinstantiate(a));
  EXPECT_EQ(plugin.Process(b, &input.record, output.framebuffer), FF_SUCCESS);
  EXPECT_TRUE(plugin.Deinstantiate(b));
  EXPECT_TRUE(plugin.Deinitialise());
  input.Release();
  output.Release();
}

}  // namespace
