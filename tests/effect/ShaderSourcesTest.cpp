// The effect's embedded GLSL as the passes are built from it: the libraries expand cleanly
// anywhere a marker stands, and every option value reaches the GLSL under its name.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "effect/Options.h"
#include "effect/ShaderSources.h"

namespace {

TEST(ShaderSources, LibrariesHoldNoMarkerAndStartAndEndWithALineBreak) {
  ASSERT_GT(tide::kLibraryShaderFilesCount, 0u);
  for (std::size_t i = 0; i < tide::kLibraryShaderFilesCount; ++i) {
    const tide::EmbeddedText& library = tide::kLibraryShaderFiles[i];
    SCOPED_TRACE(library.name);
    // Expanded after code on a line, the text must still begin and end on lines of its own.
    const std::string marker = std::string("x; //#include ") + library.name;
    const std::string expanded = tide::ExpandEffectIncludes(marker.c_str());
    ASSERT_GT(expanded.size(), 4u);
    EXPECT_EQ(expanded.substr(0, 4), "x; \n");
    EXPECT_EQ(expanded.back(), '\n');
    EXPECT_EQ(expanded.find("//#include"), std::string::npos);
  }
}

// The value a "#define NAME value" line gives NAME in `text`, or -1.
int DefinedValue(const std::string& text, const std::string& name) {
  const std::string line = "\n#define " + name + " ";
  const std::size_t at = text.find(line);
  if (at == std::string::npos) return -1;
  return std::stoi(text.substr(at + line.size()));
}

TEST(ShaderSources, EveryOptionValueIsDefinedAheadOfTheCommonLibrary) {
  const std::string expanded = tide::ExpandEffectIncludes("//#include common\n");
  const std::size_t libraryStart = expanded.find("float matteOf(");
  ASSERT_NE(libraryStart, std::string::npos);
  for (const tide::OptionList& list : tide::kShaderOptionLists)
    for (std::size_t i = 0; i < list.count; ++i) {
      const std::string name = list.entries[i].glslName;
      SCOPED_TRACE(name);
      EXPECT_EQ(DefinedValue(expanded, name), static_cast<int>(i));
      EXPECT_LT(expanded.find("#define " + name + " "), libraryStart);
    }
  EXPECT_EQ(DefinedValue(expanded, "BG_BLUE_STAGE"), static_cast<int>(tide::Background::BlueStage));
  EXPECT_EQ(DefinedValue(expanded, "KEY_WHOLE_PICTURE"), static_cast<int>(tide::SubjectKey::WholePicture));
}

}  // namespace
