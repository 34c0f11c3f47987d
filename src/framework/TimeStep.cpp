/*
 * Chooses each frame's time step. A positive fixed setting is used, capped at kMaxTimeStep;
 * otherwise the clock gap since lastClock is used, capped the same way. A first frame, a backward
 * clock or a NaN gap gives 1/60 s.
 */
#include "framework/TimeStep.h"

#include <algorithm>

#include "ffgl/QorfxConventions.h"
#include "framework/DecimalText.h"

namespace fx {

namespace {

constexpr double kFirstTimeStep = 1.0 / 60.0;

}  // namespace

double ParseFixedTimeStep(const char* text) {
  if (text == nullptr) return -1.0;
  return ParseLeadingDecimal(text);
}

double NextTimeStep(double fixedSetting, double now, double& lastClock) {
  if (fixedSetting > 0.0) {
    lastClock = now;
    return std::min(fixedSetting, ffgl::kMaxTimeStep);
  }
  if (lastClock < 0.0) {
    lastClock = now;
    return kFirstTimeStep;
  }
  const double d = now - lastClock;
  lastClock = now;
  return d >= 0.0 ? std::min(d, ffgl::kMaxTimeStep) : kFirstTimeStep;  // also 1/60 when d is NaN
}

}  // namespace fx
