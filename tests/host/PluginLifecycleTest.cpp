// The real plugin driven through a host's whole sequence on a headless context, twice in one
// process (hosts unload and reload plugins), with 8-bit and float pictures and framebuffers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/Environment.h"
#include "support/ImageStats.h"
#include "support/host/HostTestSupport.h"

namespace {

using hosttest::HostTest;

// Pairs the input texture's format with the output framebuffer's format for one round.
struct Round {
  host::PixelFormat input;
  host::PixelFormat output;
};

// The picture's colour is premultiplied: even columns have alpha 1 and odd columns 0.5. At x=3 and
// width 40 the red value is 0.5*3/40 = 0.0375.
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

// Measured 0.0008 and 0.0006 on llvmpipe: one 8-bit step on average leaves room for other drivers.
constexpr double kFormatTolerance = 1.0 / 255.0;

// Each round loads, runs and unloads the plugin again in the same process.
TEST_F(PluginLifecycle, HostSequenceRunsTwiceInOneProcess) {
  const Round rounds[] = {{host::PixelFormat::Rgba8, host::PixelFormat::Rgba8},
                          {host::PixelFormat::Rgba16F, host::PixelFormat::Rgba16F},
                          {host::PixelFormat::Rgba32F, host::PixelFormat::Rgba8}};
  const FFGLViewportStruct viewport{3, 5, 37, 21};  // odd, and not at the origin
  const float magenta[4] = {1.0f, 0.0f, 1.0f, 1.0f};
  // A fixed step, so that every round draws the same moment.
  ASSERT_TRUE(testenv::Set("FXQOR_FIXED_DT", "0.0333333"));
  // Holds the first round's pixels as the reference for the later rounds.
  std::vector<float> first;
  for (const Round& round : rounds) {
    SCOPED_TRACE(static_cast<int>(round.input));
    host::PluginHost plugin;
    ASSERT_TRUE(plugin.Load(QORFX_PLUGIN_PATH)) << plugin.Error();
    host::PluginDescription info;
    ASSERT_TRUE(plugin.GetInfo(info));
    ASSERT_TRUE(plugin.Initialise());
    // The plugin must report 28 parameters; the indices set below depend on this count.
    ASSERT_EQ(plugin.NumParameters(), 28u);

    host::HostFramebuffer output;
    ASSERT_TRUE(host::CreateFramebuffer(output, 48, 32, round.output));
    host::HostTexture input;
    // One picture in every format; the 8-bit one in a padded texture, as some hosts hand it.
    const std::vector<float> ramp = PremultipliedRamp(40, 24);
    if (round.input == host::PixelFormat::Rgba8) {
      std::vector<uint8_t> bytes(ramp.size());
      // Rounds to the nearest byte, so 0.0375 becomes 0.0375*255+0.5 = 10.06, which is stored as
      // 10.
      for (std::size_t i = 0; i < ramp.size(); ++i) bytes[i] = static_cast<uint8_t>(ramp[i] * 255.0f + 0.5f);
      // The 40x24 picture sits in a 64x32 texture.
      ASSERT_TRUE(host::UploadTexture(input, round.input, 40, 24, bytes.data(), 64, 32));
    } else {
      ASSERT_TRUE(host::UploadTexture(input, round.input, 40, 24, ramp.data()));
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
      // Magenta is cleared before each frame, so any pixel the plugin leaves undrawn still shows
      // magenta.
      host::ClearFramebuffer(output, magenta);
      EXPECT_TRUE(plugin.SetTime(instance, 1000.0 * frame));
      EXPECT_TRUE(plugin.SetBeatInfo(instance, 128.0f, 0.1f * static_cast<float>(frame)));
      host::BindFramebuffer(output, viewport);
      ASSERT_EQ(plugin.Process(instance, &input.record, output.framebuffer), FF_SUCCESS);
      // An empty join means the plugin left no GL state different from the defaults.
      EXPECT_EQ(hosttest::Join(hosttest::DefaultStateDifferences(output.framebuffer, viewport)), "");
    }
    // The same picture whatever the formats: a float input or target read or written at another
    // scale, unclamped or unpremultiplied shows against the 8-bit round.
    const std::vector<float> pixels = host::ReadPixels(output);
    const host::ImageView drawn(pixels, 48, 32);
    if (first.empty()) {
      first = pixels;
      // Pixel (10,10) lies inside the viewport, which spans x 3 to 39 and y 5 to 25, so magenta
      // there means nothing was drawn.
      const float* p = &pixels[(10 * 48 + 10) * 4];
      EXPECT_FALSE(p[0] == 1.0f && p[1] == 0.0f && p[2] == 1.0f && p[3] == 1.0f) << "the plugin drew nothing";
    } else {
      // A mean over the whole framebuffer also includes the untouched magenta margin, which is the
      // same in every round.
      EXPECT_LT(host::MeanAbsDifference(drawn, host::ImageView(first, 48, 32)), kFormatTolerance);
    }

    // The new viewport is smaller and sits at the origin, so stale size state inside the plugin
    // would show here.
    const FFGLViewportStruct resized{0, 0, 24, 16};
    EXPECT_TRUE(plugin.Resize(instance, resized));
    host::BindFramebuffer(output, resized);
    EXPECT_EQ(plugin.Process(instance, &input.record, output.framebuffer), FF_SUCCESS);
    EXPECT_EQ(hosttest::Join(hosttest::DefaultStateDifferences(output.framebuffer, resized)), "");

    EXPECT_TRUE(plugin.Deinstantiate(instance));
    // Tearing an instance down must also leave the GL state at its defaults.
    EXPECT_EQ(hosttest::Join(hosttest::DefaultStateDifferences(output.framebuffer, resized)), "");
    EXPECT_TRUE(plugin.Deinitialise());
    input.Release();
    output.Release();
    // Unloading here is what makes the next round a true reload.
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
  // Both instances share one loaded plugin and one framebuffer.
  FFInstanceID b = plugin.Instantiate(viewport);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(plugin.SetFloat(a, 1, 0.2f));
  // b keeps its own value of 0.75 for parameter 1 after a is changed.
  EXPECT_EQ(plugin.GetFloat(b, 1), 0.75f) << "instances keep their own values";
  EXPECT_EQ(plugin.Process(a, &input.record, output.framebuffer), FF_SUCCESS);
  EXPECT_TRUE(plugin.Deinstantiate(a));
  // b must still process after a is gone, so freeing one instance must not release resources the
  // other uses.
  EXPECT_EQ(plugin.Process(b, &input.record, output.framebuffer), FF_SUCCESS);
  EXPECT_TRUE(plugin.Deinstantiate(b));
  EXPECT_TRUE(plugin.Deinitialise());
  input.Release();
  output.Release();
}

}  // namespace
