#include "effect/EffectTime.h"

#include <cmath>

namespace tide {

float ShaderTime(double time) {
  // Exact in double: the period is a power of two.
  const double wrapped = std::fmod(time, kShaderTimePeriod);
  const auto shaderTime = static_cast<float>(wrapped < 0.0 ? wrapped + kShaderTimePeriod : wrapped);
  // Rounding to float may land on the period itself.
  return shaderTime < static_cast<float>(kShaderTimePeriod) ? shaderTime : 0.0f;
}

}  // namespace tide
