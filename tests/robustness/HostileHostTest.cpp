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
#include <utility>
#include <vector>

#include "HostileHostSupport.h"
#include "performer/Performer.h"

namespace {

using hosttest::ChannelsOffMarker;
using hosttest::DefaultStateDifferences;
using hosttest::ExpectRefusedFrames;
using hosttest::Join;
using hosttest::kMarker;
using hosttest::kMarkerTolerance;
using robust::CountDifferent;

// Index of the control Render sets on each fresh instance, and the value it sets there for the Low
// quality the HostStateTest comment names.
constexpr uint32_t kQuality = 21;
constexpr float kQualityLow = 1.0f;
// Half of one 8-bit step: pictures read from an Rgba8 framebuffer differ by at least 1/255 per
// changed byte, so passing at this tolerance means equal bytes.
constexpr float kExact = 0.5f / 255.0f;

class HostileHostTest : public robust::HostileHost {};

TEST_F(HostileHostTest, SizesPastTheGlLimitsAreRefusedAndTheNextGoodFrameDraws) {
  // One past the smallest of the texture and viewport limits, so a side of this size is past at
  // least one of them.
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
  // Beside sides one past the limit, the cases use 0x80000000 and 0xFFFFFFFF, which are negative
  // when read as a signed 32-bit GLint, and 2147483647, the largest positive one; two cases pair
  // an oversized value with a zero viewport or a zero width.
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
    // Resize itself must succeed for every case; the refusal is expected of the frames that
    // follow.
    ASSERT_TRUE(plugin_.Resize(instance, c.viewport));
    FFGLTextureStruct claimed = input.record;
    // Width and HardwareWidth (and likewise the heights) both carry the claim, while the texture
    // behind the handle stays 40x24.
    claimed.Width = claimed.HardwareWidth = c.inputWidth;
    claimed.Height = claimed.HardwareHeight = c.inputHeight;
    // The lambda captures `claimed` by reference, so every call frames with this case's claimed
    // sizes against the host's 48x32 framebuffer and viewport.
    ExpectRefusedFrames([&] { return Frame(instance, claimed, output, hostViewport); }, output, hostViewport, 2);

    // Back at the host's size, one good frame must draw and leave the default state, so a refusal
    // does not spoil the instance for the frames after it.
    ASSERT_TRUE(plugin_.Resize(instance, hostViewport));
    EXPECT_EQ(Frame(instance, input.record, output, hostViewport), FF_SUCCESS) << "the next good frame";
    EXPECT_GT(ChannelsOffMarker(output), 0) << "the good frame drew nothing";
    // Join of no differences is the empty string; any difference found appears in the failure
    // message.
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

  // `deleted` becomes a texture object when first bound to GL_TEXTURE_2D, and is then deleted, so
  // its name no longer names a texture.
  GLuint deleted = 0;
  glGenTextures(1, &deleted);
  glBindTexture(GL_TEXTURE_2D, deleted);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDeleteTextures(1, &deleted);
  GLuint unbound = 0;  // a name that was generated but never made a texture
  glGenTextures(1, &unbound);
  // Four kinds of handle: a large number, the deleted name, the unbound name, and the output
  // framebuffer's name offset by 1000; each is tried against the same instance in turn.
  for (GLuint handle : {999999u, deleted, unbound, output.framebuffer + 1000u}) {
    SCOPED_TRACE(handle);
    FFGLTextureStruct bogus = input.record;
    bogus.Handle = handle;
    ExpectRefusedFrames([&] { return Frame(instance, bogus, output, viewport); }, output, viewport, 1);
  }
  // The unbound name is deleted only after its frames, and a good frame must then still succeed on
  // the same instance.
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
  // A 640x90 output against the 160x90 input made in SetUp.
  static constexpr uint32_t kW = 640;
  static constexpr uint32_t kH = 90;
  static constexpr int kFrames = 3;

  void SetUp() override {
    HostileHostTest::SetUp();
    // If the base SetUp failed to load or initialise the plugin, no GL objects are created.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(host::CreateFramebuffer(output_, kW, kH, host::PixelFormat::Rgba8));
    hosttest::MakeInput(input_, 160, 90);
  }
  // The input and output are released before the base TearDown deinitialises and unloads the
  // plugin.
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
    // A refused instance gives an empty picture, which every caller checks with ASSERT_FALSE on
    // empty().
    if (instance == nullptr) return {};
    EXPECT_TRUE(plugin_.SetFloat(instance, kQuality, kQualityLow));
    const FFGLViewportStruct viewport{0, 0, kW, kH};
    // The marker is cleared once, before the first frame, so pixels the plugin writes in no frame
    // keep it.
    host::ClearFramebuffer(output_, kMarker);
    for (int frame = 0; frame < kFrames; ++frame) {
      // Bound again each frame, so hostState and the process call always see the host's
      // framebuffer and full viewport, whatever the previous frame left bound.
      host::BindFramebuffer(output_, viewport);
      hostState();
      EXPECT_EQ(plugin_.Process(instance, &input_.record, output_.framebuffer), FF_SUCCESS);
      check();
    }
    // The scissor test and unpack buffer a case set are dropped here: a scissor would also clip
    // the next ClearFramebuffer, and a bound unpack buffer would redirect the texture uploads that
    // follow.
    glDisable(GL_SCISSOR_TEST);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    EXPECT_TRUE(plugin_.Deinstantiate(instance));
    return host::ReadPixels(output_);
  }
  std::vector<float> Reference() {
    // No host state is set; the check also holds the plugin to leaving the scissor test off after
    // each frame.
    return Render([] {}, [] { EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST)); });
  }

  host::HostFramebuffer output_;
  host::HostTexture input_;
};

