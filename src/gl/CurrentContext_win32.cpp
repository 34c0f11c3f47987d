// Windows: the WGL context of opengl32.dll, which the plugin links.
#include <windows.h>

#include "gl/CurrentContext.h"

namespace fxgl {

void* CurrentGlContext() { return reinterpret_cast<void*>(wglGetCurrentContext()); }

}  // namespace fxgl
