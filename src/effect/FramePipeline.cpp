// The frame pipeline of Tidewrap, in the order of the pass table:
//
//   matte     input -> this frame's matte (simulation size), then its mip chain; the two
//             mattes trade roles every frame, as do the two wakes
//   wake      last frame's wake + both mattes -> this frame's wake
//   warp      the sheet's slow domain warps and the relief warp's slopes -> the warp target's
//             two outputs (the field at most 270 lines)
//   noise     warps -> the noise target's two outputs at half the field (fields of 1000 lines
//             and more, and "Low")
//   field mask  wake + noise -> a texel per tile of the field: may the field rise near water
//             there (after the noise pass only)
//   field     wake + warps -> field target (capped by a pixel budget); after the noise pass the
//             field reads the noise target instead of the warps, and is drawn over the tiles the
//             field mask marks wet, the others cleared to no water
//   mask      field -> mask target, a texel per tile of the output: may the tile hold water
//   composite input + field + mask -> the host's framebuffer at the host's viewport, the tiles
//             without water by the composite's dry program, the others by its full one
//
// Targets are (re)made only when their size or format changes and uniform locations are
// resolved when the programs are built, so a steady frame creates no GL object and allocates
// nothing.
#include <cmath>

#include "effect/BufferSizes.h"
#include "effect/EffectTime.h"
#include "effect/Look.h"
#include "effect/Tidewrap.h"
#include "gl/GlFunctions.h"