TEST_F(HostStateTest, TheHostsScissorClipsOnlyTheCompositeAndIsPutBack) {
  const std::vector<float> reference = Reference();
  ASSERT_FALSE(reference.empty());
  // Given as x, y, width and height: the box covers x 330 to 609 and y 12 to 71 of the 640x90
  // output.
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
        // Any error flag set since the last glGetError, by the frame or by the scissor calls,
        // fails here.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
      });
  ASSERT_EQ(scissored.size(), reference.size());

  int insideDifferent = 0, outsideDrawn = 0;
  for (uint32_t y = 0; y < kH; ++y) {
    for (uint32_t x = 0; x < kW; ++x) {
      // The same rule as glScissor: pixel (330, 12) is the box's first, and (610, 12) is already
      // outside.
      const bool inside = static_cast<GLint>(x) >= box[0] && static_cast<GLint>(x) < box[0] + box[2] &&
                          static_cast<GLint>(y) >= box[1] && static_cast<GLint>(y) < box[1] + box[3];
      for (int c = 0; c < 4; ++c) {
        // RGBA floats, row by row: at x 330, y 12, red sits at (12 * 640 + 330) * 4 = 32040.
        const std::size_t i = (static_cast<std::size_t>(y) * kW + x) * 4 + c;
        // Inside the box the picture must match the unscissored one byte for byte, so the host's
        // box changes only where the composite is written.
        if (inside && std::fabs(scissored[i] - reference[i]) > kExact) ++insideDifferent;
        // Outside the box every channel must still hold the marker cleared before the first frame.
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
  // While a buffer is bound to GL_PIXEL_UNPACK_BUFFER, texture uploads take their data pointer as
  // an offset into it, and this buffer holds only 64 bytes.
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
  glBufferData(GL_PIXEL_UNPACK_BUFFER, 64, nullptr, GL_STREAM_DRAW);
  // Bound before the instance exists too: the instance's first frame makes every buffer.
  const std::vector<float> picture = Render([&] { glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer); },
                                            [&] {
                                              // After each frame the binding must be the host's
                                              // buffer again, with no error raised.
                                              GLint bound = 0;
                                              glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &bound);
                                              EXPECT_EQ(bound, static_cast<GLint>(buffer));
                                              EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
                                            });
  // Deleted before the comparison; a size mismatch would make CountDifferent return -1 and fail
  // the check as well.
  glDeleteBuffers(1, &buffer);
  EXPECT_EQ(CountDifferent(picture, reference, kExact), 0);
}

