/*
 * Builds a list's host labels and the GLSL #define block from the option tables.
 */
#include "effect/Options.h"

namespace tide {

std::vector<std::string> OptionLabels(OptionList list) {
  std::vector<std::string> labels;
  for (std::size_t i = 0; i < list.count; ++i) labels.emplace_back(list.entries[i].label);
  return labels;
}

std::string OptionDefines() {
  std::string text;
  // Values restart at 0 per list, matching each enum's positions.
  for (const OptionList& list : kShaderOptionLists)
    for (std::size_t i = 0; i < list.count; ++i)
      text += "#define " + std::string(list.entries[i].glslName) + " " + std::to_string(i) + "\n";
  return text;
}

}  // namespace tide
