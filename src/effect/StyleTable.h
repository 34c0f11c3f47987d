// The nine style looks of the "Style" control, in the order of its option entries.
#pragma once

#include <array>
#include <cstddef>

namespace tide {

struct Rgb {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
};

struct StylePreset {
  const char* name;
  Rgb tint;
  Rgb rimColor;
  float opacity;
  float metal;
  float shineFactor;
  Rgb gradeLow;
  Rgb gradeHigh;
};

constexpr std::size_t kStyleCount = 9;
// The row whose tint comes from the "Custom Tint" control instead of the table.
constexpr int kCustomStyle = 8;

const std::array<StylePreset, kStyleCount>& StyleTable();

}  // namespace tide
