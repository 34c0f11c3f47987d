// The controls' declarations, one record each: the name the host shows, the default, the range
// and the group. Tidewrap declares its parameters from these records, and the pass records
// (PassUniforms.h) take their defaults from them. Free of GL and of the framework.
#pragma once

#include <cstdint>

namespace tide {

inline constexpr const char kWaterGroup[] = "Water";
inline constexpr const char kSceneGroup[] = "Scene";
inline constexpr const char kSubjectGroup[] = "Subject";

struct FloatControl {
  const char* name;
  float value;  // the default
  float minimum;
  float maximum;
  const char* group;
};

struct ColorControl {
  const char* name;
  float red;  // the default, as are green and blue
  float green;
  float blue;
  const char* group;
};

// The entries come from the control's list (Options.h, or the style table for "Style").
struct OptionControl {
  const char* name;
  int32_t value;  // the default entry
  const char* group;
};

inline constexpr OptionControl kStyle{"Style", 0, kWaterGroup};
inline constexpr FloatControl kWaterAmount{"Water Amount", 0.75f, 0.0f, 1.0f, kWaterGroup};
inline constexpr FloatControl kSpread{"Spread", 0.7f, 0.0f, 1.0f, kWaterGroup};
inline constexpr FloatControl kTrail{"Trail", 0.7f, 0.0f, 1.0f, kWaterGroup};
inline constexpr FloatControl kTurbulence{"Turbulence", 0.6f, 0.0f, 2.0f, kWaterGroup};
inline constexpr FloatControl kFlowUp{"Flow Up", -0.3f, -1.0f, 1.0f, kWaterGroup};
inline constexpr FloatControl kSpeed{"Speed", 0.6f, 0.0f, 2.0f, kWaterGroup};
inline constexpr FloatControl kHoles{"Holes", 0.65f, 0.0f, 1.0f, kWaterGroup};
inline constexpr FloatControl kLace{"Lace", 0.8f, 0.0f, 1.0f, kWaterGroup};
inline constexpr FloatControl kDroplets{"Droplets", 0.5f, 0.0f, 1.0f, kWaterGroup};
inline constexpr FloatControl kFrontWater{"Front Water", 0.15f, 0.0f, 1.0f, kWaterGroup};
inline constexpr FloatControl kRefraction{"Refraction", 0.5f, 0.0f, 1.0f, kWaterGroup};
inline constexpr FloatControl kShine{"Shine", 1.1f, 0.0f, 2.0f, kWaterGroup};
inline constexpr ColorControl kCustomTint{"Custom Tint", 0.55f, 0.85f, 1.0f, kWaterGroup};
inline constexpr FloatControl kBeatSplash{"Beat Splash", 0.0f, 0.0f, 1.0f, kWaterGroup};
inline constexpr OptionControl kBackground{"Background", 0, kSceneGroup};
inline constexpr FloatControl kBlueGrade{"Blue Grade", 0.45f, 0.0f, 1.0f, kSceneGroup};
inline constexpr FloatControl kSpotlight{"Spotlight", 0.8f, 0.0f, 1.5f, kSceneGroup};
inline constexpr OptionControl kQuality{"Quality", 0, kSceneGroup};
inline constexpr OptionControl kSubjectKey{"Subject Key", 0, kSubjectGroup};
inline constexpr FloatControl kKeyThreshold{"Key Threshold", 0.35f, 0.0f, 1.0f, kSubjectGroup};
inline constexpr FloatControl kKeySoftness{"Key Softness", 0.08f, 0.0f, 0.5f, kSubjectGroup};
inline constexpr FloatControl kMix{"Mix", 1.0f, 0.0f, 1.0f, kSubjectGroup};
inline constexpr FloatControl kAudioSplash{"Audio Splash", 0.0f, 0.0f, 1.0f, kWaterGroup};

}  // namespace tide
