// The frame pipeline seen through the GL function table: which targets are (re)made, and the
// values the wake pass's program really receives. The effect runs in this process on a real
// context; no hook in the effect is needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "effect/BufferSizes.h"
#include "effect/CompositePrograms.h"
#include "effect/Passes.h"
#include "effect/Tidewrap.h"
#include "ffgl/FfglAbi.h"
#include "gl/GlFunctions.h"
#include "gl/RenderTarget.h"
#include "performer/Performer.h"
#include "support/gl/GlRecorder.h"
#include "support/gl/GlTest.h"

namespace {

using testsupport::GlRecord;

// Host indices of the controls used here.
constexpr uint32_t kStyle = 0;
constexpr uint32_t kWaterAmount = 1;
constexpr uint32_t kSpread = 2;
constexpr uint32_t kSpeed = 6;
constexpr uint32_t kSplash = 16;
constexpr uint32_t kBackground = 18;
constexpr uint32_t kQuality = 21;
constexpr uint32_t kSubjectKey = 22;
constexpr uint32_t kKeyThreshold = 23;
constexpr uint32_t kKeySoftness = 24;

class FramePipelineTest : public testsupport::GlTest {
 protected:
  void SetUp() override {
    unsetenv("FXQOR_FIXED_DT");  // these tests read the measured step back from the effect time
    GlTest::SetUp();
    recorder_.Install();
    std::vector<float> pixels;
    ASSERT_TRUE(host::RenderPerformer(1.0, kInputW, kInputH, pixels));
    ASSERT_TRUE(fxgl::CreateTexture(input_, kInputW, kInputH, GL_RGBA32F, GL_LINEAR, GL_CLAMP_TO_EDGE, pixels.data(),
                                    GL_RGBA, GL_FLOAT, false));
    effect_ = std::make_unique<tide::Tidewrap>();
  }
  void TearDown() override {
    if (effect_) effect_->DeInitGL();
    effect_.reset();
    output_.Release();
    glDeleteTextures(1, &input_.name);
    recorder_.Uninstall();
    GlTest::TearDown();
  }

  void Init(uint32_t w, uint32_t h) {
    const std::size_t before = recorder_.Record().programsCreated.size();
    ASSERT_EQ(effect_->InitGL(FFGLViewportStruct{0, 0, w, h}), FF_SUCCESS);
    const auto& programs = recorder_.Record().programsCreated;
    ASSERT_GE(programs.size(), before + tide::kPassCount);
    // Built first, in the pass table's order; the composite's specialised programs follow.
    const auto program = [&](tide::PassId id) { return programs[before + static_cast<std::size_t>(id)]; };
    matte_ = program(tide::PassId::Matte);
    wake_ = program(tide::PassId::Wake);
    warp_ = program(tide::PassId::Warp);
    noise_ = program(tide::PassId::Noise);
    fieldMask_ = program(tide::PassId::FieldMask);
    field_ = program(tide::PassId::Field);
    noiseField_ = program(tide::PassId::NoiseField);
    composite_ = program(tide::PassId::Composite);
  }

  void Resize(uint32_t w, uint32_t h) { ASSERT_EQ(effect_->Resize(FFGLViewportStruct{0, 0, w, h}), FF_SUCCESS); }

  // One host frame into an output of the current viewport's size; the record holds only this frame.
  void Frame() { ASSERT_EQ(Process(), FF_SUCCESS); }
  FFResult Process() {
    const FFGLViewportStruct& vp = effect_->GetCurrentViewport();
    output_.Ensure(static_cast<int32_t>(vp.width), static_cast<int32_t>(vp.height), GL_RGBA16F, GL_LINEAR,
                   GL_CLAMP_TO_EDGE);
    recorder_.ClearFrame();
    FFGLTextureStruct texture{kInputW, kInputH, kInputW, kInputH, input_.name};
    FFGLTextureStruct* list[1] = {&texture};
    ProcessOpenGLStruct process{1, list, output_.framebuffer};
    const FFResult result = effect_->ProcessOpenGL(&process);
    EXPECT_EQ(testsupport::DrainGlErrors(), static_cast<unsigned>(GL_NO_ERROR));
    return result;
  }

