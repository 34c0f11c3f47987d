#include "effect/Look.h"

#include <algorithm>
#include <cmath>

#include "framework/ParamRegistry.h"

namespace tide {

namespace {
constexpr float kSplashDecayRate = 3.0f;  // per second
}  // namespace

LookValues ResolveStyle(float styleValue, Rgb customTint, float shine) {
  const int index = fx::OptionIndex(styleValue);
  const int row = std::clamp(index, 0, static_cast<int>(kStyleCount) - 1);
  const StylePreset& preset = kStyles[static_cast<std::size_t>(row)];
  LookValues look;
  // Past either end the nearest row is used, but never the control's custom tint.
  look.tint = index == row && preset.takesCustomTint ? customTint : preset.tint;
  look.rimColor = preset.rimColor;
  look.opacity = preset.opacity;
  look.metal = preset.metal;
  look.shine = preset.shineFactor * shine;
  look.gradeLow = preset.gradeLow;
  look.gradeHigh = preset.gradeHigh;
  return look;
}

float UpdateSplashLevel(float& level, bool splashFired, bool beatCrossed, float beatSplash, float timeStep) {
  if (splashFired) level = 1.0f;
  if (beatCrossed && beatSplash > 0.0f) level = std::max(level, beatSplash);
  const float b = level;
  level = b * std::exp(-kSplashDecayRate * timeStep);
  return b;
}

}  // namespace tide
