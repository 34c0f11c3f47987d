// The frame pipeline of Tidewrap: four full-screen passes per frame.
//
//   matte     input -> matte[matteIndex] (simulation size, R8), then its mip chain
//   wake      previous wake + both mattes -> other wake (R16F), then the two records swap
//   field     wake -> field target (RGBA16F, capped by a pixel budget)
//   composite input + field -> the host's framebuffer at the output size
//
// Targets are (re)made only when their size or format changes and uniform locations are
// cached by name, so a steady frame creates no GL object and allocates nothing.
#include <utility>

#include "effect/BufferSizes.h"
#include "effect/Look.h"
#include "effect/PassSources.h"
#include "effect/Tidewrap.h"
#include "gl/GlFunctions.h"

namespace tide {

namespace {

using fxgl::gl;
using fxgl::ShaderProgram;

// A uniform the program lacks (the compiler drops unused ones) is skipped.
void SetInt(ShaderProgram& p, const char* name, int value) {
  const GLint at = p.UniformLocation(name);
  if (at >= 0) gl.glUniform1i(at, value);
}
void SetFloat(ShaderProgram& p, const char* name, float value) {
  const GLint at = p.UniformLocation(name);
  if (at >= 0) gl.glUniform1f(at, value);
}
void SetVec2(ShaderProgram& p, const char* name, float x, float y) {
  const GLint at = p.UniformLocation(name);
  if (at >= 0) gl.glUniform2f(at, x, y);
}
void SetVec3(ShaderProgram& p, const char* name, const Rgb& c) {
  const GLint at = p.UniformLocation(name);
  if (at >= 0) gl.glUniform3f(at, c.r, c.g, c.b);
}

constexpr GLenum kMatteFormat = GL_R8;
constexpr GLenum kWakeFormat = GL_R16F;
constexpr GLenum kFieldFormat = GL_RGBA16F;
// The matte's mip chain is built on a unit no pass samples from.
constexpr GLenum kMipUnit = GL_TEXTURE3;

}  // namespace

bool Tidewrap::CreateResources() {
  return matteProgram_.Build(kMatteFragmentSource, "tide_matte", nullptr) &&
         wakeProgram_.Build(kWakeFragmentSource, "tide_wake", nullptr) &&
         fieldProgram_.Build(kFieldFragmentSource, "tide_field", nullptr) &&
         compositeProgram_.Build(kCompositeFragmentSource, "tide_comp", nullptr);
}

void Tidewrap::ReleaseResources() {
  matteProgram_.Release();
  wakeProgram_.Release();
  fieldProgram_.Release();
  compositeProgram_.Release();
  fieldTarget_.Release();
  matte_[0].Release();
  matte_[1].Release();
  currentWake_.Release();
  otherWake_.Release();
}

bool Tidewrap::RenderFrame(const fx::FxFrame& frame) {
  fxgl::DrawContext& draw = GetDrawContext();
  const auto outW = static_cast<int32_t>(frame.outputWidth);
  const auto outH = static_cast<int32_t>(frame.outputHeight);
  const float dt = frame.timeStep;
  const int quality = OptionIndexOf(quality_);
  const int subjectKey = OptionIndexOf(subjectKey_);

  const float aspect = static_cast<float>(outW) / static_cast<float>(outH > 1 ? outH : 1);
  const Size2 sim = SimulationSize(outW, outH, quality);

  // Every buffer is ensured before anything is drawn: one that cannot be made fails the frame
  // with nothing drawn, and the next frame tries again. A matte or the current wake re-made
  // restarts the wake.
  using fxgl::EnsureResult;
  const EnsureResult matte0 = matte_[0].Ensure(sim.width, sim.height, kMatteFormat, GL_LINEAR, GL_CLAMP_TO_EDGE);
  const EnsureResult matte1 = matte_[1].Ensure(sim.width, sim.height, kMatteFormat, GL_LINEAR, GL_CLAMP_TO_EDGE);
  const EnsureResult wake = currentWake_.Ensure(sim.width, sim.height, kWakeFormat, GL_LINEAR, GL_CLAMP_TO_EDGE);
  const EnsureResult nextWake = otherWake_.Ensure(sim.width, sim.height, kWakeFormat, GL_LINEAR, GL_CLAMP_TO_EDGE);
  const Size2 field = FieldSize(outW, outH, quality);
  const EnsureResult fieldMade =
      fieldTarget_.Ensure(field.width, field.height, kFieldFormat, GL_LINEAR, GL_CLAMP_TO_EDGE);
  for (EnsureResult r : {matte0, matte1, wake, nextWake, fieldMade})
    if (r == EnsureResult::Failed) return false;
  if (matte0 == EnsureResult::Remade || matte1 == EnsureResult::Remade || wake == EnsureResult::Remade)
    resetCounter_ = 0;

  effectTime_ += ParamValue(speed_) * dt;
  const float splash =
      UpdateSplashLevel(splashLevel_, ConsumeTrigger(splash_), frame.beatCrossed, ParamValue(beatSplash_), dt);
  draw.BlendOff();

  const float texelX = 1.0f / static_cast<float>(sim.width);
  const float texelY = 1.0f / static_cast<float>(sim.height);

  // Matte.
  matteIndex_ = 1 - matteIndex_;
  fxgl::RenderTarget& matte = matte_[matteIndex_];
  fxgl::RenderTarget& previousMatte = matte_[1 - matteIndex_];
  fxgl::BindTarget(matte);
  matteProgram_.Use();
  draw.BindTexture(0, frame.inputTexture, GL_TEXTURE_2D);
  SetInt(matteProgram_, "uIn", 0);
  SetVec2(matteProgram_, "uMaxUV", frame.maxU, frame.maxV);
  SetVec2(matteProgram_, "uTexel", texelX, texelY);
  SetInt(matteProgram_, "uMatte", subjectKey);
  SetFloat(matteProgram_, "uThr", ParamValue(keyThreshold_));
  SetFloat(matteProgram_, "uSoft", ParamValue(keySoftness_));
  draw.DrawFullscreen();

  gl.glActiveTexture(kMipUnit);
  glBindTexture(GL_TEXTURE_2D, matte.color.name);
  gl.glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glBindTexture(GL_TEXTURE_2D, 0);
  gl.glActiveTexture(GL_TEXTURE0);

  // Wake.
  fxgl::BindTarget(otherWake_);
  wakeProgram_.Use();
  draw.BindTexture(0, currentWake_.color.name, GL_TEXTURE_2D);
  draw.BindTexture(1, matte.color.name, GL_TEXTURE_2D);
  draw.BindTexture(2, previousMatte.color.name, GL_TEXTURE_2D);

  const float spread = ParamValue(spread_);
  const EnvelopeLods lods = EnvelopeLodsFor(EnvelopeRadius(spread, splash, sim.height));
  const float amount = ParamValue(waterAmount_) * (1.0f + 0.6f * splash);
  const float widened = spread + 0.35f * splash;
  SetInt(wakeProgram_, "uPrev", 0);
  SetInt(wakeProgram_, "uM", 1);
  SetInt(wakeProgram_, "uMPrev", 2);
  SetVec2(wakeProgram_, "uTexel", texelX, texelY);
  SetFloat(wakeProgram_, "uAspect", aspect);
  SetFloat(wakeProgram_, "uTime", effectTime_);
  SetFloat(wakeProgram_, "uDt", WakeStep(dt));
  SetFloat(wakeProgram_, "uAmount", amount < 1.0f ? amount : 1.0f);
  SetFloat(wakeProgram_, "uSpread", widened < 1.0f ? widened : 1.0f);
  SetFloat(wakeProgram_, "uDecay", WakeDecay(ParamValue(trail_), dt));
  SetFloat(wakeProgram_, "uTurb", ParamValue(turbulence_) * (1.0f + 1.5f * splash));
  SetFloat(wakeProgram_, "uUp", ParamValue(flowUp_));
  SetFloat(wakeProgram_, "uSpeed", ParamValue(speed_) + 0.3f);
  SetFloat(wakeProgram_, "uReset", resetCounter_ <= 1 ? 1.0f : 0.0f);
  SetFloat(wakeProgram_, "uLod1", lods.tight);
  SetFloat(wakeProgram_, "uLod2", lods.wide);
  draw.DrawFullscreen();
  std::swap(currentWake_, otherWake_);
  ++resetCounter_;

  // Field.
  fieldWidth_ = field.width;
  fieldHeight_ = field.height;
  fxgl::BindTarget(fieldTarget_);
  fieldProgram_.Use();
  draw.BindTexture(0, currentWake_.color.name, GL_TEXTURE_2D);
  SetInt(fieldProgram_, "uW", 0);
  SetVec2(fieldProgram_, "uRes", static_cast<float>(field.width), static_cast<float>(field.height));
  SetFloat(fieldProgram_, "uAspect", aspect);
  SetFloat(fieldProgram_, "uTime", effectTime_);
  SetFloat(fieldProgram_, "uHoles", ParamValue(holes_));
  SetFloat(fieldProgram_, "uLace", ParamValue(lace_));
  SetFloat(fieldProgram_, "uDrift", 0.6f * ParamValue(flowUp_));
  SetFloat(fieldProgram_, "uDrops", ParamValue(droplets_));
  draw.DrawFullscreen();

  // Composite, straight into the host's framebuffer.
  const LookValues look = ResolveStyle(
      ParamValue(style_), Rgb{ParamValue(customTint_), ParamValue(customTint_ + 1), ParamValue(customTint_ + 2)},
      ParamValue(shine_));
  draw.BindOutput(outW, outH);
  compositeProgram_.Use();
  draw.BindTexture(0, frame.inputTexture, GL_TEXTURE_2D);
  draw.BindTexture(1, fieldTarget_.color.name, GL_TEXTURE_2D);
  // Last frame's matte is still on unit 2 from the wake pass; the composite samples nothing there.
  gl.glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, 0);
  SetInt(compositeProgram_, "uIn", 0);
  SetInt(compositeProgram_, "uField", 1);
  SetVec2(compositeProgram_, "uMaxUV", frame.maxU, frame.maxV);
  SetFloat(compositeProgram_, "uAspect", aspect);
  SetFloat(compositeProgram_, "uTime", effectTime_);
  SetInt(compositeProgram_, "uMatte", subjectKey);
  SetFloat(compositeProgram_, "uThr", ParamValue(keyThreshold_));
  SetFloat(compositeProgram_, "uSoft", ParamValue(keySoftness_));
  SetFloat(compositeProgram_, "uFront", ParamValue(frontWater_));
  SetFloat(compositeProgram_, "uRefr", ParamValue(refraction_));
  SetFloat(compositeProgram_, "uShine", look.shine);
  SetVec3(compositeProgram_, "uTint", look.tint);
  SetVec3(compositeProgram_, "uRimCol", look.rimColor);
  SetFloat(compositeProgram_, "uOpac", look.opacity);
  SetFloat(compositeProgram_, "uMetal", look.metal);
  SetInt(compositeProgram_, "uBg", OptionIndexOf(background_));
  SetFloat(compositeProgram_, "uGrade", ParamValue(blueGrade_));
  SetVec3(compositeProgram_, "uGradeLo", look.gradeLow);
  SetVec3(compositeProgram_, "uGradeHi", look.gradeHigh);
  SetFloat(compositeProgram_, "uSpot", ParamValue(spotlight_));
  SetFloat(compositeProgram_, "uMix", ParamValue(mix_));
  draw.DrawFullscreen();
  return true;
}

}  // namespace tide