  // The program that drew first into the host's framebuffer this frame: the composite's for the
  // tiles without water.
  GLuint CompositeDrawn() const { return DrawnBy(output_.framebuffer); }
  // Every program that drew into the host's framebuffer this frame, in order.
  std::vector<GLuint> CompositesDrawn() const {
    std::vector<GLuint> programs;
    for (const auto& use : recorder_.Record().uses)
      if (use.second == output_.framebuffer) programs.push_back(use.first);
    return programs;
  }
  GLuint DrawnBy(GLuint framebuffer) const {
    for (const auto& use : recorder_.Record().uses)
      if (use.second == framebuffer) return use.first;
    return 0;
  }
  // The texels of the wake this frame drew.
  std::vector<float> WakeTexels() const {
    const GLuint framebuffer = DrawnInto(wake_);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    GLint texture = 0;
    glGetFramebufferAttachmentParameteriv(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &texture);
    GLint w = 0, h = 0;
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    glBindTexture(GL_TEXTURE_2D, 0);
    std::vector<float> texels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    glReadPixels(0, 0, w, h, GL_RED, GL_FLOAT, texels.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return texels;
  }
  float Wake(const char* name) const { return recorder_.Record().Uniform(wake_, name)[0]; }
  int TargetsMade() const { return static_cast<int>(recorder_.Record().framebuffersGenerated.size()); }
  // The framebuffer the given program drew into this frame.
  GLuint DrawnInto(GLuint program) const {
    for (const auto& use : recorder_.Record().uses)
      if (use.first == program) return use.second;
    return 0;
  }

  static constexpr int kInputW = 64;
  static constexpr int kInputH = 36;
  testsupport::GlRecorder recorder_;
  std::unique_ptr<tide::Tidewrap> effect_;
  fxgl::Texture input_;
  fxgl::RenderTarget output_;
  GLuint matte_ = 0, wake_ = 0, warp_ = 0, noise_ = 0, fieldMask_ = 0, field_ = 0, noiseField_ = 0, composite_ = 0;
};

TEST_F(FramePipelineTest, FirstFrameMakesEveryTargetAndResetsForTwoFrames) {
  Init(64, 36);
  Frame();
  EXPECT_EQ(TargetsMade(), 7) << "two mattes, two wakes, the warps, one field, the tile mask";
  EXPECT_EQ(Wake("uReset"), 1.0f);
  Frame();
  EXPECT_EQ(TargetsMade(), 0) << "a steady frame makes no GL object";
  EXPECT_EQ(Wake("uReset"), 1.0f);
  Frame();
  EXPECT_EQ(Wake("uReset"), 0.0f);
  EXPECT_EQ(TargetsMade(), 0);
  // Each pass of a short field draws once, the composite twice into the host's framebuffer: the
  // tiles without water, then the others; then a composite program built ahead of need draws
  // once, over no pixels. The noise, the field's tile mask and the field from the noise are not
  // drawn.
  EXPECT_EQ(recorder_.Record().uses.size(), tide::kPassCount - 1);
  EXPECT_EQ(CompositesDrawn().size(), 3u);
  EXPECT_EQ(CompositesDrawn().back(), recorder_.Record().programsCreated.back());
  EXPECT_EQ(DrawnInto(noise_), 0u);
  EXPECT_EQ(DrawnInto(fieldMask_), 0u);
  EXPECT_EQ(DrawnInto(noiseField_), 0u);
  EXPECT_NE(CompositeDrawn(), 0u);
  // The warps are drawn for the moment and lace drift the field draws with.
  const auto& record = recorder_.Record();
  for (const char* name : {"uTime", "uDrift", "uAspect"})
    EXPECT_EQ(record.Uniform(warp_, name)[0], record.Uniform(field_, name)[0]) << name;
}

// A field of 1000 lines takes the noise pass and the field from the noise instead of the field; going
// short again lets the noise target go and draws the field.
TEST_F(FramePipelineTest, NoiseFieldsDrawTheNoiseAndTheNoiseFieldInsteadOfTheField) {
  Init(24, 1000);
  Frame();
  EXPECT_EQ(TargetsMade(), 9)
      << "two mattes, two wakes, the warps, the noise, the field's tile mask, one field, the tile mask";
  Frame();
  EXPECT_EQ(TargetsMade(), 0) << "a steady frame makes no GL object";
  const auto& record = recorder_.Record();
  // Every pass but the field, the composite twice, and a composite program built ahead of need.
  EXPECT_EQ(record.uses.size(), tide::kPassCount + 1);
  EXPECT_EQ(DrawnInto(field_), 0u);
  const GLuint noiseTarget = DrawnInto(noise_), fieldTarget = DrawnInto(noiseField_);
  const GLuint fieldMaskTarget = DrawnInto(fieldMask_);
  EXPECT_NE(noiseTarget, 0u);
  EXPECT_NE(fieldTarget, 0u);
  EXPECT_NE(fieldMaskTarget, 0u);
  EXPECT_NE(noiseTarget, fieldTarget);
  EXPECT_NE(fieldMaskTarget, fieldTarget);
  // The field from the noise is drawn in the tiles its mask marks wet: 1x16 of them here.
  EXPECT_EQ(record.Uniform(noiseField_, "uCoverage")[0], static_cast<float>(tide::Coverage::WetTiles));
  EXPECT_EQ(record.Uniform(noiseField_, "uTilesAcross")[0], 1.0f);
  EXPECT_EQ(record.Uniform(noise_, "uStep")[0], 0.75f / 1000.0f);
  for (const char* name : {"uTime", "uDrift", "uAspect"})
    EXPECT_EQ(record.Uniform(warp_, name)[0], record.Uniform(noise_, name)[0]) << name;
  EXPECT_EQ(record.Uniform(warp_, "uTime")[0], record.Uniform(noiseField_, "uTime")[0]);

  Resize(24, 998);
  Frame();
  EXPECT_EQ(TargetsMade(), 1) << "only the field is remade";
  EXPECT_EQ(DrawnInto(noise_), 0u);
  EXPECT_EQ(DrawnInto(noiseField_), 0u);
  EXPECT_NE(DrawnInto(field_), 0u);
  EXPECT_FALSE(glIsFramebuffer(noiseTarget)) << "the noise target is let go";
  EXPECT_FALSE(glIsFramebuffer(fieldMaskTarget)) << "the field's tile mask is let go";
}

TEST_F(FramePipelineTest, MattesAlternateAndTheWakeReadsLastFramesMatte) {
  Init(64, 36);
  Frame();
  const GLuint first = DrawnInto(matte_);
  Frame();
  const GLuint second = DrawnInto(matte_);
  Frame();
  EXPECT_NE(first, second);
  EXPECT_EQ(DrawnInto(matte_), first);
  // The wake's two buffers swap roles every frame as well.
  const GLuint wakeA = DrawnInto(wake_);
  Frame();
  EXPECT_NE(DrawnInto(wake_), wakeA);
}

TEST_F(FramePipelineTest, QualitySwitchRemakesOnlyMatteAndWakeAndResets) {
  // 500x20: "Low" limits the long side to 480, "Auto" keeps 500; the field is under every budget.
  Init(500, 20);
  ASSERT_EQ(effect_->SetFloatParameter(kQuality, 1.0f), FF_SUCCESS);
  Frame();
  Frame();
  Frame();
  ASSERT_EQ(Wake("uReset"), 0.0f);
  // "Low" draws the field from the noise; "Auto" draws the short field into the same target.
  const GLuint field = DrawnInto(noiseField_), noise = DrawnInto(noise_);
  EXPECT_NE(field, 0u);
  EXPECT_FLOAT_EQ(recorder_.Record().Uniform(wake_, "uTexel")[0], 1.0f / 480.0f);

  ASSERT_EQ(effect_->SetFloatParameter(kQuality, 0.0f), FF_SUCCESS);
  Frame();
  EXPECT_EQ(TargetsMade(), 4) << "mattes and wakes only";
  EXPECT_EQ(DrawnInto(field_), field) << "the field is kept";
  EXPECT_FALSE(glIsFramebuffer(noise)) << "the noise target is let go";
  EXPECT_EQ(Wake("uReset"), 1.0f);
  EXPECT_FLOAT_EQ(recorder_.Record().Uniform(wake_, "uTexel")[0], 1.0f / 500.0f);
  Frame();
  EXPECT_EQ(Wake("uReset"), 1.0f);
  Frame();
  EXPECT_EQ(Wake("uReset"), 0.0f);

  // "Auto" to "High" changes no size at 500 wide: nothing is made and nothing resets.
  ASSERT_EQ(effect_->SetFloatParameter(kQuality, 2.0f), FF_SUCCESS);
  Frame();
  EXPECT_EQ(TargetsMade(), 0);
  EXPECT_EQ(Wake("uReset"), 0.0f);
}

TEST_F(FramePipelineTest, OutputChangeThatMovesOnlyTheFieldRemakesOnlyTheFieldItsWarpsAndItsNoise) {
  // "Low" at 500x20 and 501x20 share the simulation size 480x19; the field follows the output,
  // the warps (under 270 lines) and the noise the field.
  Init(500, 20);
  ASSERT_EQ(effect_->SetFloatParameter(kQuality, 1.0f), FF_SUCCESS);
  ASSERT_EQ(tide::SimulationSize(500, 20, tide::Quality::Low), tide::SimulationSize(501, 20, tide::Quality::Low));
  Frame();
  Frame();
  Frame();
  Resize(501, 20);
  Frame();
  EXPECT_EQ(TargetsMade(), 3);
  EXPECT_EQ(Wake("uReset"), 0.0f);
  EXPECT_EQ(recorder_.Record().Uniform(noiseField_, "uRes")[0], 501.0f);
}

// The driver refuses framebuffers once this many more have been checked (negative: never).
int gFramebuffersBeforeRefusal = -1;
PFNGLCHECKFRAMEBUFFERSTATUSPROC gRealCheck = nullptr;
GLenum APIENTRY RefusingLaterCheck(GLenum target) {
  const GLenum real = gRealCheck(target);
  if (gFramebuffersBeforeRefusal < 0) return real;
  return gFramebuffersBeforeRefusal-- > 0 ? real : GL_FRAMEBUFFER_UNSUPPORTED;
}

// A frame that remakes the matte and the wake, then fails on a later target, leaves the restart
// to the frame that succeeds: the new targets hold no history the wake may continue, though the
// next frame finds them made already.
TEST_F(FramePipelineTest, ARestartSurvivesAFrameThatFailsAfterRemakingTheWakesHistory) {
  Init(64, 36);
  Frame();
  Frame();
  Frame();
  ASSERT_EQ(Wake("uReset"), 0.0f);
  Resize(128, 72);
  gRealCheck = fxgl::gl.glCheckFramebufferStatus;
  fxgl::gl.glCheckFramebufferStatus = &RefusingLaterCheck;
  // The test's output at the new size, then the two mattes and the two wakes (made first) pass;
  // the warp's framebuffer is refused.
  gFramebuffersBeforeRefusal = 5;
  const FFResult failed = Process();
  fxgl::gl.glCheckFramebufferStatus = gRealCheck;
  gFramebuffersBeforeRefusal = -1;
  ASSERT_EQ(failed, FF_FAIL);
  ASSERT_EQ(TargetsMade(), 7) << "every target was tried; all after the wakes refused";
  for (const float reset : {1.0f, 1.0f, 0.0f}) {
    Frame();
    EXPECT_EQ(Wake("uReset"), reset);
  }
}

TEST_F(FramePipelineTest, WakeFeedFollowsSpreadSplashAndTimeStep) {
  Init(64, 36);
  ASSERT_EQ(effect_->SetFloatParameter(kSpeed, 1.0f), FF_SUCCESS);
  Frame();
  float previousTime = Wake("uTime");
  EXPECT_FLOAT_EQ(previousTime, 1.0f / 60.0f) << "the first frame steps 1/60 s";

  // Expected values worked out by hand for 36 simulation lines. The envelope radius is
  // (0.02 + 0.16 x) * 36 texels below x = spread + 0.3 splash = 1, 0.18 * 36 from there; the
  // levels are log2 of 0.45 r and of r, 0 below one texel. The splash row keeps both caps at 1
  // out of reach, so a wrong factor in the widened spread or the raised amount shows:
  //   spread 0.7:        r = 0.132 * 36 = 4.752, lod1 = log2 2.1384 = 1.0965, lod2 = 2.2485
  //   spread 0:          r = 0.72, under one texel: both levels 0
  //   spread 1:          r = 6.48, lod1 = log2 2.916 = 1.5440, lod2 = 2.6960
  //   spread 0.5, splash 1, "Water Amount" 0.5: x = 0.8, r = 0.148 * 36 = 5.328,
  //     lod1 = log2 2.3976 = 1.2616, lod2 = 2.4136; spread 0.5 + 0.35 = 0.85,
  //     amount 0.5 * 1.6 = 0.8, turbulence 0.6 * 2.5 = 1.5
  struct Case {
    float spread;
    float amount;  // "Water Amount"
    bool splash;
    int sleepMs;  // a long real gap makes the framework clamp the step at 0.1 s
    float lod1, lod2, wideSpread, raisedAmount, turb;
  };
  // The splash comes last: its level decays over the following frames.
  float lastStep = 0.0f;
  const Case cases[] = {{0.7f, 0.75f, false, 0, 1.0965f, 2.2485f, 0.7f, 0.75f, 0.6f},
                        {0.0f, 0.75f, false, 0, 0.0f, 0.0f, 0.0f, 0.75f, 0.6f},
                        {1.0f, 0.75f, false, 0, 1.5440f, 2.6960f, 1.0f, 0.75f, 0.6f},
                        {0.7f, 0.75f, false, 150, 1.0965f, 2.2485f, 0.7f, 0.75f, 0.6f},
                        {0.5f, 0.5f, true, 0, 1.2616f, 2.4136f, 0.85f, 0.8f, 1.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "spread " << c.spread << " splash " << c.splash << " sleep " << c.sleepMs);
    ASSERT_EQ(effect_->SetFloatParameter(kSpread, c.spread), FF_SUCCESS);
    ASSERT_EQ(effect_->SetFloatParameter(kWaterAmount, c.amount), FF_SUCCESS);
    if (c.splash) {
      ASSERT_EQ(effect_->SetFloatParameter(kSplash, 1.0f), FF_SUCCESS);
      ASSERT_EQ(effect_->SetFloatParameter(kSplash, 0.0f), FF_SUCCESS);
    }
    if (c.sleepMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(c.sleepMs));
    Frame();
    // With "Speed" 1 the effect time advances by exactly the frame's step.
    const float dt = Wake("uTime") - previousTime;
    previousTime = Wake("uTime");
    lastStep = dt;
    if (c.sleepMs > 0) {
      EXPECT_NEAR(dt, 0.1f, 1e-5f);
    }
    EXPECT_NEAR(Wake("uLod1"), c.lod1, 1e-4f);
    EXPECT_NEAR(Wake("uLod2"), c.lod2, 1e-4f);
    EXPECT_NEAR(Wake("uDt"), std::min(dt, 0.05f), 1e-5f);
    EXPECT_NEAR(Wake("uDecay"), std::pow(0.9f + 0.095f * 0.7f, std::max(60.0f * dt, 0.25f)), 2e-4f);
    EXPECT_NEAR(Wake("uSpread"), c.wideSpread, 1e-6f);
    EXPECT_NEAR(Wake("uAmount"), c.raisedAmount, 1e-6f);
    EXPECT_NEAR(Wake("uTurb"), c.turb, 1e-6f);
    EXPECT_NEAR(Wake("uSpeed"), 1.3f, 1e-6f);
  }
  // The frame after the splash uses the level decayed over the splash frame's step.
  Frame();
  const float level = std::exp(-3.0f * lastStep);
  EXPECT_NEAR(Wake("uTurb"), 0.6f * (1.0f + 1.5f * level), 1e-4f);
  EXPECT_NEAR(Wake("uSpread"), 0.5f + 0.35f * level, 1e-4f);
  EXPECT_NEAR(Wake("uAmount"), 0.5f * (1.0f + 0.6f * level), 1e-4f);
}

TEST_F(FramePipelineTest, EnvelopeLevelsAt540SimulationLines) {
  // 960x540 "Auto" simulates at full size: with "Spread" 0.7 the envelope radius is 71.28 texels.
  Init(960, 540);
  Frame();
  EXPECT_NEAR(Wake("uLod1"), 5.003f, 1e-3f);
  EXPECT_NEAR(Wake("uLod2"), 6.155f, 1e-3f);
  EXPECT_FLOAT_EQ(recorder_.Record().Uniform(wake_, "uTexel")[1], 1.0f / 540.0f);
}

TEST_F(FramePipelineTest, TinyOutputUsesTheMinimumBuffersAndZeroLevels) {
  Init(10, 5);
  ASSERT_EQ(effect_->SetFloatParameter(kSpread, 0.0f), FF_SUCCESS);
  Frame();
  EXPECT_FLOAT_EQ(recorder_.Record().Uniform(wake_, "uTexel")[0], 1.0f / 16.0f);
  EXPECT_FLOAT_EQ(recorder_.Record().Uniform(wake_, "uTexel")[1], 1.0f / 16.0f);
  EXPECT_EQ(Wake("uLod1"), 0.0f);
  EXPECT_EQ(Wake("uLod2"), 0.0f);
  const auto res = recorder_.Record().Uniform(field_, "uRes");
  EXPECT_EQ(res[0], 16.0f);
  EXPECT_EQ(res[1], 16.0f);
  EXPECT_FLOAT_EQ(Wake("uAspect"), 2.0f);
}

TEST_F(FramePipelineTest, WholePictureKeyReachesMatteAndComposite) {
  Init(64, 36);
  ASSERT_EQ(effect_->SetFloatParameter(kSubjectKey, 5.0f), FF_SUCCESS);
  Frame();
  EXPECT_EQ(recorder_.Record().Uniform(matte_, "uSubjectKey")[0], 5.0f);
  // The composite's program for the whole-picture key has the key as a constant: it never asks
  // for the threshold that every other key reads.
  const GLuint composite = CompositeDrawn();
  ASSERT_NE(composite, 0u);
  EXPECT_NE(composite, composite_);
  EXPECT_FALSE(recorder_.Record().WasSet(composite, "uSubjectKey"));
  EXPECT_FALSE(recorder_.Record().WasSet(composite, "uThr"));
  // The first frame builds both programs of a key set before it and draws in tiles.
  EXPECT_EQ(CompositesDrawn().size(), 2u);
}

// An input of the output's size is fetched texel by texel by the programs made at the start; one
// of another size is read filtered, by programs of its own: the first frame builds the one with
// the water layer and draws the whole viewport with it, the next the one for tiles without water.
TEST_F(FramePipelineTest, AnInputOfAnotherSizeIsReadByItsOwnPrograms) {
  Init(kInputW, kInputH);
  Frame();
  const GLuint fetching = CompositeDrawn();
  Resize(80, 45);
  std::size_t before = recorder_.Record().programsCreated.size();
  Frame();
  EXPECT_EQ(recorder_.Record().programsCreated.size() - before, 1u);
  const GLuint filtering = CompositeDrawn();
  EXPECT_NE(filtering, fetching);
  EXPECT_EQ(CompositesDrawn(), std::vector<GLuint>{filtering});
  before = recorder_.Record().programsCreated.size();
  Frame();
  EXPECT_EQ(recorder_.Record().programsCreated.size() - before, 1u);
  const std::vector<GLuint> tiled = CompositesDrawn();
  ASSERT_EQ(tiled.size(), 2u);
  EXPECT_EQ(tiled[0], recorder_.Record().programsCreated.back());
  EXPECT_EQ(tiled[1], filtering);
  Resize(kInputW, kInputH);
  Frame();
  EXPECT_EQ(CompositeDrawn(), fetching);
}

// The start's background and key are ready; the other combinations' programs are built one a
// frame after the frame's draws, each drawn once over no pixels, so that once they are there no
// switch builds anything. A switch to a combination not built yet builds what it draws first,
// still one program a frame. "Style" changes no program.
TEST_F(FramePipelineTest, CompositeProgramsAreBuiltAheadOneAFrame) {
  const auto& created = recorder_.Record().programsCreated;
  const std::size_t beforeInit = created.size();
  Init(64, 36);
  const std::size_t atStart = created.size();
  const auto made = [&](std::size_t before) { return created.size() - before; };

  Frame();
  ASSERT_EQ(made(atStart), 1u);
  EXPECT_EQ(CompositesDrawn().back(), created.back()) << "drawn once as it is built";

  // The last combination in the order of building, long before its turn.
  ASSERT_EQ(effect_->SetFloatParameter(kBackground, static_cast<float>(tide::kBackgroundCount - 1)), FF_SUCCESS);
  ASSERT_EQ(effect_->SetFloatParameter(kSubjectKey, static_cast<float>(tide::kSubjectKeyCount - 1)), FF_SUCCESS);
  std::size_t before = created.size();
  Frame();
  ASSERT_EQ(made(before), 1u);
  EXPECT_EQ(CompositesDrawn(), std::vector<GLuint>{created.back()}) << "the whole viewport, with water";
  const GLuint last = created.back();
  before = created.size();
  Frame();
  ASSERT_EQ(made(before), 1u);
  EXPECT_EQ(CompositesDrawn(), (std::vector<GLuint>{created.back(), last}))
      << "the tiles without water, then the others";

  // The rest, one a frame: every combination of one way of reading the input has two programs.
  int frames = 0;
  for (;;) {
    before = created.size();
    Frame();
    ASSERT_LE(made(before), 1u);
    if (made(before) == 0) break;
    ++frames;
  }
  EXPECT_EQ(created.size() - atStart, tide::CompositePrograms::kCount - 2) << "but the two of the start";
  EXPECT_EQ(frames, static_cast<int>(tide::CompositePrograms::kCount) - 5);

  // Warm: every switch draws with programs of its own, built before, and builds none.
  before = created.size();
  std::vector<GLuint> seen;
  for (std::size_t background = 0; background < tide::kBackgroundCount; ++background) {
    for (std::size_t key = 0; key < tide::kSubjectKeyCount; ++key) {
      SCOPED_TRACE(background * tide::kSubjectKeyCount + key);
      ASSERT_EQ(effect_->SetFloatParameter(kBackground, static_cast<float>(background)), FF_SUCCESS);
      ASSERT_EQ(effect_->SetFloatParameter(kSubjectKey, static_cast<float>(key)), FF_SUCCESS);
      Frame();
      const std::vector<GLuint> composites = CompositesDrawn();
      ASSERT_EQ(composites.size(), 2u);
      for (GLuint program : composites) {
        EXPECT_NE(program, composite_) << "specialised programs draw";
        EXPECT_EQ(std::count(seen.begin(), seen.end(), program), 0);
        EXPECT_NE(std::find(created.begin() + static_cast<std::ptrdiff_t>(beforeInit), created.end(), program),
                  created.end());
      }
      seen.insert(seen.end(), composites.begin(), composites.end());
      ASSERT_EQ(effect_->SetFloatParameter(kStyle, 3.0f), FF_SUCCESS);  // Mercury: liquid metal
      Frame();
      EXPECT_EQ(CompositesDrawn(), composites);
      ASSERT_EQ(effect_->SetFloatParameter(kStyle, 0.0f), FF_SUCCESS);
    }
  }
  EXPECT_EQ(made(before), 0u);
}

TEST_F(FramePipelineTest, ReinitialisedResourcesAreRemadeWhileTimeAndMatteIndexContinue) {
  Init(64, 36);
  Frame();
  Frame();
  Frame();
  const float timeBefore = Wake("uTime");

  ASSERT_EQ(effect_->DeInitGL(), FF_SUCCESS);
  Init(64, 36);
  recorder_.Record().framebuffersGenerated.clear();
  Frame();
  const auto made = recorder_.Record().framebuffersGenerated;
  ASSERT_EQ(made.size(), 7u) << "every target is made again";
  EXPECT_EQ(Wake("uReset"), 1.0f);
  EXPECT_GT(Wake("uTime"), timeBefore) << "the effect time continues";
  // Three frames left the index at 1 (1, 0, 1); continuing, the next writes matte 0, the first
  // target made. Restarting from 0 would write matte 1.
  EXPECT_EQ(DrawnInto(matte_), made[0]);
  Frame();
  EXPECT_EQ(Wake("uReset"), 1.0f);
  Frame();
  EXPECT_EQ(Wake("uReset"), 0.0f);
}

// A still subject: changing how it is keyed changes the matte everywhere at once, which is no
// motion. The wake restarts and grows back to what the new key makes of a still subject, instead
// of taking the difference for a splash; a drag of the same controls keeps the wake's history.
TEST_F(FramePipelineTest, AKeyChangedWithoutMotionRestartsTheWakeWithoutASplash) {
  using Settings = std::vector<std::pair<uint32_t, float>>;
  const struct {
    const char* what;
    Settings before;
    Settings after;
  } cases[] = {
      {"key", {{kSubjectKey, 0.0f}}, {{kSubjectKey, 1.0f}}},
      {"threshold", {{kSubjectKey, 1.0f}, {kKeyThreshold, 0.8f}}, {{kKeyThreshold, 0.1f}}},
      {"softness", {{kSubjectKey, 2.0f}, {kKeySoftness, 0.0f}}, {{kKeySoftness, 0.5f}}},
  };
  constexpr int kSettle = 12;
  // Between the two still states the water at a texel may pass the larger of them a little as
  // the turbulence moves it; the difference read as motion adds up to 1.65 (2.2 x "Water
  // Amount") where the mattes differ.
  constexpr float kDrift = 0.1f;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto set = [&](const Settings& settings) {
      for (const auto& s : settings) ASSERT_EQ(effect_->SetFloatParameter(s.first, s.second), FF_SUCCESS);
    };
    const auto settled = [&] {
      std::vector<float> top;
      for (int i = 0; i < kSettle; ++i) {
        Frame();
        const std::vector<float> wake = WakeTexels();
        if (i < 2) continue;  // the two frames of the wake's start
        top.resize(wake.size(), 0.0f);
        for (std::size_t t = 0; t < wake.size(); ++t) top[t] = std::max(top[t], wake[t]);
      }
      return top;
    };
    // What a still subject makes under the new settings, from the start, and under the old ones.
    effect_ = std::make_unique<tide::Tidewrap>();
    Init(64, 36);
    set(c.before);
    set(c.after);
    const std::vector<float> still = settled();
    effect_->DeInitGL();
    effect_ = std::make_unique<tide::Tidewrap>();
    Init(64, 36);
    set(c.before);
    const std::vector<float> before = settled();
    ASSERT_EQ(before.size(), still.size());
    ASSERT_NE(before, still) << "the change moves the matte";

    set(c.after);
    for (int i = 0; i < kSettle; ++i) {
      SCOPED_TRACE(i);
      Frame();
      EXPECT_EQ(Wake("uReset"), i < 2 ? 1.0f : 0.0f);
      const std::vector<float> wake = WakeTexels();
      float excess = 0.0f;
      for (std::size_t t = 0; t < wake.size(); ++t) excess = std::max(excess, wake[t] - std::max(before[t], still[t]));
      EXPECT_LE(excess, kDrift);
    }
    effect_->DeInitGL();
  }
  effect_.reset();
}

TEST_F(FramePipelineTest, KeyControlsDraggedKeepTheWakesHistory) {
  Init(64, 36);
  ASSERT_EQ(effect_->SetFloatParameter(kSubjectKey, 1.0f), FF_SUCCESS);
  for (int i = 0; i < 3; ++i) Frame();
  for (int i = 1; i <= 10; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(effect_->SetFloatParameter(kKeyThreshold, 0.35f + 0.05f * static_cast<float>(i)), FF_SUCCESS);
    ASSERT_EQ(effect_->SetFloatParameter(kKeySoftness, 0.08f + 0.02f * static_cast<float>(i)), FF_SUCCESS);
    Frame();
    EXPECT_EQ(Wake("uReset"), 0.0f);
  }
}

}  // namespace
