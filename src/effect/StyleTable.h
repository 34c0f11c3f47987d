// The style looks of the "Style" control, in the order of its option entries: the table is the
// source of the entries' names and their number.
#pragma once

#include <cstddef>
#include <iterator>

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
  bool takesCustomTint = false;  // the tint comes from the "Custom Tint" control instead
};

// name, tint, rim colour, opacity, metal, shine factor, grade low, grade high[, custom tint]
inline constexpr StylePreset kStyles[] = {
    {"Clear Water",
     {0.55f, 0.85f, 1.0f},
     {0.75f, 0.95f, 1.0f},
     0.0f,
     0.0f,
     1.0f,
     {0.0f, 0.05f, 0.25f},
     {0.55f, 0.95f, 1.0f}},
    {"Deep Blue",
     {0.15f, 0.45f, 1.0f},
     {0.5f, 0.8f, 1.0f},
     0.25f,
     0.0f,
     0.9f,
     {0.0f, 0.02f, 0.2f},
     {0.25f, 0.65f, 1.0f}},
    {"Ice", {0.85f, 0.95f, 1.0f}, {1.0f, 1.0f, 1.0f}, 0.35f, 0.0f, 1.2f, {0.05f, 0.1f, 0.2f}, {0.85f, 0.95f, 1.0f}},
    {"Mercury",
     {0.78f, 0.8f, 0.85f},
     {1.0f, 1.0f, 1.0f},
     0.0f,
     0.85f,
     1.3f,
     {0.05f, 0.05f, 0.08f},
     {0.85f, 0.88f, 0.95f}},
    {"Gold Liquid",
     {1.0f, 0.72f, 0.25f},
     {1.0f, 0.92f, 0.6f},
     0.0f,
     0.75f,
     1.2f,
     {0.12f, 0.05f, 0.0f},
     {1.0f, 0.82f, 0.45f}},
    {"Slime", {0.45f, 1.0f, 0.2f}, {0.85f, 1.0f, 0.6f}, 0.45f, 0.0f, 0.9f, {0.02f, 0.1f, 0.0f}, {0.6f, 1.0f, 0.4f}},
    {"Black Oil",
     {0.05f, 0.05f, 0.07f},
     {0.6f, 0.65f, 0.8f},
     0.8f,
     0.3f,
     1.1f,
     {0.0f, 0.0f, 0.02f},
     {0.6f, 0.65f, 0.75f}},
    {"Neon", {1.0f, 0.2f, 0.9f}, {0.3f, 1.0f, 1.0f}, 0.15f, 0.0f, 1.3f, {0.08f, 0.0f, 0.15f}, {0.4f, 1.0f, 1.0f}},
    {"Custom",
     {0.55f, 0.85f, 1.0f},
     {0.8f, 0.95f, 1.0f},
     0.0f,
     0.0f,
     1.0f,
     {0.0f, 0.05f, 0.25f},
     {0.55f, 0.95f, 1.0f},
     true},
};

constexpr std::size_t kStyleCount = std::size(kStyles);

}  // namespace tide
