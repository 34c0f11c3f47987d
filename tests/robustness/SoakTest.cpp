// A long show at a small size: thousands of frames with the controls, the size, the quality,
// splashes and beat info changing at random and the instance released and made again now and
// then. No frame fails or leaves a GL error, every picture in the RGBA16F host target is a valid
// premultiplied colour, and the live GL objects come back to the same count (programs: at most
// the composite's specialised set more).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "HostileHostSupport.h"
#include "effect/CompositePrograms.h"

namespace {

constexpr int kFrames = 3000;
constexpr int kRecreateEvery = 600;
constexpr int kCheckPictureEvery = 25;
constexpr uint32_t kMaxW = 96;
constexpr uint32_t kMaxH = 64;
constexpr uint32_t kQuality = 21;
constexpr uint32_t kSplash = 16;
constexpr uint32_t kSpectrum = 26;
constexpr uint32_t kAudioSplash = 27;
// Half floats carry 11 significant bits: 1/1024 around 1.
constexpr float kHalfTolerance = 1.0f / 1024.0f;

// Live objects of each kind, found by asking GL about every name up to a bound far above what
// the host and one instance use.
struct LiveObjects {
  int textures = 0, framebuffers = 0, buffers = 0, vertexArrays = 0, programs = 0, shaders = 0;
  bool operator==(const LiveObjects& o) const {
    return textures == o.textures && framebuffers == o.framebuffers && buffers == o.buffers &&
           vertexArrays == o.vertexArrays && programs == o.programs && shaders == o.shaders;
  }
  std::string Text() const {
    char line[160];
    std::snprintf(line, sizeof line,
                  "%d textures, %d framebuffers, %d buffers, %d vertex arrays, %d programs, %d shaders", textures,
                  framebuffers, buffers, vertexArrays, programs, shaders);
    return line;
  }
};

LiveObjects CountLiveObjects() {
  LiveObjects n;
  for (GLuint name = 1; name <= 4096; ++name) {
    n.textures += glIsTexture(name) == GL_TRUE;
    n.framebuffers += glIsFramebuffer(name) == GL_TRUE;
    n.buffers += glIsBuffer(name) == GL_TRUE;
    n.vertexArrays += glIsVertexArray(name) == GL_TRUE;
    n.programs += glIsProgram(name) == GL_TRUE;
    n.shaders += glIsShader(name) == GL_TRUE;
  }
  return n;
}

// The first pixel that is not 0 <= r, g, b <= a <= 1, or -1.
long FirstInvalidPixel(const std::vector<float>& rgba) {
  for (std::size_t p = 0; p + 3 < rgba.size(); p += 4) {
    const float a = rgba[p + 3];
    bool ok = std::isfinite(a) && a >= 0.0f && a <= 1.0f + kHalfTolerance;
    for (int c = 0; c < 3 && ok; ++c) {
      const float v = rgba[p + c];
      ok = std::isfinite(v) && v >= 0.0f && v <= a + kHalfTolerance;
    }
    if (!ok) return static_cast<long>(p / 4);
  }
  return -1;
}

class SoakTest : public robust::HostileHost {};

TEST_F(SoakTest, ThousandsOfSmallFramesWithRandomChangesStayCleanAndFlat) {
  host::HostFramebuffer output;
  ASSERT_TRUE(host::CreateFramebuffer(output, kMaxW, kMaxH, host::PixelFormat::Rgba16F));
  host::HostTexture input;
  hosttest::MakeInput(input, 80, 45, 128, 64);
  const std::vector<host::ParameterInfo> params = plugin_.GetParameters();
  ASSERT_EQ(params.size(), 28u);
  while (glGetError() != GL_NO_ERROR) {
  }
  const LiveObjects hostOnly = CountLiveObjects();

  std::mt19937 random(20261213u);
  std::mt19937 sound(20261214u);
  auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
  auto chance = [&](float p) { return uniform(0.0f, 1.0f) < p; };
  auto pick = [&](uint32_t lo, uint32_t hi) { return std::uniform_int_distribution<uint32_t>(lo, hi)(random); };

  FFGLViewportStruct viewport{0, 0, 64, 36};
  FFInstanceID instance = Instantiate(viewport.width, viewport.height);
  ASSERT_NE(instance, nullptr);
  LiveObjects withInstance;
  int recreated = 0, resized = 0, pictures = 0;
  for (int frame = 0; frame < kFrames; ++frame) {
    if (frame > 0 && frame % kRecreateEvery == 0) {
      ASSERT_TRUE(plugin_.Deinstantiate(instance));
      EXPECT_EQ(CountLiveObjects(), hostOnly) << "after releasing at frame " << frame;
      instance = Instantiate(viewport.width, viewport.height);
      ASSERT_NE(instance, nullptr);
      ++recreated;
    }
    if (chance(0.3f)) {
      const host::ParameterInfo& p = params[pick(0, kSpectrum - 1)];
      const float value = p.options.empty() ? uniform(p.minimum, p.maximum)
                                            : static_cast<float>(pick(0, static_cast<uint32_t>(p.options.size()) - 1));
      ASSERT_TRUE(plugin_.SetFloat(instance, p.index, value)) << p.name;
    }
    if (chance(0.03f)) {
      ASSERT_TRUE(plugin_.SetFloat(instance, kQuality, static_cast<float>(pick(0, 2))));
    }
    // The sound's parameters from a stream of their own, which leaves the one above as it was.
    if (sound() % 3 == 0) {
      // A host's spectrum, some of it loud, now and then not a number.
      const float value =
          sound() % 20 == 0 ? std::numeric_limits<float>::quiet_NaN() : static_cast<float>(sound() % 2000) / 1000.0f;
      SetParameterElementValueStruct set{kSpectrum, static_cast<uint32_t>(sound() % 21), MixedFromFloat(value)};
      ASSERT_EQ(plugin_.Call(FF_SET_PARAMETER_ELEMENT_VALUE, MixedFromPointer(&set), instance).UIntValue, FF_SUCCESS);
    }
    if (sound() % 50 == 0) {
      ASSERT_TRUE(plugin_.SetFloat(instance, kAudioSplash, static_cast<float>(sound() % 101) / 100.0f));
    }
    if (chance(0.02f)) {
      ASSERT_TRUE(plugin_.SetFloat(instance, kSplash, 1.0f));
    }
    if (chance(0.05f)) {
      ASSERT_TRUE(plugin_.SetBeatInfo(instance, uniform(40.0f, 200.0f), uniform(0.0f, 1.0f)));
    }
    if (chance(0.02f)) {
      viewport = FFGLViewportStruct{0, 0, pick(8, kMaxW), pick(8, kMaxH)};
      ASSERT_TRUE(plugin_.Resize(instance, viewport));
      ++resized;
    }

    ASSERT_EQ(Frame(instance, input.record, output, viewport), FF_SUCCESS) << "frame " << frame;
    const GLenum error = glGetError();
    ASSERT_EQ(error, static_cast<GLenum>(GL_NO_ERROR)) << "frame " << frame;
    if (frame == 0) withInstance = CountLiveObjects();
    if (frame % kCheckPictureEvery == 0) {
      ++pictures;
      ASSERT_EQ(FirstInvalidPixel(host::ReadPixels(output)), -1) << "frame " << frame;
    }
  }
  const LiveObjects atEnd = CountLiveObjects();
  // The composite keeps two programs (with and without the water layer) for each background and
  // key a frame has drawn with (the first pair made with the instance): bounded, never re-made.
  LiveObjects flat = atEnd;
  flat.programs = withInstance.programs;
  EXPECT_EQ(flat, withInstance) << "with the instance: " << withInstance.Text() << "; at the end: " << atEnd.Text();
  EXPECT_GE(atEnd.programs, withInstance.programs);
  EXPECT_LE(atEnd.programs, withInstance.programs + 2 * (static_cast<int>(tide::CompositePrograms::kCount) - 1));
  ASSERT_TRUE(plugin_.Deinstantiate(instance));
  const LiveObjects released = CountLiveObjects();
  EXPECT_EQ(released, hostOnly);
  std::printf(
      "%d frames, %d re-creations, %d resizes, %d pictures checked; live objects: host %s / with the instance "
      "%s / at the end %s / released %s\n",
      kFrames, recreated, resized, pictures, hostOnly.Text().c_str(), withInstance.Text().c_str(), atEnd.Text().c_str(),
      released.Text().c_str());
  input.Release();
  output.Release();
}

}  // namespace
