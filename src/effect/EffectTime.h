// The effect's own clock: seconds of the frame clock scaled by "Speed". It runs for weeks in an
// installation, so it is kept in double: at 240 Hz a step of a few milliseconds is still
// resolved to about 1e-9 of itself after a year, where a float would stop after about a day.
//
// The shaders take it as a float, whose resolution falls as it grows. It is sent modulo
// kShaderTimePeriod, 2^14 s: within that range a float resolves 2^-10 s (under a millisecond,
// a quarter of a 240 Hz step at worst), so the motion stays smooth; the animation jumps once
// per period, every 4.5 hours at "Speed" 1 (7.6 at the default 0.6, 2.3 at the top, 2).
#pragma once

namespace tide {

constexpr double kShaderTimePeriod = 16384.0;

inline double AdvanceEffectTime(double time, float speed, float step) {
  return time + static_cast<double>(speed * step);
}

// The time the shaders see: in [0, kShaderTimePeriod).
float ShaderTime(double time);

}  // namespace tide
