/*
 * Checks a count of given inputs against the minimum and maximum a plugin declares, and returns 0,
 * 1 or 2 as PluginInputs.h describes. The probe host lives only inside its block, so it is gone
 * before the checks.
 */
#include "commands/PluginInputs.h"

#include <algorithm>
#include <cstdint>

#include "ffglhost/PluginHost.h"

namespace host {

int PlanPluginInputs(const std::string& pluginPath, size_t given, const std::string& option, PluginInputs& plan,
                     std::string& error) {
  uint32_t minInputs = 0;
  uint32_t maxInputs = 0;
  {
    PluginHost probe;
    PluginDescription d;
    if (!probe.Load(pluginPath)) {
      error = probe.Error();
      return 1;
    }
    if (!probe.GetInfo(d)) {
      error = pluginPath + " answers no plugin information";
      return 1;
    }
    probe.InputCounts(d.type, minInputs, maxInputs);
    plan.pluginName = d.name;
  }
  const std::string& name = plan.pluginName;
  if (maxInputs == 0 && given > 0) {
    error = name + " is a source: it draws its own picture and takes no " + option;
    return 2;
  }
  if (given > maxInputs) {
    error =
        name + " takes at most " + std::to_string(maxInputs) + " input(s), got " + std::to_string(given) + " " + option;
    return 2;
  }
  // Only a minimum above 1 is enforced. A plugin with minimum 1 and no input passes, because the
  // count below still gives it one.
  if (minInputs > 1 && given < minInputs) {
    error = name + " is a " + PluginTypeName(FF_MIXER) + " that needs " + std::to_string(minInputs) + " inputs: give " +
            option + " " + std::to_string(minInputs) + " times, in order (got " + std::to_string(given) + ")";
    return 2;
  }
  // Maximum 0 gives 0. Maximum 1 with nothing given gives 1. A mixer with minimum and maximum 2
  // and two inputs given gives 2.
  plan.count = maxInputs == 0 ? 0 : std::max<size_t>(given, 1);
  return 0;
}

}  // namespace host
