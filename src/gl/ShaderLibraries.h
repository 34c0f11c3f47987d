// The two GLSL include libraries, embedded from their .glsl files at build time.
#pragma once

namespace fxgl {

extern const char* const kCommonLibrarySource;  // reached by "//#include common"
extern const char* const kSnoiseLibrarySource;  // reached by "//#include snoise"

}  // namespace fxgl
