// The fragment sources of the four passes, embedded from src/effect/shaders at build time.
// Each begins with its include markers; ShaderProgram::Build expands them.
#pragma once

namespace tide {

extern const char* const kMatteFragmentSource;
extern const char* const kWakeFragmentSource;
extern const char* const kFieldFragmentSource;
extern const char* const kCompositeFragmentSource;

}  // namespace tide
