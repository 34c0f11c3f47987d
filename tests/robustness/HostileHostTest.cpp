// What a host we do not control may hand the plugin: sizes past the GL limits, a handle that
// names no texture, its scissor test left on, a pixel-unpack buffer left bound. Each refused
// frame answers FF_FAIL, draws nothing and leaves the host's state as it was; each accepted one
// gives the picture it gives to a tidy host.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "HostileHostSupport.h"

namespace {

using hosttest::DefaultStateDifferences;
using hosttest::Join;
using robust::CountDifferent;

constexpr uint32_t kQuality = 21;
constexpr float kQualityLow = 1.0f;
constexpr float kMarker[4] = {0.25f, 0.5f, 0.75f, 1.0f};
constexpr float kExact = 0.5f / 255.0f;
// The marker in 8 bits: 0.5 becomes 128 / 255.
constexpr float kMarkerTolerance = 1.0f / 255.0f;

class HostileHostTest : public robust::HostileHost {
 protected:
  // Every channel still the marker the host cleared to.
  static int ChannelsOffMarker(const host::HostFramebuffer& output) {
    const std::vector<float> pixels = host::ReadPixels(output);
    int off = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i)
      if (std::fabs(pixels[i] - kMarker[i % 4]) > kMarkerTolerance) ++off;
    return off;
  }
};

TEST_F(HostileHostTest, SizesPastTheGlLimitsAreRefusedAndTheNextGoodFrameDraws) {
  const uint32_t over = static_cast<uint32_t>(robust::LargestSide()) + 1;
  host::HostFramebuffer output;
  ASSERT_TRUE(host::CreateFramebuffer(output, 48, 32, host::PixelFormat::Rgba8));
  host::HostTexture input;
  hosttest::MakeInput(input, 40, 24);
  const FFGLViewportStruct hostViewport{0, 0, 48, 32};
  FFInstanceID instance = Instantiate(48, 32);
  ASSERT_NE(instance, nullptr);

  struct Case {
    const char* what;
    FFGLViewportStruct viewport;
    uint32_t inputWidth, inputHeight;  // what the host claims of its texture
  };
  const Case cases[] = {
      {"viewport width past the limit", {0, 0, over, 32}, 40, 24},
      {"viewport height past the limit", {0, 0, 48, over}, 40, 24},
      {"viewport width 0x80000000", {0, 0, 0x80000000u, 32}, 40, 24},
      {"viewport height 0xFFFFFFFF", {0, 0, 48, 0xFFFFFFFFu}, 40, 24},
      {"input width past the limit", {0, 0, 48, 32}, over, 24},
      {"zero viewport, input height past the limit", {0, 0, 0, 0}, 40, over},
      {"zero viewport width, height 2147483647", {0, 0, 0, 2147483647u}, 40, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(plugin_.Resize(instance, c.viewport));
    FFGLTextureStruct claimed = input.record;
    claimed.Width = claimed.HardwareWidth = c.inputWidth;
    claimed.Height = claimed.HardwareHeight = c.inputHeight;
    host::ClearFramebuffer(output, kMarker);
    for (int frame = 0; frame < 2; ++frame) {
      EXPECT_EQ(Frame(instance, claimed, output, hostViewport), FF_FAIL) << "frame " << frame;
      EXPECT_EQ(Join(DefaultStateDifferences(output.framebuffer, hostViewport)), "");
    }
    EXPECT_EQ(ChannelsOffMarker(output), 0) << "a refused frame drew";

    ASSERT_TRUE(plugin_.Resize(instance, hostViewport));
    EXPECT_EQ(Frame(instance, input.record, output, hostViewport), FF_SUCCESS) << "the next good frame";
    EXPECT_GT(ChannelsOffMarker(output), 0) << "the good frame drew nothing";
    EXPECT_EQ(Join(DefaultStateDifferences(output.framebuffer, hostViewport)), "");
  }
  EXPECT_TRUE(plugin_.Deinstantiate(instance));
  input.Release();
  output.Release();
}

TEST_F(HostileHostTest, AnInputHandleThatNamesNoTextureIsRefusedWithoutAGlError) {
  host::HostFramebuffer output;
  ASSERT_TRUE(host::CreateFramebuffer(output, 40, 24, host::PixelFormat::Rgba8));
  host::HostTexture input;
  hosttest::MakeInput(input, 40, 24);
  const FFGLViewportStruct viewport{0, 0, 40, 24};
  FFInstanceID instance = Instantiate(40, 24);
  ASSERT_NE(instance, nullptr);

  GLuint deleted = 0;
  glGenTextures(1, &deleted);
  glBindTexture(GL_TEXTURE_2D, deleted);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &deleted);
  GLuint unbound = 0;  // a name that was generated but never made a texture
  glGenTextures(1, &unbound);
  for (GLuint handle : {999999u, deleted, unbound, output.framebuffer + 1000u}) {
    SCOPED_TRACE(handle);
    FFGLTextureStruct bogus = input.record;
    bogus.Handle = handle;
    host::ClearFramebuffer(output, kMarker);
    EXPECT_EQ(Frame(instance, bogus, output, viewport), FF_FAIL);
    EXPECT_EQ(Join(DefaultStateDifferences(output.framebuffer, viewport)), "");
    EXPECT_EQ(ChannelsOffMarker(output), 0);
  }
  glDeleteTextures(1, &unbound);
  EXPECT_EQ(Frame(instance, input.record, output, viewport), FF_SUCCESS);
  EXPECT_TRUE(plugin_.Deinstantiate(instance));
  input.Release();
  output.Release();
}

