// macOS: the CGL context of the OpenGL framework. Declared here rather than through the SDK's
// CGL headers, which the cross build does not have; the type is the SDK's CGLContextObj.
#include "gl/CurrentContext.h"

extern "C" struct _CGLContextObject* CGLGetCurrentContext(void);

namespace fxgl {

void* CurrentGlContext() { return CGLGetCurrentContext(); }

}  // namespace fxgl