TEST_F(HostStateTest, AnErrorTheHostLeftPendingDoesNotFailTheFramesThatMakeBuffers) {
  const std::vector<float> reference = Reference();
  ASSERT_FALSE(reference.empty());
  // Pending before every frame, the first (which makes every buffer) included.
  const std::vector<float> picture = Render([] { glEnable(0x7FFF); }, [] {});
  // Any frame whose process call did not return FF_SUCCESS inside Render has already recorded a
  // failure.
  ASSERT_FALSE(HasFailure()) << "a frame failed on the host's own error";
  EXPECT_EQ(CountDifferent(picture, reference, kExact), 0);
}

// The state a careless host leaves for its own drawing: each case sets it before every frame,
// checks after the frame that the host still has it, and takes it back. The picture must be
// the tidy host's.
class HostLeftStateTest : public HostStateTest {
 protected:
  void SetUp() override {
    HostStateTest::SetUp();
    if (HasFatalFailure()) return;
    // A host framebuffer with depth and stencil, cleared so that a depth or stencil test the
    // host left on would reject every fragment.
    glGenRenderbuffers(1, &depthStencil_);
    // Depth and stencil share one 24/8-bit renderbuffer the size of the output.
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, kW, kH);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, output_.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // Depth is cleared to 0.0: under GL's default GL_LESS no fragment depth is less than that, so
    // a depth test left on fails everywhere; stencil 0 fails the stencil case's GL_EQUAL test
    // against 1.
    glClearDepth(0.0);
    glClearStencil(0);
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glClearDepth(1.0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }
  void TearDown() override {
    // The renderbuffer is deleted before the base fixtures release the framebuffer it is attached
    // to.
    glDeleteRenderbuffers(1, &depthStencil_);
    HostStateTest::TearDown();
  }
  GLuint depthStencil_ = 0;
};

