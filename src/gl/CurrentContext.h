// The OpenGL context current on the calling thread, as the platform's context API names it
// (EGL or GLX on Linux, WGL on Windows, CGL on macOS; one file per platform). Only compared
// for identity: an instance remembers the context its objects live in.
#pragma once

namespace fxgl {

// Null when no context is current or the platform's API is not in the process.
void* CurrentGlContext();

}  // namespace fxgl
