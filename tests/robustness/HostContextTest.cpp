// Hosts that re-create their context (an output changed) or call from a second one: the
// instance never draws with, nor deletes, names of a context it was not made on. A frame on a
// new context makes the instance's GL objects again there; a deinstantiate on another context
// leaves that context's objects alone and says so once.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "HostileHostSupport.h"

namespace {

using hosttest::CaptureLog;
using hosttest::DefaultStateDifferences;
using hosttest::Join;
using hosttest::kMarker;

// What a host makes on its own context: textures holding a known colour, framebuffers, a
// program and a vertex array. On a fresh context their names are the small ones the plugin's
// objects had on the first.
struct HostObjects {
  static constexpr int kCount = 8;
  GLuint textures[kCount] = {};
  GLuint framebuffers[kCount] = {};
  GLuint programs[kCount] = {};
  GLuint vertexArray = 0;

  void Make() {
    const std::vector<uint8_t> texels(8 * 8 * 4, 77);
    glGenTextures(kCount, textures);
    for (GLuint t : textures) {
      glBindTexture(GL_TEXTURE_2D, t);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glGenFramebuffers(kCount, framebuffers);
    for (int i = 0; i < kCount; ++i) {
      glBindFramebuffer(GL_FRAMEBUFFER, framebuffers[i]);
      glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[i], 0);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    for (GLuint& p : programs) p = glCreateProgram();
    glGenVertexArrays(1, &vertexArray);
    glBindVertexArray(vertexArray);
    glBindVertexArray(0);
  }
  // Why the objects are not as made, or empty.
  std::string Damage() const {
    std::string damage;
    std::vector<uint8_t> texels(8 * 8 * 4);
    for (int i = 0; i < kCount; ++i) {
      if (glIsTexture(textures[i]) != GL_TRUE) {
        damage += " texture " + std::to_string(textures[i]) + " deleted;";
        continue;
      }
      glBindTexture(GL_TEXTURE_2D, textures[i]);
      glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
      for (uint8_t v : texels) {
        if (v != 77) {
          damage += " texture " + std::to_string(textures[i]) + " drawn into;";
          break;
        }
      }
      if (glIsFramebuffer(framebuffers[i]) != GL_TRUE) damage += " framebuffer deleted;";
      if (glIsProgram(programs[i]) != GL_TRUE) damage += " program deleted;";
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    if (glIsVertexArray(vertexArray) != GL_TRUE) damage += " vertex array deleted;";
    return damage;
  }
  void Release() {
    glDeleteTextures(kCount, textures);
    glDeleteFramebuffers(kCount, framebuffers);
    for (GLuint p : programs) glDeleteProgram(p);
    glDeleteVertexArrays(1, &vertexArray);
  }
};

class HostContextTest : public robust::HostileHost {
 protected:
  static constexpr uint32_t kW = 64;
  static constexpr uint32_t kH = 36;

  void TearDown() override {
    other_.Destroy();
    ASSERT_TRUE(context_.MakeCurrent());
    HostileHost::TearDown();
  }

  // Frames on whatever context is current, with that context's framebuffer and input; how
  // many channels each left off the marker (0 when the frame failed).
  int Frames(FFInstanceID instance, int count) {
    host::HostFramebuffer output;
    host::HostTexture input;
    EXPECT_TRUE(host::CreateFramebuffer(output, kW, kH, host::PixelFormat::Rgba8));
    hosttest::MakeInput(input, kW, kH);
    const FFGLViewportStruct viewport{0, 0, kW, kH};
    int drawn = 0;
    for (int frame = 0; frame < count; ++frame) {
      host::ClearFramebuffer(output, kMarker);
      EXPECT_EQ(Frame(instance, input.record, output, viewport), FF_SUCCESS) << "frame " << frame;
      EXPECT_EQ(Join(DefaultStateDifferences(output.framebuffer, viewport)), "");
      drawn = hosttest::ChannelsOffMarker(output, 1.5f / 255.0f);
    }
    input.Release();
    output.Release();
    return drawn;
  }

  host::HeadlessContext other_;
};

TEST_F(HostContextTest, AFrameOnANewContextMakesTheInstancesObjectsThereAndLeavesTheHostsAlone) {
  std::vector<std::string>& logged = hosttest::LoggedMessages();
  logged.clear();
  ASSERT_TRUE(plugin_.SetLogCallback(&CaptureLog));
  FFInstanceID instance = Instantiate(kW, kH);
  ASSERT_NE(instance, nullptr);
  const int first = Frames(instance, 2);
  EXPECT_GT(first, 0);

  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "a context sharing the first one's objects" : "a re-created context");
    ASSERT_TRUE(other_.Create(4, 1, shared ? &context_ : nullptr)) << other_.Error();
    // A re-created context holds the host's objects under the names ours had; a sharing one
    // sees our textures and programs but has none of our framebuffers or vertex arrays.
    HostObjects host;
    if (!shared) host.Make();
    logged.clear();
    // The picture is back at once: the frame that finds the new context makes what it needs.
    EXPECT_GT(Frames(instance, 3), first / 2) << "nothing drawn on the new context";
    if (!shared) {
      EXPECT_EQ(host.Damage(), "");
    }
    EXPECT_EQ(logged.size(), 1u) << "one message for the change of context";
    if (!shared) host.Release();
    ASSERT_TRUE(context_.MakeCurrent());
    other_.Destroy();
    ASSERT_TRUE(context_.MakeCurrent());
    // Back on the first context, the instance draws there again.
    EXPECT_GT(Frames(instance, 2), 0);
  }
  EXPECT_TRUE(plugin_.Deinstantiate(instance));
  ASSERT_TRUE(plugin_.SetLogCallback(nullptr));
}

TEST_F(HostContextTest, ADeinstantiateOnAnotherContextDeletesNothingThereAndSaysSoOnce) {
  FFInstanceID instance = Instantiate(kW, kH);
  ASSERT_NE(instance, nullptr);
  EXPECT_GT(Frames(instance, 2), 0);
  ASSERT_TRUE(other_.Create(4, 1)) << other_.Error();
  HostObjects host;
  host.Make();
  std::vector<std::string>& logged = hosttest::LoggedMessages();
  logged.clear();
  ASSERT_TRUE(plugin_.SetLogCallback(&CaptureLog));
  EXPECT_TRUE(plugin_.Deinstantiate(instance));
  EXPECT_EQ(host.Damage(), "");
  EXPECT_EQ(logged.size(), 1u);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  host.Release();
  ASSERT_TRUE(plugin_.SetLogCallback(nullptr));
}

}  // namespace