TEST_F(HostLeftStateTest, StateTheHostLeftOnChangesNothingAndIsTheHostsAgainAfterTheFrame) {
  const std::vector<float> reference = Reference();
  ASSERT_FALSE(reference.empty());
  GLuint sampler = 0;
  glGenSamplers(1, &sampler);
  // Nearest filtering and repeat wrapping, which a bound sampler object imposes over the texture's
  // own parameters on its unit.
  glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
  const GLuint input = input_.record.Handle;

  struct Case {
    const char* what;
    void (*set)();
    bool (*kept)();  // the host's setting is in place again after the frame
    void (*unset)();
  };
  // Static because the case functions are plain function pointers, to which only captureless
  // lambdas convert; they reach the sampler and input through these, which are set anew on each
  // run.
  static GLuint hostSampler = 0;
  static GLuint hostInput = 0;
  hostSampler = sampler;
  hostInput = input;
  // The two blending cases and the sampler case check only the picture and GL errors after the
  // frame, because their kept() always returns true.
  const Case cases[] = {
      {"premultiplied-over blending",
       [] {
         glEnable(GL_BLEND);
         glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
       },
       [] { return true; },
       [] {
         glDisable(GL_BLEND);
         glBlendFunc(GL_ONE, GL_ZERO);
       }},
      {"blending by GL_MIN",
       [] {
         glEnable(GL_BLEND);
         glBlendEquation(GL_MIN);
       },
       [] { return true; },
       [] {
         glDisable(GL_BLEND);
         glBlendEquation(GL_FUNC_ADD);
       }},
      {"depth test", [] { glEnable(GL_DEPTH_TEST); }, [] { return glIsEnabled(GL_DEPTH_TEST) == GL_TRUE; },
       [] { glDisable(GL_DEPTH_TEST); }},
      {"stencil test",
       [] {
         glEnable(GL_STENCIL_TEST);
         // Reference 1 against the stencil cleared to 0 in SetUp, so every fragment fails.
         glStencilFunc(GL_EQUAL, 1, 0xFF);
       },
       [] { return glIsEnabled(GL_STENCIL_TEST) == GL_TRUE; },
       [] {
         glDisable(GL_STENCIL_TEST);
         glStencilFunc(GL_ALWAYS, 0, 0xFF);
       }},
      {"culling of both faces",
       [] {
         glEnable(GL_CULL_FACE);
         // Culling both faces discards every polygon drawn while it is on.
         glCullFace(GL_FRONT_AND_BACK);
       },
       [] { return glIsEnabled(GL_CULL_FACE) == GL_TRUE; },
       [] {
         glDisable(GL_CULL_FACE);
         glCullFace(GL_BACK);
       }},
      {"colour mask of red and blue", [] { glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE); },
       [] {
         GLboolean mask[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
         glGetBooleanv(GL_COLOR_WRITEMASK, mask);
         return mask[0] == GL_TRUE && mask[1] == GL_FALSE && mask[2] == GL_TRUE && mask[3] == GL_FALSE;
       },
       [] { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); }},
      {"line polygon mode", [] { glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); },
       [] {
         GLint mode[2] = {0, 0};
         glGetIntegerv(GL_POLYGON_MODE, mode);
         return mode[0] == GL_LINE;
       },
       [] { glPolygonMode(GL_FRONT_AND_BACK, GL_FILL); }},
      {"rasterizer discard", [] { glEnable(GL_RASTERIZER_DISCARD); },
       [] { return glIsEnabled(GL_RASTERIZER_DISCARD) == GL_TRUE; }, [] { glDisable(GL_RASTERIZER_DISCARD); }},
      {"inverting logic op",
       [] {
         glEnable(GL_COLOR_LOGIC_OP);
         // GL_INVERT writes the inverse of the destination, whatever colour the fragment has.
         glLogicOp(GL_INVERT);
       },
       [] { return glIsEnabled(GL_COLOR_LOGIC_OP) == GL_TRUE; },
       [] {
         glDisable(GL_COLOR_LOGIC_OP);
         glLogicOp(GL_COPY);
       }},
      {"nearest, repeating sampler object on units 0 to 3",
       [] {
         for (GLuint unit = 0; unit < 4; ++unit) glBindSampler(unit, hostSampler);
       },
       [] { return true; },
       [] {
         for (GLuint unit = 0; unit < 4; ++unit) glBindSampler(unit, 0);
       }},
      {"input at GL's default filter, without mipmaps",
       [] {
         glBindTexture(GL_TEXTURE_2D, hostInput);
         // GL_NEAREST_MIPMAP_LINEAR is GL's default minification filter; a texture with only level
         // 0 is incomplete under it.
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_LINEAR);
         glBindTexture(GL_TEXTURE_2D, 0);
       },
       [] {
         GLint filter = 0;
         glBindTexture(GL_TEXTURE_2D, hostInput);
         glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
         glBindTexture(GL_TEXTURE_2D, 0);
         return filter == GL_NEAREST_MIPMAP_LINEAR;
       },
       [] {
         glBindTexture(GL_TEXTURE_2D, hostInput);
         // Taking the case back leaves the input's filter at GL_LINEAR.
         glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
         glBindTexture(GL_TEXTURE_2D, 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh instance per case, with the case's setting made before each of the kFrames frames.
    const std::vector<float> picture = Render(c.set, [&] {
      EXPECT_TRUE(c.kept()) << "the host's setting was not given back";
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    });
    // Taken back before the next case, so the cases never stack.
    c.unset();
    // And the picture must match the tidy host's byte for byte.
    EXPECT_EQ(CountDifferent(picture, reference, kExact), 0);
  }
  glDeleteSamplers(1, &sampler);
}

