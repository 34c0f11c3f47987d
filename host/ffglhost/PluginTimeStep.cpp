#include "ffglhost/PluginTimeStep.h"

#include <algorithm>
#include <cstdlib>

#include "ffgl/QorfxConventions.h"
#include "ffglhost/HostPlatform.h"
#include "ffglhost/ValueText.h"

namespace host {

double PluginStep(double fps) { return std::min(1.0 / fps, ffgl::kMaxTimeStep); }

bool TimeStepFixedByEnvironment() {
  const char* fixed = std::getenv(ffgl::kFixedTimeStepVariable);
  return fixed != nullptr && *fixed != '\0';
}

// 17 digits: the plugin's step is the host's to the last bit.
void FixTimeStep(double seconds) { SetEnvironment(ffgl::kFixedTimeStepVariable, CNumber(seconds, 17)); }

}  // namespace host
