// What --input means for a plugin, the same for every command that drives one: a source takes
// none, an effect one (the performer when none is given), a mixer as many as it asks for, in order.
#pragma once

#include <cstddef>
#include <string>

namespace host {

struct PluginInputs {
  std::string pluginName;
  size_t count = 0;  // inputs the plugin is given
};

// Loads the plugin once to ask its input counts and checks `given` inputs against them; `option`
// names the option that gives them in messages. 0, or the exit code (1: the plugin cannot be
// asked, 2: the inputs do not fit it) with `error` saying why.
int PlanPluginInputs(const std::string& pluginPath, size_t given, const std::string& option, PluginInputs& plan,
                     std::string& error);

}  // namespace host