TEST_F(HostileHostTest, AnInputThatIsNoTwoDimensionalTextureIsRefusedWithoutAGlError) {
  host::HostFramebuffer output;
  ASSERT_TRUE(host::CreateFramebuffer(output, 40, 24, host::PixelFormat::Rgba8));
  host::HostTexture input;
  hosttest::MakeInput(input, 40, 24);
  const FFGLViewportStruct viewport{0, 0, 40, 24};
  FFInstanceID instance = Instantiate(40, 24);
  ASSERT_NE(instance, nullptr);
  // The captured messages are cleared and the callback is set only after instantiation, so
  // messages from loading and instantiating are not counted.
  std::vector<std::string>& logged = hosttest::LoggedMessages();
  logged.clear();
  ASSERT_TRUE(plugin_.SetLogCallback(&hosttest::CaptureLog));

  struct Case {
    const char* what;
    GLenum target;
  };
  // Each is a valid texture of the same size, under a target other than GL_TEXTURE_2D.
  const Case cases[] = {{"rectangle", GL_TEXTURE_RECTANGLE},
                        {"2D array", GL_TEXTURE_2D_ARRAY},
                        {"2D multisample", GL_TEXTURE_2D_MULTISAMPLE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(c.target, texture);
    // Each target takes its own allocation: one layer through glTexImage3D, 4 samples with fixed
    // locations through glTexImage2DMultisample, and level 0 through glTexImage2D.
    if (c.target == GL_TEXTURE_2D_ARRAY)
      glTexImage3D(c.target, 0, GL_RGBA8, 40, 24, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    else if (c.target == GL_TEXTURE_2D_MULTISAMPLE)
      glTexImage2DMultisample(c.target, 4, GL_RGBA8, 40, 24, GL_TRUE);
    else
      glTexImage2D(c.target, 0, GL_RGBA8, 40, 24, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(c.target, 0);
    FFGLTextureStruct other = input.record;
    other.Handle = texture;
    ExpectRefusedFrames([&] { return Frame(instance, other, output, viewport); }, output, viewport, 2);
    // Exactly one message for a whole run of refused frames, not one per frame.
    ASSERT_EQ(logged.size(), 1u) << "one message per run of refused frames";
    EXPECT_NE(logged.back().find("2D texture"), std::string::npos) << logged.back();
    logged.clear();
    glDeleteTextures(1, &texture);
    // A good frame right after must still succeed.
    EXPECT_EQ(Frame(instance, input.record, output, viewport), FF_SUCCESS) << "the next good frame";
  }
  // The callback is cleared before the instance and the test end, so no later message reaches the
  // capture.
  ASSERT_TRUE(plugin_.SetLogCallback(nullptr));
  EXPECT_TRUE(plugin_.Deinstantiate(instance));
  input.Release();
  output.Release();
}

// A smaller picture inside a larger framebuffer, at the viewport the host gives.
TEST_F(HostileHostTest, TheCompositeLandsInTheHostsViewport) {
  constexpr uint32_t kW = 80, kH = 45;
  host::HostTexture input;
  hosttest::MakeInput(input, kW, kH);
  struct Run {
    uint32_t framebufferWidth, framebufferHeight;
    FFGLViewportStruct viewport;
  };
  // The same picture drawn alone, then at an offset in a framebuffer three times its size.
  const Run runs[2] = {{kW, kH, {0, 0, kW, kH}}, {3 * kW, 3 * kH, {100, 50, kW, kH}}};
  std::vector<float> pictures[2];
  for (int r = 0; r < 2; ++r) {
    host::HostFramebuffer output;
    ASSERT_TRUE(
        host::CreateFramebuffer(output, runs[r].framebufferWidth, runs[r].framebufferHeight, host::PixelFormat::Rgba8));
    host::ClearFramebuffer(output, kMarker);
    // plugin_.Instantiate is called directly, so the instance is made at the offset viewport; the
    // Instantiate helper always uses origin 0, 0.
    FFInstanceID instance = plugin_.Instantiate(runs[r].viewport);
    ASSERT_NE(instance, nullptr);
    for (int frame = 0; frame < 3; ++frame) {
      EXPECT_EQ(Frame(instance, input.record, output, runs[r].viewport), FF_SUCCESS);
      EXPECT_EQ(Join(DefaultStateDifferences(output.framebuffer, runs[r].viewport)), "");
    }
    EXPECT_TRUE(plugin_.Deinstantiate(instance));
    pictures[r] = host::ReadPixels(output);
    output.Release();
  }
  input.Release();

  const FFGLViewportStruct& at = runs[1].viewport;
  const uint32_t width = runs[1].framebufferWidth;
  int insideDifferent = 0, outsideDrawn = 0;
  for (uint32_t y = 0; y < runs[1].framebufferHeight; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // At x 100 and y 50, the viewport covers x 100 to 179 and y 50 to 94 of the 240x135
      // framebuffer.
      const bool inside = x >= at.x && x < at.x + kW && y >= at.y && y < at.y + kH;
      for (uint32_t c = 0; c < 4; ++c) {
        const float value = pictures[1][(static_cast<std::size_t>(y) * width + x) * 4 + c];
        if (inside) {
          // The same pixel of the picture drawn alone: (100, 50) maps to (0, 0), at index ((y -
          // 50) * 80 + (x - 100)) * 4 + c.
          const float alone = pictures[0][(static_cast<std::size_t>(y - at.y) * kW + (x - at.x)) * 4 + c];
          if (std::fabs(value - alone) > kExact) ++insideDifferent;
        } else if (std::fabs(value - kMarker[c]) > kMarkerTolerance) {
          ++outsideDrawn;
        }
      }
    }
  }
  EXPECT_EQ(insideDifferent, 0) << "channels inside the viewport differ from the picture drawn alone";
  EXPECT_EQ(outsideDrawn, 0) << "channels outside the viewport were drawn";
}

// A picture in the lower-left corner of a larger texture, as pooled textures hold them, with
// an opaque white padding: no tap may reach it, refracted reads at the top and right edges
// included.
TEST_F(HostileHostTest, ThePaddingOfALargerInputTextureNeverReachesThePicture) {
  constexpr uint32_t kW = 64, kH = 36, kPaddedW = 96, kPaddedH = 64;
  std::vector<float> performer;
  ASSERT_TRUE(host::RenderPerformer(1.0, kW, kH, performer, host::PerformerBackground::kStage));
  host::HostTexture exact, padded;
  ASSERT_TRUE(host::UploadTexture(exact, host::PixelFormat::Rgba32F, kW, kH, performer.data()));
  // The same 64x36 picture, uploaded into a 96x64 texture that holds it in its first kW by kH
  // texels.
  ASSERT_TRUE(host::UploadTexture(padded, host::PixelFormat::Rgba32F, kW, kH, performer.data(), kPaddedW, kPaddedH));
  // One buffer of white, big enough for the whole texture, serves both strips below.
  const std::vector<float> white(static_cast<std::size_t>(kPaddedW) * kPaddedH * 4, 1.0f);
  glBindTexture(GL_TEXTURE_2D, padded.name);
  // The right strip covers x 64 to 95 over all 64 rows, then the top strip covers x 0 to 63 over
  // rows 36 to 63, so every texel outside the picture is white.
  glTexSubImage2D(GL_TEXTURE_2D, 0, kW, 0, kPaddedW - kW, kPaddedH, GL_RGBA, GL_FLOAT, white.data());
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, kH, kW, kPaddedH - kH, GL_RGBA, GL_FLOAT, white.data());
  glBindTexture(GL_TEXTURE_2D, 0);

  // An output larger than the input: its last pixels read the input between its last texel
  // centre and its edge.
  constexpr uint32_t kOutW = 2 * kW, kOutH = 2 * kH;
  // 128x72, twice the input each way.
  const FFGLViewportStruct viewport{0, 0, kOutW, kOutH};
  std::vector<float> pictures[2];
  const host::HostTexture* inputs[2] = {&exact, &padded};
  for (int i = 0; i < 2; ++i) {
    host::HostFramebuffer output;
    // A half-float output keeps differences finer than an 8-bit step for the 0.01 comparison.
    ASSERT_TRUE(host::CreateFramebuffer(output, kOutW, kOutH, host::PixelFormat::Rgba16F));
    FFInstanceID instance = Instantiate(kOutW, kOutH);
    ASSERT_NE(instance, nullptr);
    // Water over the whole picture, refracting as far as it can.
    constexpr uint32_t kWaterAmount = 1, kSpread = 2, kRefraction = 11, kSubjectKey = 22;
    constexpr float kWholePicture = 5.0f;
    // Each control is set once, before the first frame.
    for (const auto& [index, value] : {std::pair<uint32_t, float>{kWaterAmount, 1.0f},
                                       {kSpread, 1.0f},
                                       {kRefraction, 1.0f},
                                       {kSubjectKey, kWholePicture}})
      EXPECT_TRUE(plugin_.SetFloat(instance, index, value));
    // Four frames, the same for both inputs, so only the texture differs between the two runs.
    for (int frame = 0; frame < 4; ++frame) EXPECT_EQ(Frame(instance, inputs[i]->record, output, viewport), FF_SUCCESS);
    EXPECT_TRUE(plugin_.Deinstantiate(instance));
    pictures[i] = host::ReadPixels(output);
    output.Release();
  }
  exact.Release();
  padded.Release();
  // The two read the same texels through coordinates scaled differently: rounding apart at
  // most, where a tap into the padding moves a channel by a large part of the range.
  EXPECT_EQ(CountDifferent(pictures[1], pictures[0], 0.01f), 0);
}

}  // namespace
