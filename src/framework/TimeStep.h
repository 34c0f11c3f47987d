// The frame time step: measured from the monotonic clock, capped (ffgl::kMaxTimeStep) so a
// stalled host does not make the simulation jump, or fixed by the FXQOR_FIXED_DT variable
// (ffgl::kFixedTimeStepVariable) for reproducible renders.
#pragma once

namespace fx {

// The value of FXQOR_FIXED_DT: the leading decimal number of `text` (0 when it does not begin
// with one), or -1 when the variable is absent (null). Always '.' as the decimal point,
// whatever the process locale says: hosts may run in a comma-decimal locale.
double ParseFixedTimeStep(const char* text);

// This frame's step in seconds for the clock reading `now`. `lastClock` is the previous
// reading (negative: none yet) and is updated. A fixed setting above 0 wins; a first frame or
// a clock that went backwards gets 1/60.
double NextTimeStep(double fixedSetting, double now, double& lastClock);

}  // namespace fx
