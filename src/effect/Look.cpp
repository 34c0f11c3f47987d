/*
 * Resolves the stored "Style" value into the composite's look and advances the splash level one
 * frame. ResolveStyle reads the clamped preset row and asks StyleTakesCustomTint for the tint, so
 * both share one rule.
 */
#include "effect/Look.h"

#include <algorithm>
#include <cmath>

#include "framework/ParamRegistry.h"

namespace tide {

namespace {
constexpr float kSplashDecayRate = 3.0f;  // per second

// Past either end the nearest row is used, but never the control's custom tint.
int StyleRow(float styleValue) { return std::clamp(fx::OptionIndex(styleValue), 0, static_cast<int>(kStyleCount) - 1); }

}  // namespace

bool StyleTakesCustomTint(float styleValue) {
  const int row = StyleRow(styleValue);
  // A value beyond the table clamps to a row unequal to its own index, so it never takes the
  // custom tint.
  return fx::OptionIndex(styleValue) == row && kStyles[static_cast<std::size_t>(row)].takesCustomTint;
}

LookValues ResolveStyle(float styleValue, Rgb customTint, float shine) {
  const StylePreset& preset = kStyles[static_cast<std::size_t>(StyleRow(styleValue))];
  LookValues look;
  look.tint = StyleTakesCustomTint(styleValue) ? customTint : preset.tint;
  look.rimColor = preset.rimColor;
  look.opacity = preset.opacity;
  look.metal = preset.metal;
  look.shine = preset.shineFactor * shine;
  look.gradeLow = preset.gradeLow;
  look.gradeHigh = preset.gradeHigh;
  return look;
}

float UpdateSplashLevel(float& level, const SplashCauses& causes, float timeStep) {
  if (causes.splashFired) level = 1.0f;
  if (causes.beatCrossed && causes.beatSplash > 0.0f) level = std::max(level, causes.beatSplash);
  if (causes.onset && causes.audioSplash > 0.0f) level = std::max(level, causes.audioSplash);
  // The pre-decay level is returned: at 60 fps the next frame starts near 0.95.
  const float b = level;
  level = b * std::exp(-kSplashDecayRate * timeStep);
  return b;
}

}  // namespace tide
