// Frame timing and beats as an effect receives them, seen through the probe plugin.
// FXQOR_FIXED_DT is read once per process at the first frame, so each test that sets it
// must run in a process of its own (ctest runs every test separately).
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "support/Environment.h"
#include "support/host/HostTestSupport.h"

namespace {

using hosttest::HostTest;

class ProbeTiming : public HostTest {
 protected:
  // Instantiates the probe and runs `frames` frames, calling `beforeFrame(i)` before each.
  template <class BeforeFrame>
  std::vector<QorFXProbeFrame> Run(int frames, BeforeFrame beforeFrame) {
    if (!probe_.Load()) return {};
    host::PluginHost& plugin = probe_.Plugin();
    host::HostFramebuffer output;
    EXPECT_TRUE(host::CreateFramebuffer(output, 16, 16, host::PixelFormat::Rgba8));
    host::HostTexture input;
    hosttest::MakeInput(input, 16, 16);
    const FFGLViewportStruct viewport{0, 0, 16, 16};
    host::BindFramebuffer(output, viewport);
    instance_ = plugin.Instantiate(viewport);
    EXPECT_NE(instance_, nullptr);
    for (int i = 0; i < frames && instance_ != nullptr; ++i) {
      beforeFrame(i);
      EXPECT_EQ(plugin.Process(instance_, &input.record, output.framebuffer), FF_SUCCESS);
    }
    if (instance_ != nullptr) plugin.Deinstantiate(instance_);
    input.Release();
    output.Release();
    return probe_.Frames();
  }
  hosttest::Probe probe_;
  FFInstanceID instance_ = nullptr;
};

TEST_F(ProbeTiming, FixedStepGivesExactBeatsAndBars) {
  ASSERT_TRUE(testenv::Set("FXQOR_FIXED_DT", "0.0625"));
  const std::vector<QorFXProbeFrame> frames = Run(33, [](int) {});
  testenv::Unset("FXQOR_FIXED_DT");
  ASSERT_EQ(frames.size(), 33u);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const QorFXProbeFrame& f = frames[i];
    const int n = static_cast<int>(i) + 1;  // frames counted from 1
    SCOPED_TRACE(n);
    EXPECT_EQ(f.frameIndex, i);
    EXPECT_EQ(f.timeStep, 0.0625f);
    EXPECT_EQ(f.tempo, 120.0f);
    // 120 beats per minute at 1/16 s: exactly 1/8 beat per frame, no rounding anywhere.
    EXPECT_EQ(f.beatPosition, 0.125 * n);
    EXPECT_EQ(f.beatCrossed != 0, n % 8 == 0);
    EXPECT_EQ(f.barCrossed != 0, n == 32);
  }
  EXPECT_EQ(frames[15].time, 1.0) << "16 frames of 1/16 s";
}

TEST_F(ProbeTiming, HostBeatInfoReachesTheFrame) {
  const std::vector<QorFXProbeFrame> frames = Run(3, [this](int i) {
    host::PluginHost& plugin = probe_.Plugin();
    if (i == 0) plugin.SetBeatInfo(instance_, 140.0f, 0.25f);
    if (i == 1) plugin.SetBeatInfo(instance_, 0.5f, 0.5f);  // tempo refused, phase taken
  });
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].tempo, 140.0f);
  EXPECT_EQ(frames[1].tempo, 140.0f);
  // The phase moved from 0.25 to 0.5: the host leads, at 4 beats per bar.
  EXPECT_EQ(frames[1].beatPosition, 2.0);
  EXPECT_EQ(frames[1].barPhase, 0.5f);
  EXPECT_EQ(frames[2].beatPosition, 2.0) << "a standing phase stands the beat";
}

}  // namespace