namespace tide {

namespace {

using fxgl::gl;

// The unit where the wake pass left last frame's matte and the field pass the warp slopes or
// the relief: the composite binds its mask there. (The field's tile mask stays bound on the
// next unit, which no composite program samples.)
constexpr int kLeftBoundUnit = FieldUniforms{}.warpSlopesUnit;
static_assert(kLeftBoundUnit == WakeUniforms{}.mattePrevUnit && kLeftBoundUnit == NoiseFieldUniforms{}.reliefUnit &&
                  kLeftBoundUnit == NoiseUniforms{}.warpSlopesUnit && kLeftBoundUnit == CompositeUniforms{}.maskUnit,
              "the composite's mask replaces what the passes left bound");

static_assert(MaskUniforms{}.fieldMaskUnit == NoiseFieldUniforms{}.maskUnit,
              "the tile mask pass reads the field's tile mask where the field pass left it");

Size2 TargetSize(PassId pass, const FrameSetup& setup) {
  switch (PassInfoOf(pass).size) {
    case SizeRule::Simulation: return setup.simulation;
    case SizeRule::Field: return setup.field;
    case SizeRule::Warp: return WarpSize(setup.field);
    case SizeRule::Noise: return NoiseSize(setup.field);
    case SizeRule::FieldTiles: return TileGrid(setup.field);
    case SizeRule::Tiles: return TileGrid(setup.output, CompositeTilePixels(setup.output));
    case SizeRule::Output: break;
  }
  return setup.output;
}

// The pass's target at its size and format.
fxgl::EnsureResult EnsureTarget(fxgl::RenderTarget& target, PassId pass, const FrameSetup& setup) {
  const Size2 size = TargetSize(pass, setup);
  const PassInfo& info = PassInfoOf(pass);
  return target.Ensure(size.width, size.height, info.targetFormat, GL_LINEAR, GL_CLAMP_TO_EDGE, info.outputs);
}

// A control moved by more than this share of its range in one frame was set, not dragged: a
// slider crossed whole takes a third of a second or more by hand.
constexpr float kDragShare = 0.1f;

Float3 ToFloat3(const Rgb& c) { return Float3{c.r, c.g, c.b}; }

// A tile's size in the picture's uv.
Float2 TileUV(Size2 picture, int32_t tilePixels) {
  return Float2{static_cast<float>(tilePixels) / static_cast<float>(picture.width),
                static_cast<float>(tilePixels) / static_cast<float>(picture.height)};
}

}  // namespace

bool Tidewrap::CreateResources() {
  if (!passes_.BuildAll()) return false;
  // The composite's programs for the starting background and key, fetching the input: hosts
  // mostly hand one of the output's size. One that cannot be built leaves the generic program
  // drawing, which is no failure.
  constexpr bool kFetchInput = true;
  compositePrograms_.Prepare(static_cast<int>(OptionOf<Background>(background_)),
                             static_cast<int>(OptionOf<SubjectKey>(subjectKey_)), kFetchInput);
  return true;
}

void Tidewrap::AbandonResources() {
  passes_ = PassPrograms{};
  compositePrograms_ = CompositePrograms{};
  // The records only: which matte and which wake is current carries on.
  targets_.ForEach([](fxgl::RenderTarget& target, PassId) { target = fxgl::RenderTarget{}; });
}

void Tidewrap::ReleaseResources() {
  passes_.Release();
  compositePrograms_.Release();
  targets_.ForEach([](fxgl::RenderTarget& target, PassId) { target.Release(); });
}

bool Tidewrap::RenderFrame(const fx::FxFrame& frame) {
  FrameSetup setup;
  const auto outW = static_cast<int32_t>(frame.outputWidth);
  const auto outH = static_cast<int32_t>(frame.outputHeight);
  const Quality quality = OptionOf<Quality>(quality_);
  setup.output = Size2{outW, outH};
  setup.simulation = SimulationSize(outW, outH, quality);
  setup.field = FieldSize(outW, outH, quality);
  setup.aspect = static_cast<float>(outW) / static_cast<float>(outH > 1 ? outH : 1);

  // Every buffer is ensured before anything is drawn: one that cannot be made fails the frame
  // with nothing drawn, and the next frame tries again. A field without the noise pass needs no
  // noise target and no field mask: ones left from before are let go.
  setup.fieldFromNoise = TakesNoisePass(setup.field, quality);
  // A matte or the wake this frame continues re-made restarts the wake, and so does a key that
  // changed without motion.
  bool failed = false;
  bool historyRemade = false;
  targets_.ForEach([&](fxgl::RenderTarget& target, PassId pass) {
    if (!setup.fieldFromNoise && (pass == PassId::Noise || pass == PassId::FieldMask)) {
      target.Release();  // no GL call when it is empty already
      return;
    }
    const fxgl::EnsureResult result = EnsureTarget(target, pass, setup);
    failed = failed || result == fxgl::EnsureResult::Failed;
    if (result == fxgl::EnsureResult::Remade && (pass == PassId::Matte || &target == &targets_.wake.Current()))
      historyRemade = true;
  });
  // Before the failure returns: the next frame finds these targets made and must still restart.
  if (historyRemade) wakePassesSinceRestart_ = 0;
  if (failed) return false;
  const bool keyJumped = MatteJumped();
  if (keyJumped) wakePassesSinceRestart_ = 0;

  effectTime_ = AdvanceEffectTime(effectTime_, ParamValue(speed_), frame.timeStep);
  setup.time = ShaderTime(effectTime_);
  setup.splash = NextSplashLevel(frame);
  GetDrawContext().BlendOff();

  DrawMatte(frame, setup, keyJumped);
  DrawWake(frame, setup);
  DrawWarp(setup);
  if (setup.fieldFromNoise) {
    DrawNoise(setup);
    DrawFieldMask(setup);
  }
  DrawField(setup);
  DrawMask(setup);
  DrawComposite(frame, setup);
  return true;
}

bool Tidewrap::MatteJumped() {
  const auto jumped = [this](fx::ParamId id, float& last) {
    const RangeStruct range = GetParam(static_cast<uint32_t>(id))->range;
    const float value = ParamValue(id);
    const bool jump = std::fabs(value - last) > kDragShare * (range.max - range.min);
    last = value;
    return jump;
  };
  const auto key = static_cast<int32_t>(OptionOf<SubjectKey>(subjectKey_));
  const bool first = lastKey_ < 0;
  const bool keyChanged = !first && key != lastKey_;
  lastKey_ = key;
  const bool threshold = jumped(keyThreshold_, lastThreshold_);
  const bool softness = jumped(keySoftness_, lastSoftness_);
  return !first && (keyChanged || threshold || softness);
}

void Tidewrap::DrawMatte(const fx::FxFrame& frame, const FrameSetup& setup, bool still) {
  fxgl::DrawContext& draw = GetDrawContext();
  targets_.matte.Swap();
  fxgl::RenderTarget& matte = targets_.matte.Current();
  MatteUniforms u;
  u.maxUV = Float2{frame.maxU, frame.maxV};
  u.tapMax = Float2{frame.tapMaxU, frame.tapMaxV};
  u.texel =
      Float2{1.0f / static_cast<float>(setup.simulation.width), 1.0f / static_cast<float>(setup.simulation.height)};
  u.subjectKey = static_cast<int>(OptionOf<SubjectKey>(subjectKey_));
  u.thr = ParamValue(keyThreshold_);
  u.soft = ParamValue(keySoftness_);

  const auto drawInto = [&](const fxgl::RenderTarget& target) {
    fxgl::BindTarget(target);
    draw.BindTexture(u.inputUnit, frame.inputTexture, GL_TEXTURE_2D);
    ApplyPassUniforms(passes_, u);
    draw.DrawFullscreen();
  };
  // Into last frame's matte too, whose base level is all the wake reads of it.
  if (still) drawInto(targets_.matte.Previous());
  drawInto(matte);

  // Where the wake reads it, which then binds nothing new.
  draw.BuildMipChain(WakeUniforms{}.matteUnit, matte.color.name);
}

void Tidewrap::DrawWake(const fx::FxFrame& frame, const FrameSetup& setup) {
  fxgl::DrawContext& draw = GetDrawContext();
  const float dt = frame.timeStep;
  const float splash = setup.splash;
  const float spread = ParamValue(spread_);
  const EnvelopeLods lods = EnvelopeLodsFor(EnvelopeRadius(spread, splash, setup.simulation.height));
  const float amount = ParamValue(waterAmount_) * (1.0f + 0.6f * splash);
  const float widened = spread + 0.35f * splash;
  WakeUniforms u;
  u.texel =
      Float2{1.0f / static_cast<float>(setup.simulation.width), 1.0f / static_cast<float>(setup.simulation.height)};
  u.aspect = setup.aspect;
  u.time = setup.time;
  u.dt = WakeStep(dt);
  u.amount = amount < 1.0f ? amount : 1.0f;
  u.spread = widened < 1.0f ? widened : 1.0f;
  u.decay = WakeDecay(ParamValue(trail_), dt);
  u.turb = ParamValue(turbulence_) * (1.0f + 1.5f * splash);
  u.up = ParamValue(flowUp_);
  u.speed = ParamValue(speed_) + 0.3f;
  u.reset = wakePassesSinceRestart_ <= 1 ? 1.0f : 0.0f;
  u.lod1 = lods.tight;
  u.lod2 = lods.wide;

  targets_.wake.Swap();
  fxgl::BindTarget(targets_.wake.Current());
  draw.BindTexture(u.prevUnit, targets_.wake.Previous().color.name, GL_TEXTURE_2D);
  draw.BindTexture(u.matteUnit, targets_.matte.Current().color.name, GL_TEXTURE_2D, fxgl::Sampling::Mipmapped);
  draw.BindTexture(u.mattePrevUnit, targets_.matte.Previous().color.name, GL_TEXTURE_2D, fxgl::Sampling::Mipmapped);
  ApplyPassUniforms(passes_, u);
  draw.DrawFullscreen();
  ++wakePassesSinceRestart_;
}

void Tidewrap::DrawWarp(const FrameSetup& setup) {
  WarpUniforms u;
  u.aspect = setup.aspect;
  u.time = setup.time;
  u.drift = LaceDrift();

  fxgl::BindTarget(targets_.warp);
  ApplyPassUniforms(passes_, u);
  GetDrawContext().DrawFullscreen();
}

void Tidewrap::DrawNoise(const FrameSetup& setup) {
  fxgl::DrawContext& draw = GetDrawContext();
  NoiseUniforms u;
  u.aspect = setup.aspect;
  u.time = setup.time;
  u.drift = LaceDrift();
  u.step = 0.75f / static_cast<float>(setup.field.height);

  fxgl::BindTarget(targets_.noise);
  draw.BindTexture(u.warpUnit, targets_.warp.color.name, GL_TEXTURE_2D);
  draw.BindTexture(u.warpSlopesUnit, targets_.warp.color1.name, GL_TEXTURE_2D);
  ApplyPassUniforms(passes_, u);
  draw.DrawFullscreen();
}

void Tidewrap::DrawFieldMask(const FrameSetup& setup) {
  fxgl::DrawContext& draw = GetDrawContext();
  FieldMaskUniforms u;
  u.tileUV = TileUV(setup.field, kTilePixels);
  u.fieldSize = Float2{static_cast<float>(setup.field.width), static_cast<float>(setup.field.height)};
  u.holes = ParamValue(holes_);
  u.drops = ParamValue(droplets_);

  fxgl::BindTarget(targets_.fieldMask);
  draw.BindTexture(u.wakeUnit, targets_.wake.Current().color.name, GL_TEXTURE_2D);
  draw.BindTexture(u.sheetUnit, targets_.noise.color.name, GL_TEXTURE_2D);
  ApplyPassUniforms(passes_, u);
  draw.DrawFullscreen();
}

void Tidewrap::DrawField(const FrameSetup& setup) {
  fxgl::DrawContext& draw = GetDrawContext();
  const Float2 res{static_cast<float>(setup.field.width), static_cast<float>(setup.field.height)};
  fxgl::BindTarget(targets_.field);
  if (setup.fieldFromNoise) {
    // The tiles the field mask marks dry keep this: no water, a flat surface.
    static constexpr GLfloat kDryField[4] = {-1.0f, 0.0f, 0.0f, 0.5f};
    gl.glClearBufferfv(GL_COLOR, 0, kDryField);
    const Size2 tiles = TileGrid(setup.field);
    NoiseFieldUniforms u;
    u.res = res;
    u.time = setup.time;
    u.holes = ParamValue(holes_);
    u.lace = ParamValue(lace_);
    u.drops = ParamValue(droplets_);
    u.coverage = Coverage::WetTiles;
    u.tileUV = TileUV(setup.field, kTilePixels);
    u.tilesAcross = tiles.width;
    draw.BindTexture(u.wakeUnit, targets_.wake.Current().color.name, GL_TEXTURE_2D);
    draw.BindTexture(u.sheetUnit, targets_.noise.color.name, GL_TEXTURE_2D);
    draw.BindTexture(u.reliefUnit, targets_.noise.color1.name, GL_TEXTURE_2D);
    draw.BindTexture(u.maskUnit, targets_.fieldMask.color.name, GL_TEXTURE_2D);
    ApplyPassUniforms(passes_, u);
    draw.DrawTiles(tiles.width * tiles.height);
    return;
  }
  FieldUniforms u;
  u.res = res;
  u.aspect = setup.aspect;
  u.time = setup.time;
  u.holes = ParamValue(holes_);
  u.lace = ParamValue(lace_);
  u.drift = LaceDrift();
  u.drops = ParamValue(droplets_);
  draw.BindTexture(u.wakeUnit, targets_.wake.Current().color.name, GL_TEXTURE_2D);
  draw.BindTexture(u.warpUnit, targets_.warp.color.name, GL_TEXTURE_2D);
  draw.BindTexture(u.warpSlopesUnit, targets_.warp.color1.name, GL_TEXTURE_2D);
  ApplyPassUniforms(passes_, u);
  draw.DrawFullscreen();
}

void Tidewrap::DrawMask(const FrameSetup& setup) {
  MaskUniforms u;
  u.tileUV = TileUV(setup.output, CompositeTilePixels(setup.output));
  u.outSize = Float2{static_cast<float>(setup.output.width), static_cast<float>(setup.output.height)};
  u.fieldSize = Float2{static_cast<float>(setup.field.width), static_cast<float>(setup.field.height)};

  fxgl::BindTarget(targets_.mask);
  GetDrawContext().BindTexture(u.fieldUnit, targets_.field.color.name, GL_TEXTURE_2D);
  if (setup.fieldFromNoise) {
    // Where the field pass left it.
    u.fieldTile = static_cast<float>(kTilePixels);
    GetDrawContext().BindTexture(u.fieldMaskUnit, targets_.fieldMask.color.name, GL_TEXTURE_2D);
  }
  ApplyPassUniforms(passes_, u);
  GetDrawContext().DrawFullscreen();
}

void Tidewrap::DrawComposite(const fx::FxFrame& frame, const FrameSetup& setup) {
  fxgl::DrawContext& draw = GetDrawContext();
  const LookValues look = ResolveStyle(
      ParamValue(style_), Rgb{ParamValue(customTint_), ParamValue(customTint_ + 1), ParamValue(customTint_ + 2)},
      ParamValue(shine_));
  CompositeUniforms u;
  u.maxUV = Float2{frame.maxU, frame.maxV};
  u.tapMax = Float2{frame.tapMaxU, frame.tapMaxV};
  u.aspect = setup.aspect;
  u.time = setup.time;
  u.subjectKey = static_cast<int>(OptionOf<SubjectKey>(subjectKey_));
  u.thr = ParamValue(keyThreshold_);
  u.soft = ParamValue(keySoftness_);
  u.front = ParamValue(frontWater_);
  u.refr = ParamValue(refraction_);
  u.shine = look.shine;
  u.tint = ToFloat3(look.tint);
  u.rimCol = ToFloat3(look.rimColor);
  u.opac = look.opacity;
  u.metal = look.metal;
  u.bg = static_cast<int>(OptionOf<Background>(background_));
  u.grade = ParamValue(blueGrade_);
  u.gradeLo = ToFloat3(look.gradeLow);
  u.gradeHi = ToFloat3(look.gradeHigh);
  u.spot = ParamValue(spotlight_);
  u.mix = ParamValue(mix_);
  u.origin = Float2{static_cast<float>(frame.outputX), static_cast<float>(frame.outputY)};

  // Straight into the host's framebuffer, at the host's viewport.
  draw.BindOutput(frame.outputX, frame.outputY, setup.output.width, setup.output.height);
  draw.BindTexture(u.inputUnit, frame.inputTexture, GL_TEXTURE_2D);
  draw.BindTexture(u.fieldUnit, targets_.field.color.name, GL_TEXTURE_2D);
  // Where the warp slopes or the relief were bound for the field pass.
  draw.BindTexture(u.maskUnit, targets_.mask.color.name, GL_TEXTURE_2D);
  // An input of the output's size is fetched texel by texel, by a program of its own.
  const bool fetch = frame.inputWidth == frame.outputWidth && frame.inputHeight == frame.outputHeight;
  const fxgl::ShaderProgram& wet = compositePrograms_.For(u, fetch, passes_[PassId::Composite]);
  const fxgl::ShaderProgram* dry = compositePrograms_.DryFor(u, fetch);
  if (dry == nullptr) {
    ApplyPassUniforms(wet, u);
    draw.DrawFullscreen();
    PrepareAhead(u, fetch);
    return;
  }
  // The tiles without water, then those that may have some: every tile is drawn once.
  const int32_t tilePixels = CompositeTilePixels(setup.output);
  const Size2 tiles = TileGrid(setup.output, tilePixels);
  u.tileUV = TileUV(setup.output, tilePixels);
  u.tilesAcross = tiles.width;
  u.coverage = Coverage::DryTiles;
  ApplyPassUniforms(*dry, u);
  draw.DrawTiles(tiles.width * tiles.height);
  u.coverage = Coverage::WetTiles;
  ApplyPassUniforms(wet, u);
  draw.DrawTiles(tiles.width * tiles.height);
  PrepareAhead(u, fetch);
}

void Tidewrap::PrepareAhead(CompositeUniforms u, bool fetch) {
  const fxgl::ShaderProgram* built = compositePrograms_.BuildAhead(fetch);
  if (built == nullptr) return;
  // A driver may finish a compile at a program's first draw, for the state it draws in: one tile
  // of no area in the composite's state has that done now, drawing nothing.
  u.coverage = Coverage::WetTiles;
  u.tileUV = Float2{0.0f, 0.0f};
  u.tilesAcross = 1;
  ApplyPassUniforms(*built, u);
  GetDrawContext().DrawTiles(1);
}

}  // namespace tide
