// What qorfx and the plugins built on this binding agree on beyond the FFGL ABI: how a host
// fixes the time step, how far one frame may advance, and which tempos beat info carries. Both
// sides include this one header, so neither can drift from the other.
#pragma once

namespace ffgl {

// The environment variable that fixes every frame's step, in seconds with '.' as the decimal
// point, for reproducible renders. The plugin reads it once, at its first frame.
constexpr const char* kFixedTimeStepVariable = "FXQOR_FIXED_DT";

// No frame advances the effect more than this, measured or fixed, so a stalled host does not
// make the simulation jump; a host that keeps its clock equal to the plugin's caps its step too.
constexpr double kMaxTimeStep = 0.1;

// The tempos FF_SET_BEATINFO carries, in beats per minute, both ends excluded: the plugin keeps
// its tempo when sent one outside them.
constexpr double kMinTempo = 1.0;
constexpr double kMaxTempo = 1000.0;

inline bool IsBeatTempo(double bpm) { return bpm > kMinTempo && bpm < kMaxTempo; }

}  // namespace ffgl
