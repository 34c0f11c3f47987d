// A NAME=VALUE setting resolved against a plugin's panel, by what a user sees there: names in any
// case, option entries by name or index, on/off for booleans, colours on the colour's first
// parameter, text as text and events as a one-frame pulse. A value outside the parameter's
// range is an error that shows the range; nothing is clamped behind the user's back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ffglhost/PluginHost.h"
#include "ffglhost/Status.h"

namespace host {

struct ParameterAction {
  enum class Kind {
    kFloat,  // SetFloat(index, value) before the first frame
    kText,   // SetText(index, text) before the first frame
    kPulse,  // 1 before one frame, 0 after it
  };
  Kind kind = Kind::kFloat;
  uint32_t index = 0;
  float value = 0.0f;
  std::string text;
};

// Appends what one "NAME=VALUE" (or a bare event "NAME") asks for: one action, three for a
// colour. kBadValue names the parameter, the range or the near names; kNoValue: a name that is
// no event came alone; kNotSettable: a buffer parameter, which no text sets.
Status ResolveSetting(const std::vector<ParameterInfo>& panel, const std::string& setting,
                      std::vector<ParameterAction>& actions);

// The panel's parameter of that name in any case, or null.
const ParameterInfo* FindParameter(const std::vector<ParameterInfo>& panel, const std::string& name);

// Names close to `name` (spelling or part of it), nearest first, at most four.
std::vector<std::string> NearNames(const std::vector<ParameterInfo>& panel, const std::string& name);

}  // namespace host
