// The pass table without GL: every pass finds its embedded source, and a uniform record reaches
// only a program built for its own pass.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "effect/Passes.h"
#include "effect/ShaderSources.h"

namespace {

TEST(Passes, EveryPassHasItsSourceAndNoSourceLacksAPass) {
  for (std::size_t i = 0; i < tide::kPassCount; ++i) {
    const tide::PassInfo& pass = tide::PassInfoOf(static_cast<tide::PassId>(i));
    SCOPED_TRACE(pass.file);
    const char* source = tide::PassShaderSource(pass.file);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(std::string(source).rfind("#version 410 core\n", 0), 0u);
  }
  EXPECT_EQ(tide::kPassShaderFilesCount, tide::kPassCount) << "a shader file no pass draws";
  EXPECT_EQ(tide::PassShaderSource("tide_none"), nullptr);
}

TEST(Passes, ARecordIsRefusedByAnotherPassProgram) {
  fxgl::ShaderProgram matte;
  matte.fields = tide::PassInfoOf(tide::PassId::Matte).uniforms;
  // Refused before any GL call: no context is needed to see it.
  EXPECT_FALSE(tide::ApplyPassUniforms(matte, tide::WakeUniforms{}));
  EXPECT_FALSE(tide::ApplyPassUniforms(fxgl::ShaderProgram{}, tide::MatteUniforms{})) << "never built";
}

}  // namespace