// A wide output at "Low" quality, so the simulation runs at another scale than the output and a
// host scissor box would cut a different part of it.
class HostStateTest : public HostileHostTest {
 protected:
  static constexpr uint32_t kW = 640;
  static constexpr uint32_t kH = 90;
  static constexpr int kFrames = 3;

  void SetUp() override {
    HostileHostTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(host::CreateFramebuffer(output_, kW, kH, host::PixelFormat::Rgba8));
    hosttest::MakeInput(input_, 160, 90);
  }
  void TearDown() override {
    input_.Release();
    output_.Release();
    HostileHostTest::TearDown();
  }

  // A fresh instance's picture after kFrames frames; `hostState` runs before each frame with the
  // host's framebuffer bound and `check` after it.
  template <typename Before, typename After>
  std::vector<float> Render(Before hostState, After check) {
    FFInstanceID instance = Instantiate(kW, kH);
    if (instance == nullptr) return {};
    EXPECT_TRUE(plugin_.SetFloat(instance, kQuality, kQualityLow));
    const FFGLViewportStruct viewport{0, 0, kW, kH};
    host::ClearFramebuffer(output_, kMarker);
    for (int frame = 0; frame < kFrames; ++frame) {
      host::BindFramebuffer(output_, viewport);
      hostState();
      EXPECT_EQ(plugin_.Process(instance, &input_.record, output_.framebuffer), FF_SUCCESS);
      check();
    }
    glDisable(GL_SCISSOR_TEST);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    EXPECT_TRUE(plugin_.Deinstantiate(instance));
    return host::ReadPixels(output_);
  }
  std::vector<float> Reference() {
    return Render([] {}, [] { EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)); });
  }

  host::HostFramebuffer output_;
  host::HostTexture input_;
};

TEST_F(HostStateTest, TheHostsScissorClipsOnlyTheCompositeAndIsPutBack) {
  const std::vector<float> reference = Reference();
  ASSERT_FALSE(reference.empty());
  const GLint box[4] = {330, 12, 280, 60};
  const std::vector<float> scissored = Render(
      [&] {
        glEnable(GL_SCISSOR_TEST);
        glScissor(box[0], box[1], box[2], box[3]);
      },
      [&] {
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST)) << "the host's scissor test was turned off";
        GLint now[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_SCISSOR_BOX, now);
        EXPECT_TRUE(now[0] == box[0] && now[1] == box[1] && now[2] == box[2] && now[3] == box[3]);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
      });
  ASSERT_EQ(scissored.size(), reference.size());

  int insideDifferent = 0, outsideDrawn = 0;
  for (uint32_t y = 0; y < kH; ++y) {
    for (uint32_t x = 0; x < kW; ++x) {
      const bool inside = static_cast<GLint>(x) >= box[0] && static_cast<GLint>(x) < box[0] + box[2] &&
                          static_cast<GLint>(y) >= box[1] && static_cast<GLint>(y) < box[1] + box[3];
      for (int c = 0; c < 4; ++c) {
        const std::size_t i = (static_cast<std::size_t>(y) * kW + x) * 4 + c;
        if (inside && std::fabs(scissored[i] - reference[i]) > kExact) ++insideDifferent;
        if (!inside && std::fabs(scissored[i] - kMarker[c]) > kMarkerTolerance) ++outsideDrawn;
      }
    }
  }
  EXPECT_EQ(insideDifferent, 0) << "channels inside the box differ from the unscissored picture";
  EXPECT_EQ(outsideDrawn, 0) << "channels outside the host's box were drawn";
}

TEST_F(HostStateTest, APixelUnpackBufferLeftBoundChangesNothingAndStaysBound) {
  const std::vector<float> reference = Reference();
  ASSERT_FALSE(reference.empty());
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
  glBufferData(GL_PIXEL_UNPACK_BUFFER, 64, nullptr, GL_STREAM_DRAW);
  // Bound before the instance exists too: the instance's first frame makes every buffer.
  const std::vector<float> picture = Render([&] { glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer); },
                                            [&] {
                                              GLint bound = 0;
                                              glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &bound);
                                              EXPECT_EQ(bound, static_cast<GLint>(buffer));
                                              EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
                                            });
  glDeleteBuffers(1, &buffer);
  EXPECT_EQ(CountDifferent(picture, reference, kExact), 0);
}

}  // namespace
