// The option lists of "Background", "Subject Key" and "Quality", and how a tiled pass covers its
// target: each list is one X-macro that yields the C++ enum, the labels (those the host shows,
// for a control's list) and the GLSL names the shaders compare against. An entry's value is its
// position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tide {

struct OptionEntry {
  const char* label;     // as the host lists it (a control's list)
  const char* glslName;  // #defined to the entry's value in every pass
};

#define TIDE_BACKGROUND_OPTIONS(X)                \
  X(BlueStage, "Blue Stage", "BG_BLUE_STAGE")     \
  X(Transparent, "Transparent", "BG_TRANSPARENT") \
  X(Black, "Black", "BG_BLACK")                   \
  X(OriginalGraded, "Original (graded)", "BG_ORIGINAL_GRADED")

#define TIDE_SUBJECT_KEY_OPTIONS(X)                        \
  X(InputAlpha, "Input Alpha (keyed)", "KEY_INPUT_ALPHA")  \
  X(BrightSubject, "Bright Subject", "KEY_BRIGHT_SUBJECT") \
  X(DarkSubject, "Dark Subject", "KEY_DARK_SUBJECT")       \
  X(GreenScreen, "Green Screen", "KEY_GREEN_SCREEN")       \
  X(BlueScreen, "Blue Screen", "KEY_BLUE_SCREEN")          \
  X(WholePicture, "Whole Picture", "KEY_WHOLE_PICTURE")

#define TIDE_QUALITY_OPTIONS(X)   \
  X(Auto, "Auto", "QUALITY_AUTO") \
  X(Low, "Low", "QUALITY_LOW")    \
  X(High, "High", "QUALITY_HIGH")

// How the composite or the field from the noise pass covers its target: the tiles its mask marks
// dry or wet (an instance a tile; a tile not drawn lies outside the clip volume), or the whole
// target in one triangle.
#define TIDE_COVERAGE_OPTIONS(X)                 \
  X(DryTiles, "Dry tiles", "COVERAGE_DRY_TILES") \
  X(WetTiles, "Wet tiles", "COVERAGE_WET_TILES") \
  X(Whole, "Whole target", "COVERAGE_WHOLE")

#define TIDE_OPTION_ENUMERATOR(id, label, glslName) id,
#define TIDE_OPTION_ENTRY(id, label, glslName) OptionEntry{label, glslName},

enum class Background : int32_t { TIDE_BACKGROUND_OPTIONS(TIDE_OPTION_ENUMERATOR) };
enum class SubjectKey : int32_t { TIDE_SUBJECT_KEY_OPTIONS(TIDE_OPTION_ENUMERATOR) };
enum class Quality : int32_t { TIDE_QUALITY_OPTIONS(TIDE_OPTION_ENUMERATOR) };
enum class Coverage : int32_t { TIDE_COVERAGE_OPTIONS(TIDE_OPTION_ENUMERATOR) };

inline constexpr OptionEntry kBackgroundOptions[] = {TIDE_BACKGROUND_OPTIONS(TIDE_OPTION_ENTRY)};
inline constexpr OptionEntry kSubjectKeyOptions[] = {TIDE_SUBJECT_KEY_OPTIONS(TIDE_OPTION_ENTRY)};
inline constexpr OptionEntry kQualityOptions[] = {TIDE_QUALITY_OPTIONS(TIDE_OPTION_ENTRY)};
inline constexpr OptionEntry kCoverageOptions[] = {TIDE_COVERAGE_OPTIONS(TIDE_OPTION_ENTRY)};

#undef TIDE_OPTION_ENUMERATOR
#undef TIDE_OPTION_ENTRY

struct OptionList {
  const OptionEntry* entries;
  std::size_t count;
};

template <std::size_t N>
constexpr OptionList ListOf(const OptionEntry (&entries)[N]) {
  return OptionList{entries, N};
}

// Every list whose values reach the GLSL.
inline constexpr OptionList kShaderOptionLists[] = {ListOf(kBackgroundOptions), ListOf(kSubjectKeyOptions),
                                                    ListOf(kQualityOptions), ListOf(kCoverageOptions)};

// The labels of a list, for the parameter's declaration.
std::vector<std::string> OptionLabels(OptionList list);

// "#define <glslName> <value>" for every entry of every list, one per line.
std::string OptionDefines();

}  // namespace tide
