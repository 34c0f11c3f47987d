// The per-frame look: the style resolution that turns the "Style", "Custom Tint" and
// "Shine" controls into the composite pass's colours, and the splash level that splashes
// and beats raise and time decays.
#pragma once

#include "effect/StyleTable.h"

namespace tide {

struct LookValues {
  Rgb tint;
  Rgb rimColor;
  float opacity = 0.0f;
  float metal = 0.0f;
  float shine = 0.0f;  // the style's shine factor times "Shine"
  Rgb gradeLow;
  Rgb gradeHigh;
};

// `styleValue` is the stored "Style" value; its entry is value + 0.5 truncated, clamped to
// the table. Only the "Custom" row takes `customTint`.
LookValues ResolveStyle(float styleValue, Rgb customTint, float shine);

// Whether the style the stored "Style" value selects takes its tint from "Custom Tint".
bool StyleTakesCustomTint(float styleValue);

// What raises the splash level in a frame.
struct SplashCauses {
  bool splashFired = false;  // "Splash"
  bool beatCrossed = false;
  float beatSplash = 0.0f;   // "Beat Splash"
  bool onset = false;        // a hit in the audio's low band
  float audioSplash = 0.0f;  // "Audio Splash"
};

// Advances the splash level by one frame and returns the level this frame uses: a splash sets
// it to 1, a beat raises it to at least `beatSplash` and an onset to at least `audioSplash`
// (each only when above 0), and what carries to the next frame decays as e^(-3 dt) (time
// constant 1/3 s).
float UpdateSplashLevel(float& level, const SplashCauses& causes, float timeStep);

}  // namespace tide
